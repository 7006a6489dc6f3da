// Comment tables of a Word document: those the Word library would read
// past are kept from it before its walk.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

// Last: the library's header defines short macros (U32, digit, ...).
#include <wv.h>

#include "ie_imp_MsWord_97_comments.h"
#include "ie_imp_MsWord_97_streams.h"

namespace
{

// A comment's reference: its position, then a descriptor of 30 bytes that
// ends in the tag of its bookmark's name, -1 for a comment at a point.
const uint32_t kReferenceBytes = 30;
const uint32_t kTagAt = 26;
const uint32_t kNoBookmark = 0xFFFFFFFF;

// A bookmark's first position, then a descriptor of 4 bytes that begins
// with the index of its last position in the table of last positions.
const uint32_t kFirstBytes = 4;

// The extra data of a bookmark's name holds its tag after 2 bytes.
const uint32_t kNameTagAt = 2;

// A table of names whose first count is this holds names of 16-bit
// characters, its count following.
const uint16_t kWideNames = 0xFFFF;

// Hands the descriptor of each entry of a table of positions to take, the
// table read as the library reads it; false where the table is damaged.
// No table has no entries.
template <typename Take>
bool forEachDescriptor(wvStream* stream, S32 offset, U32 length, uint32_t entryBytes, Take take)
{
    if (length == 0)
        return true;
    size_t count = 0;
    const std::vector<unsigned char> table =
        wordStreams::readPositionTable(stream, offset, length, entryBytes, count);
    if (count == 0)
        return false;
    const unsigned char* descriptors = table.data() + wordStreams::kPositionBytes * (count + 1);
    for (size_t i = 0; i < count; i++)
        take(descriptors + entryBytes * i);
    return true;
}

// The tag of each comment's bookmark, in the order of the comments; false
// where the table is damaged.
bool readReferences(wvParseStruct* ps, std::vector<uint32_t>& tags)
{
    tags.clear();
    return forEachDescriptor(ps->tablefd, ps->fib.fcPlcfandRef, ps->fib.lcbPlcfandRef, kReferenceBytes,
                             [&](const unsigned char* reference) {
                                 tags.push_back(sread_32ubit(reference + kTagAt));
                             });
}

// The tags the names of the comments' bookmarks give, in the order of the
// names; false where the table holds less than it says, or where its names
// have extra data too short for a tag, which the library would read past.
bool readNameTags(wvParseStruct* ps, std::vector<uint32_t>& tags)
{
    tags.clear();
    const FIB& fib = ps->fib;
    if (fib.lcbSttbfAtnbkmk == 0)
        return true;
    const std::vector<unsigned char> bytes =
        wordStreams::readBytes(ps->tablefd, fib.fcSttbfAtnbkmk, fib.lcbSttbfAtnbkmk);
    size_t at = 0;
    const auto take = [&](size_t length) {
        const bool held = bytes.size() - at >= length;
        at += held ? length : 0;
        return held;
    };
    if (!take(2))
        return false;
    const bool wide = sread_16ubit(&bytes[0]) == kWideNames;
    if (wide && !take(2))
        return false;
    const uint16_t names = sread_16ubit(&bytes[at - 2]);
    if (!take(2))
        return false;
    const uint16_t extra = sread_16ubit(&bytes[at - 2]);
    // Without extra data the library looks for no tag.
    if (names > 0 && extra > 0 && extra < kNameTagAt + 4)
        return false;
    for (uint16_t n = 0; n < names; n++)
    {
        if (!take(wide ? 2 : 1))
            return false;
        const size_t characters = wide ? sread_16ubit(&bytes[at - 2]) * size_t(2) : bytes[at - 1];
        if (!take(characters) || !take(extra))
            return false;
        if (extra > 0)
            tags.push_back(sread_32ubit(&bytes[at - extra + kNameTagAt]));
    }
    return true;
}

// Where each bookmark's last position is, as an index into the table of
// last positions, in the order of the bookmarks; false where the table is
// damaged.
bool readFirsts(wvParseStruct* ps, std::vector<int16_t>& lasts)
{
    lasts.clear();
    return forEachDescriptor(ps->tablefd, ps->fib.fcPlcfAtnbkf, ps->fib.lcbPlcfAtnbkf, kFirstBytes,
                             [&](const unsigned char* first) {
                                 lasts.push_back(int16_t(sread_16ubit(first)));
                             });
}

// The number of last positions the library makes of its table, 0 where it
// makes none (no table, or no table of first positions to tie them to);
// false where the table is damaged or a last position belongs to no
// bookmark, when the library gives up the table after reading it.
bool countLasts(wvParseStruct* ps, const std::vector<int16_t>& lasts, size_t& count)
{
    count = 0;
    const FIB& fib = ps->fib;
    if (fib.lcbPlcfAtnbkl == 0 || fib.lcbPlcfAtnbkf == 0)
        return true;
    // The library reads the table's positions only.
    wordStreams::readPositionTable(ps->tablefd, fib.fcPlcfAtnbkl, fib.lcbPlcfAtnbkl, 0, count);
    std::vector<bool> tied(count, false);
    for (int16_t last : lasts)
        if (last >= 0 && size_t(last) < count)
            tied[size_t(last)] = true;
    return count > 0 && std::find(tied.begin(), tied.end(), false) == tied.end();
}

// Whether the library can look up the bookmark of every comment whose tag
// a name gives: it takes the bookmark of the comment's own index, and that
// bookmark's index of its last position, without looking at the tables'
// sizes.
bool bookmarksInPlace(wvParseStruct* ps, const std::vector<uint32_t>& comments)
{
    std::vector<uint32_t> tags;
    std::vector<int16_t> lasts;
    size_t lastCount = 0;
    if (!readNameTags(ps, tags) || !readFirsts(ps, lasts) || !countLasts(ps, lasts, lastCount))
        return false;
    std::sort(tags.begin(), tags.end());
    for (size_t i = 0; i < comments.size(); i++)
    {
        if (comments[i] == kNoBookmark || !std::binary_search(tags.begin(), tags.end(), comments[i]))
            continue;
        if (i >= lasts.size() || lasts[i] < 0 || size_t(lasts[i]) >= lastCount)
            return false;
    }
    return true;
}

void withholdBookmarks(FIB& fib)
{
    fib.lcbSttbfAtnbkmk = 0;
    fib.lcbPlcfAtnbkf = 0;
    fib.lcbPlcfAtnbkl = 0;
}

} // namespace

IE_Imp_MsWord_97_Comments::Withheld IE_Imp_MsWord_97_Comments::withholdUnsafeTables(_wvParseStruct* ps)
{
    FIB& fib = ps->fib;
    std::vector<uint32_t> comments;
    if (!readReferences(ps, comments))
    {
        fib.lcbPlcfandRef = 0;
        withholdBookmarks(fib);
        return kAllTables;
    }
    // The library reads the bookmark tables even where no comment names
    // them.
    if (fib.lcbSttbfAtnbkmk == 0 && fib.lcbPlcfAtnbkf == 0 && fib.lcbPlcfAtnbkl == 0)
        return kNothing;
    if (bookmarksInPlace(ps, comments))
        return kNothing;
    withholdBookmarks(fib);
    return kBookmarks;
}
