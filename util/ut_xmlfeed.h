// Feeds a stream to expat block by block, reading straight into expat's own
// buffer so that the input is held once.
//
// expat rescans an unfinished token from its start on every block, so a
// huge token fed in blocks of one size costs its length squared over the
// block size.  A block after which expat's position has not moved ended
// inside one token: the next block is twice as large (up to 1 GB), and once
// a token ends the blocks go back to 4 KB.  The last block is the first one
// shorter than asked for (empty when the stream ends on a block's end).
#ifndef LEKVANO_UT_XMLFEED_H
#define LEKVANO_UT_XMLFEED_H

#include <cstdint>
#include <functional>

#include <expat.h>

enum UT_XMLFeedResult
{
    UT_XMLFEED_DONE = 0,      // the whole stream parsed
    UT_XMLFEED_STOPPED,       // keepGoing or admit said no
    UT_XMLFEED_READ_FAILED,
    UT_XMLFEED_NO_MEMORY,     // expat gave no buffer
    UT_XMLFEED_MALFORMED,     // expat refused the text
};

struct UT_XMLFeedSteps
{
    // Fills buf with up to count bytes: the count read, fewer only at the
    // end of the stream, negative on a read error.
    std::function<int(char* buf, unsigned int count)> read;
    // Optional: may change a block's bytes before expat sees them.
    std::function<void(char* buf, int n)> rewrite;
    // Optional: shown each block, after rewrite and before expat sees it;
    // false stops the feeding there, expat never having the block.
    std::function<bool(const char* buf, int n)> admit;
    // Optional: asked after each block; false stops the feeding.
    std::function<bool()> keepGoing;
};

// What a feed cost: the blocks read and the bytes expat scanned, counting
// an unfinished token again each time it is rescanned.
struct UT_XMLFeedCounts
{
    uint64_t blocks = 0;
    uint64_t bytesScanned = 0;
    // The bytes of the token expat holds unfinished after the last block:
    // read before the next block is asked for, as expat forgets where the
    // token starts once it moves its buffer for that block.
    uint64_t unfinished = 0;
    // How far into the stream expat had read when the feed ended: after a
    // handler stopped it, the end of the markup that handler was called for.
    uint64_t parsed = 0;
};

UT_XMLFeedResult UT_feedXML(XML_Parser parser, const UT_XMLFeedSteps& steps, UT_XMLFeedCounts* counts = nullptr);

#endif
