// Test helper: start tags of attribute names new to the file, laid out so
// that the feeder (UT_feedXML) hands them to expat in one block, or each in
// a block of its own.
#ifndef LEKVANO_TESTS_COMMON_TAGS_IN_BLOCKS_H
#define LEKVANO_TESTS_COMMON_TAGS_IN_BLOCKS_H

#include <string>

#include "short_names.h"

namespace lekvano_test {

struct TagLayout
{
    std::string text;
    size_t lastTag = 0; // where the last tag starts
    size_t tagsEnd = 0; // where the last tag ends
};

// head, then the tags (each of namesPerTag names none of the others has,
// with empty values), then tail.  In one block: the feeder asks for 4 KB,
// then, while a token stays unfinished, twice as much each time, so with
// a head of less than 4 KB a comment from its end to just past block
// bytes (a power of two, 8 KB or more) leaves the next block, as large,
// to the tags (tagsEnd under twice block).  Apart: 100,000 blanks between
// tags, which expat takes as they come.
inline TagLayout tagsOfNewNames(const std::string& head, const std::string& tail, int tags, long namesPerTag,
                                bool oneBlock, size_t block = 256u << 10)
{
    TagLayout layout;
    layout.text = head;
    if (oneBlock)
        layout.text += "<!--" + std::string(block + 16 - head.size() - 7, 'c') + "-->";
    for (int t = 0; t < tags; t++)
    {
        if (!oneBlock && t > 0)
            layout.text += std::string(100000, ' ');
        layout.lastTag = layout.text.size();
        layout.text += "<x";
        for (long k = t * namesPerTag; k < (t + 1) * namesPerTag; k++)
            layout.text += " " + shortName(k) + "=\"\"";
        layout.text += "/>";
    }
    layout.tagsEnd = layout.text.size();
    layout.text += tail;
    return layout;
}

} // namespace lekvano_test

#endif
