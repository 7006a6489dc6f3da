// The whole conversion: the lekvano program run on copies of the Word
// fixtures, and the same road run in this process with a fixed clock.
//
// Golden files live in tests/fixtures/golden/<fixture>.rtf. Pictures carry a
// time tag, so the golden comparison runs the road (read, save into the
// temporary file, post-process) in this process with the exporter's clock
// fixed; the program's own output is compared with the golden file for the
// fixtures without pictures and checked for its properties for all.
// LEKVANO_UPDATE_GOLDEN=1 rewrites the golden files instead of comparing.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "convert.h"
#include "ie_exp_RTF.h"
#include "pd_Document.h"
#include "ut_codepage.h"

#include "../common/command_run.h"
#include "../common/file_bytes.h"
#include "../common/list_dir.h"
#include "../common/require.h"
#include "../common/rtf_clock.h"
#include "../common/temp_dir.h"

namespace {

// Fixture root comes from a compile-time macro; every fixture and golden path below is built as
// kFixtures + "/" + relative name.
const std::string kFixtures = LEKVANO_FIXTURES;
// Exact standard output of a successful run, leading and trailing newlines included, compared byte
// for byte.
const std::string kAllRight = "\nProbably everything is All Right!\n";
const std::string kUsage =
    "Lekvano - M$ Word to RTF converter, ver 1.2\n\nUsage: lekvano.exe infile.doc [outfile.rtf]\n";

// hasPicture decides how the program's own output is checked: without pictures it must equal the
// golden file, with pictures it must contain a PNG picture group.
struct Fixture
{
    const char* path;   // under tests/fixtures
    const char* golden; // under tests/fixtures/golden
    bool hasPicture;
};

const Fixture kFixtureList[] = {
    {"sample/letter_uk.doc", "letter_uk.rtf", false},
    {"cyrillic.doc", "cyrillic.rtf", false},
    {"formatting.doc", "formatting.rtf", false},
    {"reading.doc", "reading.rtf", false},
    {"picture_png.doc", "picture_png.rtf", true},
    {"picture_bmp.doc", "picture_bmp.rtf", true},
    {"picture_scaled.doc", "picture_scaled.rtf", true},
    {"picture_shape.doc", "picture_shape.rtf", true},
};

// Single-quotes a word for the shell; each embedded quote becomes '\'' (close, escaped quote,
// reopen), so it's turns into 'it'\''s'.
std::string quote(const std::string& s)
{
    std::string q = "'";
    for (char c : s)
        q += (c == '\'') ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

struct RunResult
{
    int exitCode;
    std::string out;
};

// Changes into cwd first so relative arguments and the program's derived output and temporary
// names land in the test directory; standard error is discarded and standard input is empty, so
// only standard output is compared.
RunResult runLekvano(const std::vector<std::string>& args, const std::string& cwd)
{
    std::string cmd = "cd " + quote(cwd) + " && " + quote(LEKVANO_BINARY);
    for (const std::string& a : args)
        cmd += " " + quote(a);
    const CommandRun run = runCommand(cmd + " 2>/dev/null </dev/null");
    return {run.status, run.output};
}

// Constant clock value for the exporter, so picture time tags are identical on every run; the
// golden files depend on it and must be regenerated if it changes.
time_t fixedTime()
{
    return 1234567890;
}

// Every test works in a fresh directory of its own.
class EndToEnd : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_temp.ok()); }

    // Returns the path m_temp.write gives back; a missing fixture is only an EXPECT failure, so
    // the test continues with an empty file.
    std::string copyFixture(const std::string& fixture, const std::string& as)
    {
        std::string bytes = readBinary(kFixtures + "/" + fixture);
        EXPECT_FALSE(bytes.empty()) << fixture;
        return m_temp.write(as, bytes);
    }

    std::vector<std::string> listDir() const { return ::listDir(m_dir); }

    // Must stay declared before m_dir, which is initialised from it.
    TempDir m_temp{"lekvano-e2e"};
    const std::string m_dir = m_temp.dir();
};

// Properties every converted file has, whatever it holds.
void expectConvertedRtf(const std::string& rtf, const std::string& what)
{
    // ASSERT leaves only this helper, so the checks below never touch an empty string such as
    // rtf.back().
    ASSERT_FALSE(rtf.empty()) << what;
    // The header must sit at offset 0 and end in CR LF, not merely appear somewhere.
    EXPECT_EQ(0u, rtf.find("{\\rtf1\\ansi\\ansicpg1251\\deff0\r\n")) << what;
    EXPECT_EQ(std::string::npos, rtf.find("\\fcharset0")) << what;
    EXPECT_EQ('}', rtf.back()) << what;

    // Every line feed must be preceded by a carriage return, and more than three line feeds are
    // required, so output with only bare LF or no line breaks fails.
    size_t lineFeeds = 0;
    for (size_t k = 0; k < rtf.size(); k++)
    {
        if (rtf[k] != '\n')
            continue;
        lineFeeds++;
        EXPECT_TRUE(k > 0 && rtf[k - 1] == '\r') << what << ": bare line feed at " << k;
    }
    EXPECT_GT(lineFeeds, 3u) << what;

    // No Unicode escape of a character the code page holds.
    std::regex uEscape(R"(\\u(\d+))");
    for (auto it = std::sregex_iterator(rtf.begin(), rtf.end(), uEscape);
         it != std::sregex_iterator(); ++it)
    {
        long n = std::stol((*it)[1].str());
        EXPECT_LT(UT_unicodeToWindows1251(static_cast<uint32_t>(n)), 0) << what << ": " << it->str();
    }
    // No raw control byte but the line ends, and no 8-bit byte: RTF is 7-bit.
    for (char c : rtf)
    {
        const auto b = static_cast<unsigned char>(c);
        // Allowed bytes are printable ASCII 0x20..0x7f plus CR and LF; a tab or any byte 0x80 and
        // above fails.
        EXPECT_TRUE((b >= 0x20 && b < 0x80) || c == '\r' || c == '\n')
            << what << ": byte " << static_cast<int>(b);
    }
}

// Builds an RTF hex escape with two lower-case digits, e.g. 0xc0 gives \'c0; eight bytes hold the
// four characters and the terminator for any code up to 0xff.
std::string hexEscape(int code)
{
    char buf[8];
    snprintf(buf, sizeof(buf), "\\'%02x", code);
    return buf;
}

// ---------------------------------------------------------------------------

TEST_F(EndToEnd, GoldenOutputWithFixedClock)
{
    // Any value, even an empty one, turns updating on, since only presence is tested.
    const bool update = getenv("LEKVANO_UPDATE_GOLDEN") != nullptr;
    // Kept in scope for the whole loop so every export in it runs with fixedTime.
    const FixedRtfClock clock(fixedTime);
    for (const Fixture& f : kFixtureList)
    {
        std::string in = copyFixture(f.path, "in.doc");
        std::string tmp = m_dir + "/in.tmp";
        std::string out = m_dir + "/in.rtf";
        {
            // The document lives in its own block, so it is destroyed before convert reads the
            // temporary file.
            PD_Document doc;
            ASSERT_EQ(STATUS_OK, doc.readFromFile(in.c_str(), FILETYPE_MSWORD_97)) << f.path;
            ASSERT_EQ(STATUS_OK, doc.saveAs(tmp.c_str(), FILETYPE_RTF)) << f.path;
        }
        // convert takes mutable char pointers, hence data() rather than c_str(); 0 is its success
        // result.
        ASSERT_EQ(0, convert(tmp.data(), out.data())) << f.path;
        // Removing the temporary file keeps in.tmp from carrying over to the next fixture.
        remove(tmp.c_str());

        std::string got = readBinary(out);
        std::string goldenPath = kFixtures + "/golden/" + f.golden;
        if (update)
            writeBinary(goldenPath, got);
        // In update mode this compares against the file just written, so it passes and only
        // rewrites the goldens.
        EXPECT_EQ(readBinary(goldenPath), got) << f.path << " differs from " << goldenPath;
        expectConvertedRtf(got, f.path);
        remove(out.c_str());
    }
}

TEST_F(EndToEnd, ProgramConvertsEveryFixture)
{
    for (const Fixture& f : kFixtureList)
    {
        // Each fixture overwrites the same letter.doc, and the program derives letter.rtf and
        // letter.tmp from that name.
        copyFixture(f.path, "letter.doc");
        RunResult r = runLekvano({"letter.doc"}, m_dir);
        EXPECT_EQ(0, r.exitCode) << f.path;
        EXPECT_EQ(kAllRight, r.out) << f.path;

        std::string rtf = readBinary(m_dir + "/letter.rtf");
        expectConvertedRtf(rtf, f.path);
        if (!f.hasPicture)
            EXPECT_EQ(readBinary(kFixtures + "/golden/" + f.golden), rtf) << f.path;
        else
            EXPECT_NE(std::string::npos, rtf.find("{\\*\\shppict{\\pict\\pngblip\\picw")) << f.path;

        EXPECT_FALSE(exists(m_dir + "/letter.tmp")) << f.path;
        // Only the input and the output may remain: the temporary file and any other by-product
        // must be gone.
        EXPECT_EQ((std::vector<std::string>{"letter.doc", "letter.rtf"}), listDir()) << f.path;
        // Removing the output keeps the next fixture's directory listing to its own two files.
        remove((m_dir + "/letter.rtf").c_str());
    }
}

// The program's pictures at the size the Word file shows them (twips).
TEST_F(EndToEnd, PicturesAtTheSizeTheDocumentShows)
{
    const struct
    {
        const char* fixture;
        std::vector<std::string> goals;
    } cases[] = {
        // 3 x 2 cm and 1 x 2 cm inline, 3 x 2 cm anchored.
        {"picture_scaled.doc", {"1701x1134", "567x1134", "1700x1133"}},
        // Named and styled: LibreOffice's SHAPE field.
        {"picture_shape.doc", {"1700x1133"}},
    };
    // Only pictures of 24 by 16 pixels are matched; their goal sizes are collected in document
    // order as "WxH".
    const std::regex goal(R"(\\picw24\\pich16\\picwgoal(\d+)\\pichgoal(\d+))");
    for (const auto& c : cases)
    {
        copyFixture(c.fixture, "pictures.doc");
        ASSERT_EQ(0, runLekvano({"pictures.doc"}, m_dir).exitCode) << c.fixture;
        const std::string rtf = readBinary(m_dir + "/pictures.rtf");
        std::vector<std::string> goals;
        // Order matters: the expected list follows the pictures' order in the file.
        for (auto it = std::sregex_iterator(rtf.begin(), rtf.end(), goal); it != std::sregex_iterator(); ++it)
            goals.push_back((*it)[1].str() + "x" + (*it)[2].str());
        EXPECT_EQ(c.goals, goals) << c.fixture;
    }
}

TEST_F(EndToEnd, CyrillicBecomesWindows1251Escapes)
{
    copyFixture("cyrillic.doc", "cyr.doc");
    RunResult r = runLekvano({"cyr.doc", "out.rtf"}, m_dir);
    ASSERT_EQ(0, r.exitCode) << r.out;
    std::string rtf = readBinary(m_dir + "/out.rtf");
    expectConvertedRtf(rtf, "cyrillic.doc");

    // А..я, then Є є І і Ї ї Ё ё Ґ ґ.
    for (int code = 0xc0; code <= 0xff; code++)
        EXPECT_NE(std::string::npos, rtf.find(hexEscape(code))) << hexEscape(code);
    // The ten Ukrainian and Belarusian letters outside the А..я block, each at its own
    // Windows-1251 position.
    for (int code : {0xaa, 0xba, 0xb2, 0xb3, 0xaf, 0xbf, 0xa8, 0xb8, 0xa5, 0xb4})
        EXPECT_NE(std::string::npos, rtf.find(hexEscape(code))) << hexEscape(code);
    // Dashes become hyphen-minus, quotation marks and guillemets the double quote.
    EXPECT_NE(std::string::npos, rtf.find("\\'2d"));
    EXPECT_NE(std::string::npos, rtf.find("\\'22"));
    // Windows-1251 has guillemets at 0xab and 0xbb; neither byte may appear, since they must have
    // become \'22.
    EXPECT_EQ(std::string::npos, rtf.find("\\'ab"));
    EXPECT_EQ(std::string::npos, rtf.find("\\'bb"));
    // The literal braces and backslash of the text stay escaped.
    EXPECT_NE(std::string::npos, rtf.find("\\\\par \\{\\\\b x\\}")) << rtf;
    EXPECT_FALSE(exists(m_dir + "/cyr.tmp"));
}

TEST_F(EndToEnd, OutputPathAndTemporaryNextToTheInput)
{
    copyFixture("sample/letter_uk.doc", "in.doc");
    // A subdirectory for the output; the listing below shows nothing else, in.tmp included, is
    // left next to the input.
    ASSERT_EQ(0, mkdir((m_dir + "/y").c_str(), 0700));
    RunResult r = runLekvano({"in.doc", "y/out.rtf"}, m_dir);
    EXPECT_EQ(0, r.exitCode);
    EXPECT_EQ(readBinary(kFixtures + "/golden/letter_uk.rtf"), readBinary(m_dir + "/y/out.rtf"));
    EXPECT_EQ((std::vector<std::string>{"in.doc", "y"}), listDir());
}

TEST_F(EndToEnd, UsageForWrongArgumentCounts)
{
    copyFixture("cyrillic.doc", "a.doc");
    // No arguments and three arguments both give the usage text with status 255 and create no
    // file.
    for (const auto& args : {std::vector<std::string>{},
                             std::vector<std::string>{"a.doc", "b.rtf", "c.rtf"}})
    {
        RunResult r = runLekvano(args, m_dir);
        EXPECT_EQ(255, r.exitCode);
        EXPECT_EQ(kUsage, r.out);
        EXPECT_EQ(std::vector<std::string>{"a.doc"}, listDir());
    }
}

TEST_F(EndToEnd, MissingOrUnreadableInput)
{
    // A missing input creates nothing, so the directory stays empty.
    RunResult missing = runLekvano({"absent.doc"}, m_dir);
    EXPECT_EQ(255, missing.exitCode);
    EXPECT_EQ("read *.DOC file error\n", missing.out);
    EXPECT_TRUE(listDir().empty());

    // Plain text under a .doc name is refused with the same message as a missing file, and only
    // the input remains.
    writeBinary(m_dir + "/notword.doc", "This is plain text, not a Word document.\n");
    RunResult bad = runLekvano({"notword.doc"}, m_dir);
    EXPECT_EQ(255, bad.exitCode);
    EXPECT_EQ("read *.DOC file error\n", bad.out);
    EXPECT_EQ(std::vector<std::string>{"notword.doc"}, listDir());
}

TEST_F(EndToEnd, OutputCannotBeCreated)
{
    copyFixture("cyrillic.doc", "o.doc");
    std::string out = m_dir + "/no-such-dir/o.rtf";
    RunResult r = runLekvano({"o.doc", out}, m_dir);
    EXPECT_EQ(253, r.exitCode);
    // The message starts with a newline and ends with a space and no newline, compared exactly.
    EXPECT_EQ("\n002: Can not create " + out + " ", r.out);
    EXPECT_EQ(std::vector<std::string>{"o.doc"}, listDir()); // temporary file gone
}

TEST_F(EndToEnd, OutputCannotBeWritten)
{
    // Writes to /dev/full fail for lack of space, which forces the write error path; without the
    // device the test is reported through LEKVANO_MISSING.
    std::ifstream probe("/dev/full");
    if (!probe)
        LEKVANO_MISSING("no /dev/full");
    copyFixture("cyrillic.doc", "f.doc");
    RunResult r = runLekvano({"f.doc", "/dev/full"}, m_dir);
    EXPECT_EQ(253, r.exitCode);
    EXPECT_EQ(std::string::npos, r.out.find("All Right")) << r.out;
    EXPECT_EQ(std::vector<std::string>{"f.doc"}, listDir());
}

TEST_F(EndToEnd, TemporaryPathThatWouldOverwriteIsRefusedBeforeReading)
{
    // The input is named so that the temporary name derived from it (base plus .tmp) is the input
    // itself.
    std::string in = copyFixture("cyrillic.doc", "same.tmp");
    std::string before = readBinary(in);
    RunResult r = runLekvano({"same.tmp"}, m_dir);
    EXPECT_EQ(255, r.exitCode);
    EXPECT_NE(std::string::npos, r.out.find("\n004: Temporary file same.tmp would overwrite same.tmp"))
        << r.out;
    // No read message shows the refusal happens before the input is read, and the input bytes stay
    // unchanged.
    EXPECT_EQ(std::string::npos, r.out.find("read *.DOC")) << r.out;
    EXPECT_EQ(before, readBinary(in));
    EXPECT_EQ(std::vector<std::string>{"same.tmp"}, listDir());

    copyFixture("cyrillic.doc", "a.doc");
    // The output name a.tmp equals the derived temporary name; the run is refused and creates no
    // a.tmp.
    RunResult r2 = runLekvano({"a.doc", "a.tmp"}, m_dir);
    EXPECT_EQ(255, r2.exitCode);
    EXPECT_FALSE(exists(m_dir + "/a.tmp"));
}

} // namespace
