// The Word library's readers of comment tables and its look-up of a
// comment's bounds, as the test program sees them: each call the library
// makes is checked against the sizes of the tables it made, before the
// library's own function runs.  A call that would read or write outside
// them is not made; it is told here, so that a test fails on it wherever it
// runs, not only where the heap's layout makes it crash.
#ifndef LEKVANO_TESTS_WORD_COMMENT_TABLES_H
#define LEKVANO_TESTS_WORD_COMMENT_TABLES_H

#include <cstddef>
#include <string>
#include <vector>

namespace wordCommentTables
{

struct Seen
{
    // Look-ups of a comment's bounds.
    size_t lookups = 0;
    // What the library would have read or written outside its tables.
    std::vector<std::string> outside;
};

// Forgets what was seen so far.
void reset();
const Seen& seen();

} // namespace wordCommentTables

#endif
