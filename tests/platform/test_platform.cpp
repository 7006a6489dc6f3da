/*
 * Tests the platform layer's file and path helpers: text-mode streams from plat_fopen, which store
 * each line feed as CR LF and give CR LF back as a line feed, binary mode, failed opens, flushes
 * and closes, plat_deleteFile, and the splitting and joining of paths. Write tests check the
 * stored bytes with readBinary, and read tests go back through readText. LongLinesAreScannedOnce
 * compares plat_textBytesScanned before and after each write to bound how many bytes the
 * translation looks at. Each test works in its own TempFile.
 */
#include "plat_file.h"
#include "plat_path.h"
#include "plat_textmode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

#include "../common/file_bytes.h"
#include "../common/temp_dir.h"

namespace
{


// Reads a whole file through plat_fopen in text mode, asking fread for chunk bytes at a time, so a
// test picks where requests end. A file that cannot be opened fails the test and gives "".
std::string readText(const std::string& path, size_t chunk)
{
    FILE* fp = plat_fopen(path.c_str(), "r");
    EXPECT_NE(fp, nullptr);
    if (!fp)
        return "";
    std::string got;
    std::string buf(chunk, '\0');
    size_t n;
    // The loop ends when fread returns 0, at end of file or on error. Only the n bytes just read
    // are appended, because the last request may come back short.
    while ((n = std::fread(&buf[0], 1, chunk, fp)) > 0)
        got.append(buf, 0, n);
    std::fclose(fp);
    return got;
}

} // namespace

TEST(TextMode, WriteStoresCrLf)
{
    TempFile f("lekvano-plat");
    FILE* fp = plat_fopen(f.path().c_str(), "w");
    ASSERT_NE(fp, nullptr);
    std::fputs("{\\rtf1\n", fp);
    std::fputc('\n', fp);
    std::fprintf(fp, "a\rb%d\n", 7);
    EXPECT_EQ(std::fclose(fp), 0);
    // Each line feed gains a CR: the one in "{\\rtf1\n", the one put alone with fputc, and the one
    // ending the fprintf text. The lone CR in "a\rb7" is stored as it is.
    EXPECT_EQ(readBinary(f.path()), "{\\rtf1\r\n\r\na\rb7\r\n");
}

TEST(TextMode, AppendAddsAfterExistingBytes)
{
    TempFile f("lekvano-plat");
    writeBinary(f.path(), "x\n");
    FILE* fp = plat_fopen(f.path().c_str(), "a");
    ASSERT_NE(fp, nullptr);
    std::fputs("y\n", fp);
    EXPECT_EQ(std::fclose(fp), 0);
    // The "x\n" written in binary before the stream was opened stays as it is; only the appended
    // line's feed becomes CR LF.
    EXPECT_EQ(readBinary(f.path()), "x\ny\r\n");
}

TEST(TextMode, LongWriteIsTranslatedWhole)
{
    TempFile f("lekvano-plat");
    std::string text;
    for (int i = 0; i < 5000; ++i)
        text += "line\n";
    FILE* fp = plat_fopen(f.path().c_str(), "w");
    ASSERT_NE(fp, nullptr);
    EXPECT_EQ(std::fwrite(text.data(), 1, text.size(), fp), text.size());
    EXPECT_EQ(std::fclose(fp), 0);
    std::string expected;
    for (int i = 0; i < 5000; ++i)
        expected += "line\r\n";
    EXPECT_EQ(readBinary(f.path()), expected);
    // Reading back in 4096-byte requests gives the original text, so every CR LF pair, including
    // any split by a request's end, turns back into one line feed.
    EXPECT_EQ(readText(f.path(), 4096), text);
}

// Line feeds at and around the translation block's edges, long lines and
// empty ones.
TEST(TextMode, LinesAroundTheBlockSize)
{
    std::string text, expected;
    // Lengths on either side of 8192 and 131072 put line feeds just before, on and after those
    // sizes; the zeros add empty lines.
    for (size_t length : {8189u, 8190u, 8191u, 8192u, 0u, 1u, 20000u, 0u, 4095u, 131069u,
                          131070u, 131071u, 131072u, 65536u})
    {
        text += std::string(length, 'x') + "\n";
        expected += std::string(length, 'x') + "\r\n";
    }
    // A stretch of empty lines doubles in the translation.
    text += std::string(150000, '\n');
    for (int i = 0; i < 150000; ++i)
        expected += "\r\n";
    text += "end";
    expected += "end";
    TempFile f("lekvano-plat");
    FILE* fp = plat_fopen(f.path().c_str(), "w");
    ASSERT_NE(fp, nullptr);
    ASSERT_EQ(setvbuf(fp, nullptr, _IOFBF, 1 << 16), 0);  // large pieces reach the layer whole
    EXPECT_EQ(std::fwrite(text.data(), 1, text.size(), fp), text.size());
    EXPECT_EQ(std::fclose(fp), 0);
    EXPECT_EQ(readBinary(f.path()), expected);
}

// However long the lines, a write looks at each byte once or so: a line
// longer than the translation buffer is not searched again, to its end,
// for every buffer it fills.
TEST(TextMode, LongLinesAreScannedOnce)
{
    // 4 MiB, many times any buffer a write is translated through.
    const size_t size = 4u << 20;
    const struct
    {
        const char* name;
        std::string text;
    } cases[] = {
        {"one line", std::string(size, 'x')},
        {"one line ended", std::string(size, 'x') + "\n"},
        {"two long lines", std::string(size / 2, 'x') + "\n" + std::string(size / 2, 'y') + "\n"},
        {"short lines", [] {
             std::string t;
             while (t.size() < (1u << 20))
                 t += "a short line\n";
             return t;
         }()},
    };
    for (const auto& c : cases)
    {
        TempFile f("lekvano-plat");
        FILE* fp = plat_fopen(f.path().c_str(), "w");
        ASSERT_NE(fp, nullptr);
        const uint64_t before = plat_textBytesScanned();
        EXPECT_EQ(std::fwrite(c.text.data(), 1, c.text.size(), fp), c.text.size()) << c.name;
        EXPECT_EQ(std::fclose(fp), 0) << c.name;
        // The 16 bytes of slack let a few bytes be looked at again at buffer edges; a line
        // searched anew for every buffer would count several times its size and fail here.
        EXPECT_LE(plat_textBytesScanned() - before, c.text.size() + 16) << c.name;
        std::string expected;
        // The expected bytes replace each line feed with CR LF. lf is clamped to the text's size
        // when no line feed is left, so a last unended stretch is copied with no CR.
        for (size_t at = 0, lf; at < c.text.size(); at = lf + 1)
        {
            lf = std::min(c.text.find('\n', at), c.text.size());
            expected.append(c.text, at, lf - at);
            if (lf < c.text.size())
                expected += "\r\n";
        }
        EXPECT_TRUE(readBinary(f.path()) == expected) << c.name;   // not printed: megabytes
    }
}

TEST(TextMode, ReadGivesLineFeeds)
{
    struct Case
    {
        std::string raw, text;
    } cases[] = {
        {"a\r\nb\r\n", "a\nb\n"},
        {"a\nb", "a\nb"},           // bare line feeds pass
        {"a\rb", "a\rb"},           // a lone CR stays
        {"a\r", "a\r"},             // CR at the end of the file
        {"\r\r\n\r", "\r\n\r"},
        {"", ""},
    };
    // "\r\r\n\r" shows both rules at once: the first CR is lone and stays, the CR LF pair becomes
    // one line feed, and the CR at the end of the file stays.
    for (const Case& c : cases)
    {
        TempFile f("lekvano-plat");
        writeBinary(f.path(), c.raw);
        // Reading one byte at a time puts every CR at the end of a request.
        EXPECT_EQ(readText(f.path(), 1), c.text) << c.raw;
        // A 100-byte request takes each of these short files whole, so the pairs are found inside
        // one request.
        EXPECT_EQ(readText(f.path(), 100), c.text) << c.raw;
    }
}

TEST(TextMode, CrLfAcrossReadBlocks)
{
    TempFile f("lekvano-plat");
    std::string raw(4095, 'x');
    raw += "\r\nend";           // the pair straddles the 4096-byte block
    writeBinary(f.path(), raw);
    // The CR is the 4096th byte and the LF the 4097th; a single 8192-byte request must still join
    // them into one line feed.
    EXPECT_EQ(readText(f.path(), 8192), std::string(4095, 'x') + "\nend");
}

TEST(TextMode, FailedFlushAndCloseAreReported)
{
    // /dev/full opens for writing but fails every write, so the buffered "data\n" cannot be
    // stored. fflush must return EOF and set the error flag.
    FILE* fp = plat_fopen("/dev/full", "w");
    ASSERT_NE(fp, nullptr);
    std::fputs("data\n", fp);
    EXPECT_EQ(std::fflush(fp), EOF);
    EXPECT_TRUE(std::ferror(fp));
    std::fclose(fp);

    fp = plat_fopen("/dev/full", "w");
    ASSERT_NE(fp, nullptr);
    std::fputs("data\n", fp);
    // Without a flush first, the failure shows only at close, and fclose must report it.
    EXPECT_EQ(std::fclose(fp), EOF);
}

TEST(TextMode, BinaryModeIsPlain)
{
    TempFile f("lekvano-plat");
    // With "wb" and "rb" the bytes pass unchanged both ways; the read returns all 5 bytes with CR
    // LF intact.
    FILE* fp = plat_fopen(f.path().c_str(), "wb");
    ASSERT_NE(fp, nullptr);
    std::fputs("a\nb\r\n", fp);
    EXPECT_EQ(std::fclose(fp), 0);
    EXPECT_EQ(readBinary(f.path()), "a\nb\r\n");

    fp = plat_fopen(f.path().c_str(), "rb");
    ASSERT_NE(fp, nullptr);
    char buf[16] = {};
    EXPECT_EQ(std::fread(buf, 1, sizeof(buf), fp), 5u);
    EXPECT_EQ(std::string(buf), "a\nb\r\n");
    std::fclose(fp);
}

TEST(TextMode, OpenFailures)
{
    EXPECT_EQ(plat_fopen("/nonexistent/dir/file", "r"), nullptr);
    EXPECT_EQ(plat_fopen("/nonexistent/dir/file", "w"), nullptr);
    // An unknown mode letter gives no stream, as a missing directory does.
    EXPECT_EQ(plat_fopen("/tmp/x", "q"), nullptr);
}

TEST(DeleteFile, RemovesByName)
{
    TempFile f("lekvano-plat");
    EXPECT_EQ(plat_deleteFile(f.path().c_str()), 0);
    EXPECT_NE(access(f.path().c_str(), F_OK), 0);
    // Deleting a name that is gone, or no name at all, gives -1.
    EXPECT_EQ(plat_deleteFile(f.path().c_str()), -1);
    EXPECT_EQ(plat_deleteFile(nullptr), -1);
}

TEST(Path, SplitAndJoin)
{
    struct Case
    {
        const char* path;
        const char *drive, *dir, *name, *ext;
    } cases[] = {
        {"c:\\docs\\letter.doc", "c:", "\\docs\\", "letter", ".doc"},
        {"report", "", "", "report", ""},
        {"a.b.doc", "", "", "a.b", ".doc"},
        {"dir.x/file", "", "dir.x/", "file", ""},
        {"x/in.doc", "", "x/", "in", ".doc"},
        {"/usr/share\\mixed/name.tar.gz", "", "/usr/share\\mixed/", "name.tar", ".gz"},
        {".profile", "", "", ".profile", ""},
        {"dir/.hidden.txt", "", "dir/", ".hidden", ".txt"},
        {"name.", "", "", "name", "."},
        {"D:file.doc", "D:", "", "file", ".doc"},
        {"1:file", "", "", "1:file", ""},     // only a letter names a drive
        {"c:", "c:", "", "", ""},
        {"dir/", "", "dir/", "", ""},
        {"", "", "", "", ""},
    };
    for (const Case& c : cases)
    {
        plat_PathParts p = plat_splitPath(c.path);
        EXPECT_EQ(p.drive, c.drive) << c.path;
        EXPECT_EQ(p.dir, c.dir) << c.path;
        EXPECT_EQ(p.name, c.name) << c.path;
        EXPECT_EQ(p.ext, c.ext) << c.path;
        // Joining the split parts gives back exactly the path that was split, for every case,
        // mixed separators and the empty path included.
        EXPECT_EQ(plat_joinPath(p.drive, p.dir, p.name, p.ext), c.path);
    }
}

TEST(Path, LongPathsStayWhole)
{
    std::string dir = std::string(300, 'd') + "/";
    std::string name(400, 'n');
    // A directory of 300 characters and a name of 400 come back whole, and the extension can be
    // replaced.
    plat_PathParts p = plat_splitPath(dir + name + ".doc");
    EXPECT_EQ(p.dir, dir);
    EXPECT_EQ(p.name, name);
    EXPECT_EQ(plat_joinPath(p.drive, p.dir, p.name, ".tmp"), dir + name + ".tmp");
}

TEST(Path, JoinAddsMissingSeparators)
{
    // Join adds "/" after a directory that lacks a separator and "." before an extension that
    // lacks one; an empty extension adds no dot.
    EXPECT_EQ(plat_joinPath("", "dir", "f", "rtf"), "dir/f.rtf");
    EXPECT_EQ(plat_joinPath("c:", "\\d\\", "f", ".tmp"), "c:\\d\\f.tmp");
    EXPECT_EQ(plat_joinPath("", "", "f", ""), "f");
}
