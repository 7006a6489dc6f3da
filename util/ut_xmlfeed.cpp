/*
 * Loops over read, rewrite, admit and parse one block at a time, tallying into counts as it goes.
 * It ends at a short read, a refusal or an error.
 */
#include "ut_xmlfeed.h"

namespace
{
const unsigned int kFirstBlock = 4096;
const unsigned int kLargestBlock = 1u << 30;
}

UT_XMLFeedResult UT_feedXML(XML_Parser parser, const UT_XMLFeedSteps& steps, UT_XMLFeedCounts* counts)
{
    UT_XMLFeedCounts local;
    // When the caller passes no counts, a local stands in, so the tallies below need no null
    // checks.
    UT_XMLFeedCounts& count = counts ? *counts : local;
    unsigned int block = kFirstBlock;
    uint64_t fed = 0;
    XML_Index position = 0;   // where the unfinished token starts
    for (;;)
    {
        char* buf = static_cast<char*>(XML_GetBuffer(parser, static_cast<int>(block)));
        if (!buf)
            return UT_XMLFEED_NO_MEMORY;
        const int n = steps.read(buf, block);
        if (n < 0)
            return UT_XMLFEED_READ_FAILED;
        const bool done = static_cast<unsigned int>(n) < block;
        if (steps.rewrite)
            steps.rewrite(buf, n);
        count.blocks++;
        if (steps.admit && !steps.admit(buf, n))
            return UT_XMLFEED_STOPPED;
        fed += static_cast<unsigned int>(n);
        // This spans the unfinished token's start to the end of this block. With position 10, one
        // full 4096-byte block, then an 8192-byte one, the second block adds 12278.
        count.bytesScanned += fed - static_cast<uint64_t>(position);
        const bool parsed = XML_ParseBuffer(parser, n, done ? 1 : 0) != XML_STATUS_ERROR;
        const XML_Index now = XML_GetCurrentByteIndex(parser);
        // A negative index counts as 0.
        count.parsed = now > 0 ? static_cast<uint64_t>(now) : 0;
        if (!parsed)
            return UT_XMLFEED_MALFORMED;
        if (steps.keepGoing && !steps.keepGoing())
            return UT_XMLFEED_STOPPED;
        if (done)
            return UT_XMLFEED_DONE;
        if (now > position)
        {
            position = now;
            block = kFirstBlock;
        }
        else if (block < kLargestBlock)
            block *= 2;
        count.unfinished = fed - static_cast<uint64_t>(position);
    }
}
