// The Word importer's memory copies of a document's streams: the library
// must read from them exactly what, and exactly as, it read from the file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "../common/require.h"

#include <wv.h>
#include "ie_imp_MsWord_97_streams.h"

namespace
{

struct Parse
{
    wvParseStruct ps;
    wordStreams::MappedFile mapped;
    bool accepted = false;

    explicit Parse(const std::string& path) : mapped(wordStreams::mapFile(path.c_str()))
    {
        wvInit();
        std::memset(&ps, 0, sizeof(ps));
        accepted = mapped && wvInitParser_gsf(&ps, mapped.get()) == 0;
    }
    ~Parse() { wvOLEFree(&ps); }
};

std::vector<wvStream*> slotsOf(const wvParseStruct& ps)
{
    return {ps.mainfd, ps.tablefd0, ps.tablefd1, ps.tablefd, ps.data};
}

// What a reader of the stream sees from `from` on: the bytes of a few reads
// and where each left the stream.
std::vector<U32> readsFrom(wvStream* s, long from)
{
    std::vector<U32> seen;
    seen.push_back(wvStream_goto(s, from));
    seen.push_back(read_8ubit(s));
    seen.push_back(read_16ubit(s));
    seen.push_back(read_32ubit(s));
    seen.push_back(wvStream_tell(s));
    unsigned char block[8];
    std::memset(block, 0xAA, sizeof(block));
    wvStream_read(block, 1, sizeof(block), s);
    seen.insert(seen.end(), block, block + sizeof(block));
    seen.push_back(wvStream_tell(s));
    return seen;
}

struct StreamsCase
{
    const char* name;
    std::string path;
};

class MemoryStreams : public ::testing::TestWithParam<StreamsCase>
{
};

// Every stream the walk reads becomes one memory copy, named in the same
// slots as before, at the same position, with the same bytes, and with the
// same answers at and past its end (damaged files seek and read there).
TEST_P(MemoryStreams, CopiesReadLikeTheFile)
{
    const std::string& path = GetParam().path;
    if (path.rfind(LEKVANO_CORPUS, 0) == 0 && access(path.c_str(), R_OK) != 0)
        LEKVANO_MISSING("no corpus file " + path);
    Parse parse(path);
    ASSERT_TRUE(parse.accepted);

    const std::vector<wvStream*> before = slotsOf(parse.ps);
    std::vector<U32> positions;
    for (wvStream* s : before)
        positions.push_back(s ? wvStream_tell(s) : 0);
    wordStreams::readStreamsFromMemory(&parse.ps);
    const std::vector<wvStream*> after = slotsOf(parse.ps);

    for (size_t i = 0; i < before.size(); i++)
    {
        SCOPED_TRACE("slot " + std::to_string(i));
        ASSERT_EQ(before[i] == nullptr, after[i] == nullptr);
        if (!before[i])
            continue;
        for (size_t j = 0; j < before.size(); j++)
            EXPECT_EQ(before[i] == before[j], after[i] == after[j]) << "slot " << j;
        ASSERT_NE(before[i], after[i]);
        ASSERT_EQ(after[i]->kind, GSF_STREAM);
        EXPECT_TRUE(GSF_IS_INPUT_MEMORY(after[i]->stream.gsf_stream));
        EXPECT_EQ(wvStream_tell(after[i]), positions[i]);
    }
    for (size_t i = 0; i < before.size(); i++)
    {
        SCOPED_TRACE("slot " + std::to_string(i));
        if (!before[i])
            continue;
        const U32 size = wvStream_size(before[i]);
        ASSERT_EQ(wvStream_size(after[i]), size);
        std::vector<unsigned char> original(size), copy(size);
        wvStream_goto(before[i], 0);
        wvStream_goto(after[i], 0);
        wvStream_read(original.data(), 1, size, before[i]);
        wvStream_read(copy.data(), 1, size, after[i]);
        EXPECT_TRUE(original == copy);

        for (long from : {0L, long(size) - 3, long(size), long(size) + 1, long(size) + 100000})
            EXPECT_EQ(readsFrom(before[i], from), readsFrom(after[i], from)) << "from " << from;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Documents, MemoryStreams,
    ::testing::Values(
        // Word 97: a main, a table and a data stream.
        StreamsCase{"pictures", std::string(LEKVANO_FIXTURES) + "/picture_png.doc"},
        // Word 6: the tables live in the main stream.
        StreamsCase{"word6", std::string(LEKVANO_CORPUS) + "/poi_Word6.doc"}),
    [](const ::testing::TestParamInfo<StreamsCase>& info) { return info.param.name; });

} // namespace
