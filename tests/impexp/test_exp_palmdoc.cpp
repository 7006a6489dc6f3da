// Palm document export: the database is read back by a reader written here
// from the file layout (header, record list, record 0, text records), and
// the unused record compressor is checked against a decompressor of the
// same codes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "../common/append_doc.h"
#include "../common/require.h"
#include "../common/temp_dir.h"
#include "export_file.h"
#include "ie_exp_PalmDoc.h"
#include "ie_exp_Text.h"
#include "pd_Document.h"

namespace {

// Reads four bytes starting at at as one big-endian unsigned value; the caller must keep at + 3
// inside the string.
uint32_t be32(const std::string& b, size_t at)
{
    return (uint32_t(uint8_t(b[at])) << 24) | (uint32_t(uint8_t(b[at + 1])) << 16) |
           (uint32_t(uint8_t(b[at + 2])) << 8) | uint32_t(uint8_t(b[at + 3]));
}

// Works like be32 but for two bytes, e.g. bytes 0x01 0x02 give 0x0102.
uint16_t be16(const std::string& b, size_t at)
{
    return uint16_t((uint8_t(b[at]) << 8) | uint8_t(b[at + 1]));
}

// One 8-byte record-list entry: a 4-byte offset, then one attribute byte and a 3-byte id.
struct PalmEntry
{
    uint32_t offset;
    uint8_t attributes;
    uint32_t uniqueId;
};

// What readPalm takes from a database: header fields, the record list, record 0's fields and the
// text records, with text holding those records joined in order.
struct PalmFile
{
    std::string name; // up to the first zero byte
    uint16_t numRecords = 0;
    std::vector<PalmEntry> entries;
    uint16_t compression = 0;
    uint32_t textLength = 0;
    uint16_t recordCount = 0;
    uint16_t recordSize = 0;
    std::vector<std::string> records; // the text records
    std::string text;
};

// Reads a database as a Palm reader would: every record runs from its
// entry's offset to the next entry's offset, the last to the end of file.
::testing::AssertionResult readPalm(const std::string& b, PalmFile* pf)
{
    // The first 78 bytes are the fixed header: the record count sits at 76 and the record list
    // starts at 78.
    if (b.size() < 78)
        return ::testing::AssertionFailure() << "no header";
    // The name is taken from the first 32 bytes and cut at the first zero byte, if there is one.
    pf->name = std::string(b.data(), strnlen(b.data(), 32));
    // Bytes 60 to 67 hold the type and creator, which are compared as one 8-byte string.
    if (b.compare(60, 8, "TEXtREAd") != 0)
        return ::testing::AssertionFailure() << "type and creator";
    pf->numRecords = be16(b, 76);
    // The list must end by 4096, where the exporter puts record 0; the most entries that fit is
    // 502, since 78 + 8 * 502 = 4094.
    if (78 + 8 * size_t(pf->numRecords) > 4096)
        return ::testing::AssertionFailure() << "record list runs into record 0";
    for (unsigned k = 0; k < pf->numRecords; k++)
    {
        const size_t at = 78 + 8 * k;
        // The attribute byte is also the top byte of the word at at + 4, so the id keeps only the
        // low 24 bits of that word.
        pf->entries.push_back({be32(b, at), uint8_t(b[at + 4]), be32(b, at + 4) & 0xFFFFFF});
    }
    // Record 0's fields are read up to offset 12 from its start, and 16 bytes are required for the
    // whole record.
    if (pf->entries.empty() || pf->entries[0].offset + 16 > b.size())
        return ::testing::AssertionFailure() << "no record 0";
    const size_t r0 = pf->entries[0].offset;
    pf->compression = be16(b, r0);
    pf->textLength = be32(b, r0 + 4);
    pf->recordCount = be16(b, r0 + 8);
    pf->recordSize = be16(b, r0 + 10);
    // Record 0 holds settings, not text, so text records start at entry 1.
    for (unsigned k = 1; k < pf->numRecords; k++)
    {
        const size_t from = pf->entries[k].offset;
        // A record ends where the next one begins; the last one runs to the end of the file.
        const size_t to = (k + 1 < pf->numRecords) ? pf->entries[k + 1].offset : b.size();
        // Catches offsets that go backwards or that run past the end of the file.
        if (from > to || to > b.size())
            return ::testing::AssertionFailure() << "record " << k << " out of the file";
        pf->records.push_back(b.substr(from, to - from));
        pf->text += pf->records.back();
    }
    return ::testing::AssertionSuccess();
}

void expectWellFormed(const PalmFile& pf)
{
    // A failed ASSERT here only leaves this function; the caller still returns the result of the
    // read.
    ASSERT_EQ(pf.numRecords, pf.entries.size());
    // Record 0 is not counted among the text records.
    EXPECT_EQ(pf.numRecords - 1u, pf.recordCount);
    EXPECT_EQ(1, pf.compression);
    EXPECT_EQ(4096, pf.recordSize);
    EXPECT_EQ(pf.textLength, pf.text.size());
    for (size_t k = 0; k < pf.entries.size(); k++)
    {
        EXPECT_EQ(0x40, pf.entries[k].attributes) << k;
        // The ids rise by one per entry from a fixed base.
        EXPECT_EQ(0x6F8000u + k, pf.entries[k].uniqueId) << k;
    }
    // Every text record but the last must be full; the last may be shorter or empty.
    for (size_t k = 0; k + 1 < pf.records.size(); k++)
        EXPECT_EQ(4096u, pf.records[k].size()) << k;
}

// The file read back and checked for what every file holds.
::testing::AssertionResult readWellFormed(const std::string& bytes, PalmFile* pf)
{
    ::testing::AssertionResult read = readPalm(bytes, pf);
    // Fields are checked only when the read got through; after a failed read they may be partial.
    if (read)
        expectWellFormed(*pf);
    return read;
}

ExportResult exportPalm(AppendDoc& doc)
{
    doc.finish();
    return exportToFile<IE_Exp_PalmDoc>(&doc, "out.pdb");
}

TEST(PalmExport, OneEmptyParagraph)
{
    AppendDoc doc;
    doc.section();
    doc.block();
    ExportResult r = exportPalm(doc);
    ASSERT_EQ(STATUS_OK, r.status);
    // 4096 bytes of header and padded record list, then 16 bytes of record 0, then one text byte
    // for the paragraph's line feed.
    ASSERT_EQ(4113u, r.bytes.size());
    PalmFile pf;
    ASSERT_TRUE(readWellFormed(r.bytes, &pf));
    EXPECT_EQ(2, pf.numRecords);
    EXPECT_EQ(1u, pf.textLength);
    EXPECT_EQ("\n", pf.text); // binary: no CR
    EXPECT_EQ(std::string("\x06\xd1\x44\xae\x06\xd1\x44\xae", 8), r.bytes.substr(36, 8));
    // The first two record-list entries, compared as raw bytes.
    EXPECT_EQ(std::string("\x00\x00\x10\x00\x40\x6f\x80\x00\x00\x00\x10\x10\x40\x6f\x80\x01", 16),
              r.bytes.substr(78, 16));
    // From 94, the end of the two 8-byte entries, up to 4096 every byte is zero.
    EXPECT_EQ(std::string(4096 - 94, '\0'), r.bytes.substr(94, 4096 - 94));
    // Record 0 as raw bytes at offset 4096.
    EXPECT_EQ(std::string("\x00\x01\x00\x00\x00\x00\x00\x01\x00\x01\x10\x00\x00\x00\x00\x00", 16),
              r.bytes.substr(4096, 16));
}

TEST(PalmExport, NoTextStillHasOneTextRecord)
{
    AppendDoc doc;
    doc.section();
    ExportResult r = exportPalm(doc);
    ASSERT_EQ(STATUS_OK, r.status);
    // 4096 bytes plus 16 for record 0, and no text byte after it.
    EXPECT_EQ(4112u, r.bytes.size());
    PalmFile pf;
    ASSERT_TRUE(readWellFormed(r.bytes, &pf));
    EXPECT_EQ(2, pf.numRecords);
    EXPECT_EQ(0u, pf.textLength);
    // The one text record starts at the end of the file, so it is empty.
    EXPECT_EQ(4112u, pf.entries[1].offset);
}

TEST(PalmExport, RecordsOfFullSizeAndTheRest)
{
    struct Case
    {
        size_t textBytes; // including the paragraph's line feed
        std::vector<size_t> records;
    } cases[] = {
        {4096, {4096}},
        {4097, {4096, 1}},
        {3 * 4096, {4096, 4096, 4096}},
        {3 * 4096 + 5, {4096, 4096, 4096, 5}},
    };
    for (const Case& c : cases)
    {
        std::u16string text;
        // One character fewer than textBytes, since the paragraph end adds the line feed; each
        // character becomes one byte, e.g. 4097 gives 4096 characters plus the line feed.
        for (size_t k = 0; k + 1 < c.textBytes; k++)
            text += char16_t(k % 7 == 6 ? 0x0416 : 'a' + k % 26);
        AppendDoc doc;
        doc.section();
        doc.block();
        doc.text(text);
        ExportResult r = exportPalm(doc);
        ASSERT_EQ(STATUS_OK, r.status);
        PalmFile pf;
        ASSERT_TRUE(readWellFormed(r.bytes, &pf));
        ASSERT_EQ(c.records.size(), pf.records.size()) << c.textBytes;
        for (size_t k = 0; k < c.records.size(); k++)
            EXPECT_EQ(c.records[k], pf.records[k].size()) << c.textBytes << " record " << k;
        std::string expected;
        for (char16_t ch : text)
            expected += (ch > 0xFF) ? '?' : char(ch);
        EXPECT_EQ(expected + "\n", pf.text);
    }
}

// The name field holds the path as given: 31 bytes at most, a longer one
// cut to 28 bytes and "...".
TEST(PalmExport, NameFieldFromThePath)
{
    TempDir dir("palm-name");
    ASSERT_TRUE(dir.ok());
    // Relative names are written into the temporary directory; the old directory is restored after
    // both exports.
    char old[4096];
    ASSERT_NE(nullptr, getcwd(old, sizeof(old)));
    ASSERT_EQ(0, chdir(dir.dir().c_str()));
    AppendDoc doc;
    doc.section();
    doc.finish();
    // 18 bytes, written with their backslashes; 14 zero bytes then fill the field to 32.
    const std::string shortName = "C:\\docs\\report.pdb";
    const std::string longName = "a-rather-long-name-of-forty-bytes-xx.pdb";
    ASSERT_EQ(40u, longName.size());
    std::string shortBytes, longBytes;
    {
        IE_Exp_PalmDoc ie(&doc);
        EXPECT_EQ(STATUS_OK, ie.writeFile(shortName.c_str()));
        shortBytes = readBinary(shortName);
    }
    {
        IE_Exp_PalmDoc ie(&doc);
        EXPECT_EQ(STATUS_OK, ie.writeFile(longName.c_str()));
        longBytes = readBinary(longName);
    }
    ASSERT_EQ(0, chdir(old));
    ASSERT_GE(shortBytes.size(), 32u);
    ASSERT_GE(longBytes.size(), 32u);
    EXPECT_EQ(shortName + std::string(14, '\0'), shortBytes.substr(0, 32));
    // 28 bytes + 3 dots + 1 zero byte = 32.
    EXPECT_EQ(longName.substr(0, 28) + "..." + std::string(1, '\0'), longBytes.substr(0, 32));
}

// The record list has room for 501 text records: the text up to that fits;
// anything beyond fails the export, which then leaves no database that looks
// complete (an empty file).
TEST(PalmExport, TextBeyondTheRecordListFails)
{
    // extra 0 gives the longest text that fits; extra 1 gives one byte beyond it.
    for (size_t extra : {0, 1})
    {
        // The total counts the paragraph's line feed, so the text itself is one character shorter.
        const size_t total = IE_Exp_PalmDoc::kMaxTextLength + extra;
        AppendDoc doc;
        doc.section();
        doc.block();
        doc.text(std::u16string(total - 1, u'z'));
        ExportResult r = exportPalm(doc);
        if (extra)
        {
            EXPECT_EQ(STATUS_OUTPUT_FAILED, r.status);
            EXPECT_EQ("", r.bytes);
            continue;
        }
        EXPECT_EQ(STATUS_OK, r.status);
        PalmFile pf;
        ASSERT_TRUE(readWellFormed(r.bytes, &pf));
        // Record 0 plus 501 text records; 78 + 8 * 502 = 4094 still lies before record 0.
        EXPECT_EQ(502, pf.numRecords);
        EXPECT_EQ(IE_Exp_PalmDoc::kMaxTextLength, pf.textLength);
    }
}

TEST(PalmExport, AFailedWriteIsReported)
{
    // The test only means something where /dev/full can be opened.
    if (FILE* probe = fopen("/dev/full", "wb"))
        fclose(probe);
    else
        LEKVANO_MISSING("no /dev/full");
    AppendDoc doc;
    doc.section();
    doc.block();
    // 10000 characters fill more than two records.
    doc.text(std::u16string(10000, u'x'));
    doc.finish();
    IE_Exp_PalmDoc ie(&doc);
    EXPECT_EQ(STATUS_OUTPUT_FAILED, ie.writeFile("/dev/full"));
    IE_Exp_PalmDoc missing(&doc);
    // A path inside a directory that does not exist cannot be opened.
    EXPECT_EQ(STATUS_OUTPUT_FAILED, missing.writeFile("/nonexistent-dir/x.pdb"));

    // The header names the file: a bare descriptor is refused untouched.
    TempFile file("palm-fd");
    // The file is opened write-only and handed over; nothing may be written through it.
    const int fd = open(file.path().c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    IE_Exp_PalmDoc unnamed(&doc);
    EXPECT_EQ(STATUS_OUTPUT_FAILED, unnamed.writeToDescriptor(fd));
    close(fd);
    EXPECT_EQ("", readBinary(file.path()));
}

TEST(PalmExport, RegistryRowBuildsTheExporter)
{
    expectRegistryBuilds<IE_Exp_PalmDoc>("a.pdb", FILETYPE_NONE, FILETYPE_PALMDOC);
    expectRegistryBuilds<IE_Exp_PalmDoc>("a.PDB", FILETYPE_NONE, FILETYPE_PALMDOC);
    // Without a suffix, the requested type picks the exporter.
    expectRegistryBuilds<IE_Exp_PalmDoc>("a", FILETYPE_PALMDOC, FILETYPE_PALMDOC);
}

TEST(PalmExport, EveryWordFixtureHoldsTheTextExport)
{
    // The fixture list ends with a null pointer.
    for (const char* const* name = wordFixtures(); *name; name++)
    {
        PD_Document doc;
        ASSERT_EQ(STATUS_OK, doc.readFromFile(fixturePath(*name).c_str(), FILETYPE_MSWORD_97))
            << *name;
        ExportResult text = exportToFile<IE_Exp_Text>(&doc, "out.txt");
        ExportResult palm = exportToFile<IE_Exp_PalmDoc>(&doc, "out.pdb");
        ASSERT_EQ(STATUS_OK, palm.status) << *name;
        PalmFile pf;
        ASSERT_TRUE(readWellFormed(palm.bytes, &pf)) << *name;
        // The Palm text must match the text exporter's output after withoutCr.
        EXPECT_EQ(withoutCr(text.bytes), pf.text) << *name;
    }
}

// ---------------------------------------------------------------------------
// The record compressor

std::string decompress(const std::string& in)
{
    std::string out;
    for (size_t i = 0; i < in.size();)
    {
        const uint8_t c = uint8_t(in[i++]);
        // Codes 1 to 8 copy that many following bytes as they stand; 0 and 0x09 to 0x7F stand for
        // themselves.
        if (c >= 1 && c <= 8)
        {
            out += in.substr(i, c);
            i += c;
        }
        else if (c < 0x80)
            out += char(c);
        else if (c < 0xC0)
        {
            // 0x80 to 0xBF start a two-byte back reference holding 11 bits of distance and 3 bits
            // of length minus 3, e.g. 0x80 0x1A gives distance 3 and length 5.
            const unsigned v = (unsigned(c) << 8) | uint8_t(in[i++]);
            const size_t dist = (v >> 3) & 0x7FF;
            const size_t len = (v & 7) + 3;
            // Bytes are copied one at a time, so a reference may overlap what it produces:
            // distance 1 with length 5 repeats the last byte five times.
            for (size_t k = 0; k < len; k++)
                out += out[out.size() - dist];
        }
        else
        {
            // 0xC0 and above stand for a space followed by the byte with its top bit cleared, e.g.
            // 0xE2 gives ' b'.
            out += ' ';
            out += char(c ^ 0x80);
        }
    }
    return out;
}

// Built with no document, only to reach the protected _compress.
class PalmCompressor : public IE_Exp_PalmDoc
{
public:
    PalmCompressor() : IE_Exp_PalmDoc(nullptr) {}
    std::string compress(const std::string& data) const
    {
        buffer in;
        // The input fills one buffer from its start, with position set to 0.
        in.len = static_cast<UT_uint32>(data.size());
        in.position = 0;
        memcpy(in.buf, data.data(), data.size());
        std::unique_ptr<buffer> out = _compress(&in);
        EXPECT_NE(nullptr, out);
        // A null result has already failed the test; an empty string is returned in that case.
        return out ? std::string(reinterpret_cast<const char*>(out->buf), out->len) : "";
    }
};

TEST(PalmCompress, RoundTrips)
{
    // A fixed seed keeps the random case the same on every run.
    std::mt19937 rng(7);
    std::string random(4096, '\0');
    for (char& c : random)
        c = char(rng() & 0xFF);
    std::string high(4096, '\0');
    for (size_t k = 0; k < high.size(); k++)
        high[k] = char(0x80 + (k * 37 + k / 128) % 128);
    std::string prose;
    while (prose.size() < 4096)
        prose += "the quick brown fox jumps over the lazy dog; The Quick Brown Fox. ";
    prose.resize(4096);
    const std::string cases[] = {
        "",
        "a",
        " ",
        "a b",
        " @ ~ \x7f \x80",
        "abcabcabcabcabcabcabcabcabc",
        std::string("\x01\x02\x03\x08\x09\x00\x80\xff", 8),
        std::string(4096, 'x'),
        std::string(4096, ' '),
        prose,
        random,
        high,
    };
    PalmCompressor pc;
    for (const std::string& data : cases)
    {
        const std::string packed = pc.compress(data);
        // No input may more than double in size.
        EXPECT_LE(packed.size(), 2 * data.size()) << data.size();
        EXPECT_EQ(data, decompress(packed)) << data.substr(0, 40);
    }
    // The repeated sentence must pack to under half its size.
    EXPECT_LT(pc.compress(prose).size(), prose.size() / 2);
    // The space and 'b' of 'a b' fold into the single byte 0xE2 after the plain 'a'.
    EXPECT_EQ("a\xe2", pc.compress("a b"));
}

TEST(PalmCompress, RemoveBinaryAndFind)
{
    IE_Exp_PalmDoc::buffer b;
    // Ten bytes, given with an explicit length because the second byte is zero.
    const std::string in("a\x00\x08\x09\x0c\x0d\x0a\x0d" "b\x0d", 10);
    memcpy(b.buf, in.data(), in.size());
    b.len = static_cast<UT_uint32>(in.size());
    IE_Exp_PalmDoc::_remove_binary(&b);
    // Expected: NUL and 0x08 dropped, the tab kept, 0x0C turned into a line feed, CR LF into one
    // line feed, and each lone CR into a line feed.
    EXPECT_EQ(std::string("a\x09\x0a\x0a\x0a" "b\x0a"), std::string(reinterpret_cast<char*>(b.buf), b.len));

    const unsigned char hay[] = "abcabd";
    // The first match of "abd" starts at offset 3.
    EXPECT_EQ(hay + 3, IE_Exp_PalmDoc::_mem_find(hay, 6, reinterpret_cast<const unsigned char*>("abd"), 3));
    EXPECT_EQ(nullptr, IE_Exp_PalmDoc::_mem_find(hay, 6, reinterpret_cast<const unsigned char*>("abx"), 3));
    // A needle longer than the searched length gives null.
    EXPECT_EQ(nullptr, IE_Exp_PalmDoc::_mem_find(hay, 2, hay, 3));
}

} // namespace
