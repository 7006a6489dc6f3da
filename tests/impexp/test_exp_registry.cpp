// The exporter registry and the output path shared by every exporter.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "ie_exp.h"
#include "ie_exp_RTF.h"
#include "ie_exp_Scrivox.h"
#include "pd_Document.h"
#include "ut_bytebuf.h"

#include "../common/registry_rows.h"
#include "../common/require.h"
#include "../common/temp_dir.h"

namespace {

// A file name in googletest's temporary directory, with a prefix for this file.
std::string tempPath(const char* name)
{
    return ::testing::TempDir() + "exp_registry_" + name;
}

TEST(ExpRegistry, FileTypeForSuffix)
{
    struct Case
    {
        const char* suffix;
        _IEFileType type;
    } cases[] = {
        {".RTF", FILETYPE_RTF},       {".rtf", FILETYPE_RTF},        {".htm", FILETYPE_HTML},
        {".HTML", FILETYPE_HTML},     {".txt", FILETYPE_TEXT},       {".utf8", FILETYPE_UTF8},
        {".latex", FILETYPE_LATEX},   {".pdb", FILETYPE_PALMDOC},    {".zsqx", FILETYPE_NATIVE_GZIP},
        {".sqx", FILETYPE_NATIVE},    {".doc", FILETYPE_NATIVE},     {".Rtf2", FILETYPE_NATIVE},
        {"", FILETYPE_NATIVE},        {nullptr, FILETYPE_NATIVE},
    };
    // Matching ignores letter case; a suffix not in the table, the empty string and null all give
    // the native type.
    for (const Case& c : cases)
        EXPECT_EQ(c.type, IE_Exp::fileTypeForSuffix(c.suffix)) << (c.suffix ? c.suffix : "(null)");
}

TEST(ExpRegistry, ConstructsTheRtfExporterByTypeOrName)
{
    PD_Document doc;
    // The exporter is chosen by suffix in either case, or by type when the name has no known
    // suffix.
    for (auto [name, type] : {std::pair<const char*, _IEFileType>{"out.rtf", FILETYPE_NONE},
                              {"out.RTF", FILETYPE_NONE},
                              {"anything", FILETYPE_RTF}})
    {
        IE_Exp* pie = nullptr;
        _IEFileType used = FILETYPE_NONE;
        EXPECT_EQ(STATUS_OK, IE_Exp::constructExporter(&doc, name, type, &pie, &used)) << name;
        EXPECT_EQ(FILETYPE_RTF, used) << name;
        // The concrete class is checked, not only the reported type.
        EXPECT_NE(nullptr, dynamic_cast<IE_Exp_RTF*>(pie)) << name;
        // The caller owns the exporter it gets back.
        delete pie;
    }
}

// The native rows by type and suffix, and the native exporter for every type
// that no row writes.
TEST(ExpRegistry, NativeRowsAndTheFallback)
{
    PD_Document doc;
    struct Case
    {
        const char* name;
        _IEFileType requested;
        _IEFileType reported;
        bool gzip;
    } cases[] = {
        {"report.sqx", FILETYPE_NONE, FILETYPE_NATIVE, false},
        {"report.SQX", FILETYPE_NONE, FILETYPE_NATIVE, false},
        {"report.zsqx", FILETYPE_NONE, FILETYPE_NATIVE_GZIP, true},
        {"report.rtf", FILETYPE_NATIVE_GZIP, FILETYPE_NATIVE_GZIP, true},
        {"report.rtf", FILETYPE_NATIVE, FILETYPE_NATIVE, false},
        {"report", FILETYPE_NONE, FILETYPE_NATIVE, false},
        {"dir.x/report", FILETYPE_NONE, FILETYPE_NATIVE, false},
        {"report.rtf", FILETYPE_MSWORD_97, FILETYPE_NATIVE, false}, // Word is only read
        {"report.rtf", static_cast<_IEFileType>(10), FILETYPE_NATIVE, false}, // beyond the last
    };
    for (const Case& c : cases)
    {
        IE_Exp* pie = nullptr;
        _IEFileType used = FILETYPE_NONE;
        // The requested type wins over the suffix: report.rtf asked for as gzipped native gets the
        // gzip exporter.
        EXPECT_EQ(STATUS_OK, IE_Exp::constructExporter(&doc, c.name, c.requested, &pie, &used))
            << c.name;
        // Types that no row writes, such as Word and the value 10, still succeed and report the
        // native type.
        EXPECT_EQ(c.reported, used) << c.name;
        // The gzip exporter also passes this cast, so it is a kind of IE_Exp_Scrivox_1.
        EXPECT_NE(nullptr, dynamic_cast<IE_Exp_Scrivox_1*>(pie)) << c.name;
        EXPECT_EQ(c.gzip, dynamic_cast<IE_Exp_GZipScrivox*>(pie) != nullptr) << c.name;
        delete pie;
    }
}

TEST(ExpRegistry, DialogLabels)
{
    struct Row
    {
        const char* desc;
        const char* pattern;
        _IEFileType type;
    } rows[] = {
        {"Scrivox (.sqx)", "*.sqx", FILETYPE_NATIVE},
        {"GZipped Scrivox (.zsqx)", "*.zsqx", FILETYPE_NATIVE_GZIP},
        {"Rich Text Format (.rtf)", "*.rtf", FILETYPE_RTF},
        {"Text (.txt)", "*.txt", FILETYPE_TEXT},
        {"UTF8 (.utf8)", "*.utf8", FILETYPE_UTF8},
        {"HTML (.html)", "*.html", FILETYPE_HTML},
        {"LaTeX (.latex)", "*.latex", FILETYPE_LATEX},
        {"Palm Document (.pdb)", "*.pdb", FILETYPE_PALMDOC},
    };
    // There are eight rows, enumerated in this order.
    ASSERT_EQ(8u, IE_Exp::getExporterCount());
    for (unsigned int k = 0; k < 8; k++)
    {
        const char* desc = nullptr;
        const char* pattern = nullptr;
        _IEFileType type = FILETYPE_NONE;
        ASSERT_TRUE(IE_Exp::enumerateDlgLabels(k, &desc, &pattern, &type));
        EXPECT_STREQ(rows[k].desc, desc);
        EXPECT_STREQ(rows[k].pattern, pattern);
        EXPECT_EQ(rows[k].type, type);
    }
    const char* desc = "untouched";
    const char* pattern = "untouched";
    _IEFileType type = FILETYPE_LATEX;
    // Index 8 is past the end: the call returns false and the outputs keep their values.
    EXPECT_FALSE(IE_Exp::enumerateDlgLabels(8, &desc, &pattern, &type));
    EXPECT_STREQ("untouched", desc);
    EXPECT_STREQ("untouched", pattern);
    EXPECT_EQ(FILETYPE_LATEX, type);
}

// A minimal exporter: writes its lines through the base, and can be made to
// accept only a limited number of bytes, as a full disk would.
class LinesExporter : public IE_Exp
{
public:
    // The default limit ~0u is the largest unsigned value, so no output in these tests reaches it.
    LinesExporter(unsigned int limit = ~0u) : IE_Exp(nullptr), m_limit(limit) {}
    using IE_Exp::write;
    // Bytes passed on to the base so far; never more than the limit.
    unsigned int m_bytesOffered = 0;
    // Counts _writeBytes calls made after a short write; the tests expect none.
    unsigned int m_callsAfterFailure = 0;
    bool m_failed = false;

protected:
    StatusCode _writeDocument() override
    {
        for (int k = 0; k < 10; k++)
            write("line\n");
        write("end", 3);
        // The result is taken from the base's m_error.
        return m_error ? STATUS_OUTPUT_FAILED : STATUS_OK;
    }
    // Sees the bytes before line-end translation: with limit 12 the file gets
    // "line\r\nline\r\nli", so the 12 bytes counted hold bare line feeds.
    unsigned int _writeBytes(const unsigned char* p, unsigned int n) override
    {
        if (m_failed)
            m_callsAfterFailure++;
        // room cannot wrap below zero, because take never exceeds it and so m_bytesOffered never
        // passes m_limit.
        unsigned int room = m_limit - m_bytesOffered;
        unsigned int take = n < room ? n : room;
        m_bytesOffered += take;
        // Only take bytes go to the base, so any clamp makes done smaller than n and marks the
        // failure.
        unsigned int done = IE_Exp::_writeBytes(p, take);
        if (done != n)
            m_failed = true;
        return done;
    }

private:
    unsigned int m_limit;
};

TEST(ExpRegistry, EveryRowAnswersForItsOwnSuffixAndType)
{
    expectEveryRowAnswersForItsOwnSuffixAndType(IE_Exp::getExporterCount(),
                                                IE_Exp::enumerateDlgLabels,
                                                IE_Exp::fileTypeForSuffix,
                                                IE_Exp::constructExporter);
}

TEST(ExpBase, LineFeedsReachTheFileAsCrLf)
{
    std::string path = tempPath("lines.txt");
    LinesExporter ie;
    ASSERT_EQ(STATUS_OK, ie.writeFile(path.c_str()));
    std::string expected;
    for (int k = 0; k < 10; k++)
        expected += "line\r\n";
    expected += "end";
    // Each line feed reaches the file as CR LF; "end" has none.
    EXPECT_EQ(expected, readBinary(path));
    remove(path.c_str());
}

TEST(ExpBase, AShortWriteTruncatesTheFileAndStopsAllOutput)
{
    std::string path = tempPath("short.txt");
    LinesExporter ie(12); // "line\nline\nli"
    // The 12 bytes are two lines of 5 each, plus "li" from the third line.
    EXPECT_EQ(STATUS_OUTPUT_FAILED, ie.writeFile(path.c_str()));
    EXPECT_EQ("line\r\nline\r\nli", readBinary(path)); // the partial file stays
    // After the short write, the base makes no further calls.
    EXPECT_EQ(0u, ie.m_callsAfterFailure);
    remove(path.c_str());
}

TEST(ExpBase, AFileThatCannotBeOpenedOrFlushedFails)
{
    LinesExporter missingDir;
    EXPECT_EQ(STATUS_OUTPUT_FAILED, missingDir.writeFile("/nonexistent-dir/x.txt"));
    EXPECT_EQ(0u, missingDir.m_bytesOffered); // _writeDocument never ran

    // Every byte is accepted into the stream's buffer; the failure comes when
    // the file is flushed and closed.
    std::ifstream probe("/dev/full");
    if (!probe)
        LEKVANO_MISSING("no /dev/full");
    LinesExporter full;
    EXPECT_EQ(STATUS_OUTPUT_FAILED, full.writeFile("/dev/full"));
}

// The whole of what a descriptor's file holds, read through the descriptor.
std::string readAll(int fd)
{
    std::string bytes;
    char buf[4096];
    // pread reads at a given offset and leaves the descriptor's own offset unchanged.
    for (off_t at = 0;; )
    {
        const ssize_t n = pread(fd, buf, sizeof(buf), at);
        // Stops at end of file or on an error.
        if (n <= 0)
            return bytes;
        bytes.append(buf, static_cast<size_t>(n));
        at += n;
    }
}

TEST(ExpBase, WritesIntoADescriptorAtItsOffsetAndLeavesItOpen)
{
    TempDir dir("exp-fd");
    const std::string path = dir.path("out.txt");
    // O_EXCL makes sure the file is new.
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    // The descriptor's offset is now 4, where the export must start.
    ASSERT_EQ(4, ::write(fd, "old:", 4));
    // Another file put in the name's place is never opened.
    ASSERT_EQ(0, rename(path.c_str(), dir.path("moved.txt").c_str()));
    dir.write("out.txt", "someone else's");

    LinesExporter ie;
    ASSERT_EQ(STATUS_OK, ie.writeToDescriptor(fd));
    // This byte lands right after "end", which shows that the descriptor is still open and its
    // offset followed the export.
    ASSERT_EQ(1, ::write(fd, "!", 1)); // still open, after what was written
    std::string expected = "old:";
    for (int k = 0; k < 10; k++)
        expected += "line\r\n";
    expected += "end!";
    EXPECT_EQ(expected, readAll(fd));
    // The file now at the name is untouched.
    EXPECT_EQ("someone else's", readBinary(path));
    close(fd);

    // A later export by name goes to that name.
    LinesExporter byName;
    ASSERT_EQ(STATUS_OK, byName.writeFile(path.c_str()));
    // The same text without "old:" and "!": substr(4, size - 5).
    EXPECT_EQ(expected.substr(4, expected.size() - 5), readBinary(path));

    int ends[2];
    // A pipe has no offset to seek; the export still succeeds through it.
    ASSERT_EQ(0, pipe(ends));
    LinesExporter intoPipe;
    EXPECT_EQ(STATUS_OK, intoPipe.writeToDescriptor(ends[1]));
    close(ends[1]);
    std::string piped;
    char buf[256];
    for (ssize_t n; (n = read(ends[0], buf, sizeof(buf))) > 0;)
        piped.append(buf, static_cast<size_t>(n));
    close(ends[0]);
    EXPECT_EQ(expected.substr(4, expected.size() - 5), piped);
}

TEST(ExpBase, ADescriptorThatCannotBeWrittenFailsBeforeTheDocument)
{
    TempFile file("exp-fd-ro");
    const int readOnly = open(file.path().c_str(), O_RDONLY);
    const int closed = open(file.path().c_str(), O_WRONLY);
    ASSERT_GE(readOnly, 0);
    ASSERT_GE(closed, 0);
    close(closed);
    // -1, a closed descriptor and a read-only one each fail before any byte is offered.
    for (int fd : {-1, closed, readOnly})
    {
        LinesExporter ie;
        EXPECT_EQ(STATUS_OUTPUT_FAILED, ie.writeToDescriptor(fd)) << fd;
        EXPECT_EQ(0u, ie.m_bytesOffered) << fd; // _writeDocument never ran
    }
    close(readOnly);
    // Nothing reached the file through the read-only descriptor.
    EXPECT_EQ("", readBinary(file.path()));

    const int full = open("/dev/full", O_WRONLY);
    if (full < 0)
        LEKVANO_MISSING("no /dev/full");
    LinesExporter ie;
    // /dev/full accepts the open but fails the write.
    EXPECT_EQ(STATUS_OUTPUT_FAILED, ie.writeToDescriptor(full));
    close(full);
}

TEST(ExpBase, CopyToBufferAppendsWithoutLineEndTranslation)
{
    // Starts with "old:" to show that the export appends rather than replaces.
    UT_ByteBuf buf(0);
    buf.append(reinterpret_cast<const unsigned char*>("old:"), 4);
    LinesExporter ie;
    // A range with no document; LinesExporter writes its lines regardless.
    PD_DocumentRange range = {nullptr, 0, 0};
    ASSERT_EQ(STATUS_OK, ie.copyToBuffer(&range, &buf));
    std::string got(reinterpret_cast<const char*>(buf.getPointer(0)), buf.getLength());
    std::string expected = "old:";
    for (int k = 0; k < 10; k++)
        expected += "line\n";
    expected += "end";
    // Line feeds stay bare in the buffer, unlike in a file.
    EXPECT_EQ(expected, got);
}

} // namespace
