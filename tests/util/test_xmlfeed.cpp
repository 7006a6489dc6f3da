#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ut_xmlfeed.h"

namespace
{
// Feeds text to a parser that counts start tags, and records the block
// size of every read.
struct Feed
{
    explicit Feed(std::string text) : m_text(std::move(text))
    {
        m_parser = XML_ParserCreate(nullptr);
        XML_SetUserData(m_parser, this);
        XML_SetElementHandler(
            m_parser, [](void* self, const XML_Char*, const XML_Char**) { static_cast<Feed*>(self)->m_starts++; },
            nullptr);
    }
    ~Feed() { XML_ParserFree(m_parser); }

    UT_XMLFeedResult run(int failAtRead = -1, int stopAfter = -1)
    {
        UT_XMLFeedSteps steps;
        steps.read = [this, failAtRead](char* buf, unsigned int count) {
            m_asked.push_back(count);
            if (static_cast<int>(m_asked.size()) - 1 == failAtRead)
                return -1;
            const size_t n = std::min<size_t>(count, m_text.size() - m_at);
            std::memcpy(buf, m_text.data() + m_at, n);
            m_at += n;
            return static_cast<int>(n);
        };
        if (stopAfter >= 0)
            steps.keepGoing = [this, stopAfter]() { return static_cast<int>(m_asked.size()) < stopAfter; };
        return UT_feedXML(m_parser, steps, &m_counts);
    }

    std::string m_text;
    size_t m_at = 0;
    XML_Parser m_parser;
    int m_starts = 0;
    std::vector<unsigned int> m_asked;
    UT_XMLFeedCounts m_counts;
};

std::string element(size_t size)
{
    return "<r a=\"" + std::string(size, 'v') + "\"/>";
}
}

// A huge token reaches expat in a few doubling blocks, so that it is
// scanned a few times over, not once per 4 KB; small tokens keep the
// blocks small.
TEST(XMLFeed, BlocksDoubleOnlyWhileATokenIsUnfinished)
{
    const size_t size = 4u << 20;
    Feed huge(element(size));
    EXPECT_EQ(UT_XMLFEED_DONE, huge.run());
    EXPECT_EQ(1, huge.m_starts);
    EXPECT_LE(huge.m_counts.blocks, 13u);
    EXPECT_LE(huge.m_counts.bytesScanned, 3 * huge.m_text.size());

    std::string many = "<r>";
    while (many.size() < (1u << 20))
        many += "<a b=\"c\"/>";
    Feed small(many + "</r>");
    EXPECT_EQ(UT_XMLFEED_DONE, small.run());
    EXPECT_EQ(static_cast<int>((many.size() - 3) / 10 + 1), small.m_starts);
    EXPECT_EQ(4096u, *std::max_element(small.m_asked.begin(), small.m_asked.end()));
    EXPECT_LE(small.m_counts.bytesScanned, 2 * small.m_text.size());

    // A stream that ends on a block's end is ended by an empty block.
    std::string exact = element(4096 - element(0).size());
    ASSERT_EQ(4096u, exact.size());
    Feed whole(exact);
    EXPECT_EQ(UT_XMLFEED_DONE, whole.run());
    EXPECT_EQ(2u, whole.m_counts.blocks);
}

TEST(XMLFeed, Failures)
{
    Feed unreadable(element(10000));
    EXPECT_EQ(UT_XMLFEED_READ_FAILED, unreadable.run(1));
    EXPECT_EQ(2u, unreadable.m_asked.size());

    Feed malformed("<r><a></r>");
    EXPECT_EQ(UT_XMLFEED_MALFORMED, malformed.run());

    Feed stopped("<r>" + std::string(10000, 'x') + "</r>");
    EXPECT_EQ(UT_XMLFEED_STOPPED, stopped.run(-1, 1));
    EXPECT_EQ(1u, stopped.m_asked.size());
}
