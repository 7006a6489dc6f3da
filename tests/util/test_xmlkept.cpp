#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ut_xmlkept.h"

namespace
{

// The most a start tag of the text comes to, the text handed over in
// blocks of the given size (0: whole).
uint64_t mostOf(UT_XMLKept& kept, const std::string& text, size_t block = 0)
{
    uint64_t most = 0;
    const size_t step = block ? block : text.size();
    for (size_t at = 0; at < text.size(); at += step)
    {
        const uint64_t m = kept.scanBlock(text.data() + at, std::min(step, text.size() - at), UINT64_MAX);
        most = m > most ? m : most;
    }
    return most;
}

uint64_t mostOf(const std::string& text, size_t block = 0)
{
    UT_XMLKept kept;
    return mostOf(kept, text, block);
}

// ASCII text as UTF-16, with a byte-order mark or without.
std::string utf16(const std::string& text, bool little, bool mark)
{
    std::string out;
    if (mark)
        out += little ? "\xFF\xFE" : "\xFE\xFF";
    for (char c : text)
    {
        out += little ? c : '\0';
        out += little ? '\0' : c;
    }
    return out;
}

// Markup other than a start tag costs nothing, even when it holds what
// would be one elsewhere: each text costs what its one start tag does.  A
// '>' in a value does not end its tag.
TEST(XMLKept, OnlyStartTagsCount)
{
    const char* const free[] = {
        "<doc>",
        "<doc>text > more</doc>",
        "<doc><!-- <x a='1' b='2'> --></doc>",
        "<doc><![CDATA[<x a='1'>]]></doc>",
        "<?pi <x a='1'>?><doc>",
        "<!DOCTYPE doc [<!ELEMENT x ANY><!ATTLIST x a CDATA '<y b=\"1\">'>]><doc>",
    };
    UT_XMLKept reference;
    const uint64_t doc = mostOf(reference, "<doc>");
    EXPECT_GT(doc, 0u);
    for (const char* text : free)
    {
        UT_XMLKept kept;
        EXPECT_EQ(doc, mostOf(kept, text)) << text;
        EXPECT_EQ(0u, kept.unfinishedTag()) << text;
    }
    EXPECT_LT(mostOf("<x a='1'/>"), mostOf("<x a='1>2'/>"));
    EXPECT_EQ(mostOf("<x a='1'/>") + 1, mostOf("<x a='12'/>"));
}

// A tag costs what its start handler will count (each name new to the
// parse, the open element) and what expat keeps of its attributes, the
// same however it is coded and cut into blocks; while unfinished, what it
// has so far.
TEST(XMLKept, TagCostsTheSameHoweverCodedAndCut)
{
    const std::string tag = "<element first=\"1\" second = 'two' third=\"&amp;\"/>";
    const uint64_t whole = mostOf(tag);
    // Three new attribute names, each counted as the start handler does.
    EXPECT_GE(whole, 3 * 180u + 128);
    for (size_t block : {1, 2, 3, 7})
        EXPECT_EQ(whole, mostOf(tag, block)) << block;
    // expat takes a zero first or second byte for UTF-16 too, as the scan
    // does: a text may start with a blank or a line end.
    for (const char* lead : {"", " ", "\n"})
        for (bool little : {false, true})
            for (bool mark : {false, true})
                for (size_t block : {0, 1, 3})
                {
                    // Handed a blank or a line end alone, expat settles on
                    // single bytes (and refuses the zero byte next).
                    if (block == 1 && little && !mark && *lead)
                        continue;
                    EXPECT_EQ(whole, mostOf(utf16(lead + tag, little, mark), block))
                        << little << mark << block << " lead " << std::string(lead).size();
                }

    UT_XMLKept kept;
    mostOf(kept, tag.substr(0, 20));
    EXPECT_GT(kept.unfinishedTag(), 0u);
    EXPECT_LT(kept.unfinishedTag(), whole);
    mostOf(kept, tag.substr(20));
    EXPECT_EQ(0u, kept.unfinishedTag());

    // Names the parse has met cost nothing more.
    const char* attributes[] = {"first", "1", "second", "two", "third", "&", nullptr};
    UT_XMLKept met;
    const uint64_t names = met.newNames("element", attributes, UINT64_MAX);
    EXPECT_EQ(whole - names, mostOf(met, tag));
}

// Scanning stops at the first tag that passes the room, and says so.
TEST(XMLKept, StopsAtATagPastTheRoom)
{
    const std::string small = "<a/>";
    const std::string large = "<b" + std::string(1000, ' ') + "c='" + std::string(1000, 'v') + "'/>";
    UT_XMLKept probe;
    const uint64_t room = mostOf(probe, small + large) - 1;
    UT_XMLKept kept;
    const std::string text = small + large + "<d/>";
    EXPECT_GT(kept.scanBlock(text.data(), text.size(), room), room);
    EXPECT_LE(mostOf(small), room);
}

} // namespace
