// The library calls these through its own symbol table, so the program's
// functions of the same names stand in for them; each passes a call it
// finds safe on to the library's.

#include <dlfcn.h>

#include <string>

// Last: the library's header defines short macros.
#include <wv.h>

#include "word_comment_tables.h"

namespace
{

wordCommentTables::Seen g_seen;

void outside(const std::string& what)
{
    // The first few say enough; a file of many comments repeats itself.
    if (g_seen.outside.size() < 16)
        g_seen.outside.push_back(what);
}

template <typename Function>
Function library(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// A table the library reads as "no table".
template <typename Entry>
int noTable(Entry** entries, U32** positions, U32* count)
{
    *entries = nullptr;
    *positions = nullptr;
    *count = 0;
    return 0;
}

} // namespace

namespace wordCommentTables
{

void reset() { g_seen = Seen(); }

const Seen& seen() { return g_seen; }

} // namespace wordCommentTables

// Reads (length - 4) / 34 entries: a length under 4 makes that count wrap
// to some hundred million, and the tables' sizes wrap past 4 GiB.
extern "C" int wvGetATRD_PLCF(ATRD** atrd, U32** pos, U32* noatrd, U32 offset, U32 len, wvStream* fd)
{
    if (len != 0 && len < 4)
    {
        outside("comment reference table of " + std::to_string(len) + " bytes");
        return noTable(atrd, pos, noatrd);
    }
    using Read = int (*)(ATRD**, U32**, U32*, U32, U32, wvStream*);
    static const Read read = library<Read>("wvGetATRD_PLCF");
    return read(atrd, pos, noatrd, offset, len, fd);
}

// Reads (length - 4) / 8 bookmarks, with the same wrap below 4 bytes.
extern "C" int wvGetBKF_PLCF(BKF** bkf, U32** pos, U32* nobkf, U32 offset, U32 len, wvStream* fd)
{
    if (len != 0 && len < 4)
    {
        outside("bookmark table of " + std::to_string(len) + " bytes");
        return noTable(bkf, pos, nobkf);
    }
    using Read = int (*)(BKF**, U32**, U32*, U32, U32, wvStream*);
    static const Read read = library<Read>("wvGetBKF_PLCF");
    return read(bkf, pos, nobkf, offset, len, fd);
}

// Makes room for (length - 4) / 4 + 1 positions, then reads one more than
// that when the count is 0.
extern "C" int wvGetBKL_PLCF(BKL** bkl, U32** pos, U32* nobkl, U32 bkloffset, U32 bkllen, U32 bkfoffset,
                             U32 bkflen, wvStream* fd)
{
    if (bkllen != 0 && bkflen != 0 && bkllen < 8)
    {
        outside("bookmark end table of " + std::to_string(bkllen) + " bytes");
        return noTable(bkl, pos, nobkl);
    }
    using Read = int (*)(BKL**, U32**, U32*, U32, U32, U32, U32, wvStream*);
    static const Read read = library<Read>("wvGetBKL_PLCF");
    return read(bkl, pos, nobkl, bkloffset, bkllen, bkfoffset, bkflen, fd);
}

// The first comment after currentcp; where its tag is that of a bookmark's
// name, the library takes the bookmark of the comment's own index and that
// bookmark's index of its end.
extern "C" ATRD* wvGetCommentBounds(U32* comment_cpFirst, U32* comment_cpLim, U32 currentcp, ATRD* atrd,
                                    U32* pos, U32 noatrd, STTBF* bookmarks, BKF* bkf, U32* posBKF,
                                    U32 bkf_intervals, BKL* bkl, U32* posBKL, U32 bkl_intervals)
{
    g_seen.lookups++;
    U32 i = 0;
    while (i < noatrd && pos[i] <= currentcp)
        i++;
    bool safe = true;
    if (i < noatrd && atrd[i].lTagBkmk != -1 && bookmarks && bookmarks->nostrings && bookmarks->extradata)
    {
        const std::string comment = "comment " + std::to_string(i) + " of " + std::to_string(noatrd);
        if (bookmarks->extradatalen < 6)
        {
            outside(comment + ": a name's tag past its " + std::to_string(bookmarks->extradatalen) +
                    " bytes");
            safe = false;
        }
        for (U16 j = 0; safe && j < bookmarks->nostrings; j++)
        {
            if (sread_32ubit(bookmarks->extradata[j] + 2) != static_cast<U32>(atrd[i].lTagBkmk))
                continue;
            if (i >= bkf_intervals)
            {
                outside(comment + ": bookmark " + std::to_string(i) + " of " + std::to_string(bkf_intervals));
                safe = false;
            }
            else if (!posBKL || bkf[i].ibkl < 0 || static_cast<U32>(bkf[i].ibkl) > bkl_intervals)
            {
                outside(comment + ": bookmark end " + std::to_string(bkf[i].ibkl) + " of " +
                        std::to_string(posBKL ? bkl_intervals : 0));
                safe = false;
            }
            break;
        }
    }
    if (!safe)
    {
        // As for a comment at a point.
        *comment_cpFirst = pos[i];
        *comment_cpLim = pos[i] + 1;
        return &atrd[i];
    }
    using Bounds = ATRD* (*)(U32*, U32*, U32, ATRD*, U32*, U32, STTBF*, BKF*, U32*, U32, BKL*, U32*, U32);
    static const Bounds bounds = library<Bounds>("wvGetCommentBounds");
    return bounds(comment_cpFirst, comment_cpLim, currentcp, atrd, pos, noatrd, bookmarks, bkf, posBKF,
                  bkf_intervals, bkl, posBKL, bkl_intervals);
}
