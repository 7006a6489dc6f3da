#include "convert.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "../common/cp1251_reference.h"
#include "../common/file_bytes.h"
#include "../common/list_dir.h"
#include "../common/require.h"
#include "../common/temp_dir.h"

namespace
{

class ConvertTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_temp.ok()); }

    // Runs convert on input; returns its result and keeps what it printed.
    int run(const std::string& input, std::string& printed)
    {
        writeBinary(m_in, input);
        return runOn(m_in, m_out, printed);
    }
    static int runOn(std::string in, std::string out, std::string& printed)
    {
        ::testing::internal::CaptureStdout();
        int rc = convert(&in[0], &out[0]);
        printed = ::testing::internal::GetCapturedStdout();
        return rc;
    }
    std::string converted(const std::string& input)
    {
        std::string printed;
        EXPECT_EQ(run(input, printed), 0) << input;
        EXPECT_EQ(printed, "");
        return readBinary(m_out);
    }

    TempDir m_temp{"lekvano-conv"};
    const std::string m_dir = m_temp.dir();
    const std::string m_in = m_temp.path("in.tmp");
    const std::string m_out = m_temp.path("out.rtf");
};

struct Case
{
    const char* in;
    const char* out;
};

} // namespace

TEST_F(ConvertTest, RewritesEscapes)
{
    const Case cases[] = {
        // Letters, and the space that ended the last escape goes with it.
        {"\\uc0\\u1055\\uc0\\u1088\\uc0\\u1080 x", "\\uc0\\'cf\\uc0\\'f0\\uc0\\'e8x"},
        {"\\u1040\\u1103", "\\'c0\\'ff"},
        // Ё ё Ґ ґ, Ў, Ђ and signs: every character of the code page.
        {"\\uc0\\u1105 x", "\\uc0\\'b8x"},
        {"\\u1025\\u1168\\u1169\\u1038\\u1026\\u1119", "\\'a8\\'a5\\'b4\\'a1\\'80\\'9f"},
        {"\\u8470 \\u8230 \\u8364 \\u8240 \\u8226 \\u8482 \\u8224 \\u8249 ",
         "\\'b9\\'85\\'88\\'89\\'95\\'99\\'86\\'8b"},
        // Folded on purpose: dashes, quotation marks (also those the code
        // page holds) and guillemets.
        {"\\u8212", "\\'2d"},
        {"\\u8217", "\\'22"},
        {"\\u8208\\u8213\\u8207\\u8214", "\\'2d\\'2d\\u8207\\u8214"},
        {"\\u8216\\u8219\\u8220\\u8223 ", "\\'22\\'22\\'22\\'22"},
        {"\\u171\\u187 \\'ab\\'BB", "\\'22\\'22\\'22\\'22"},
        // Characters the code page lacks keep their escape and its blank.
        {"\\uc0\\u20013\\uc0\\u25991 x", "\\uc0\\u20013\\uc0\\u25991 x"},
        {"\\u937\\par", "\\u937\\par"},
        {"\\u10400", "\\u10400"},
        {"\\u1104 \\u1039", "\\u1104 \\'8f"},
        {"\\u-3913", "\\u-3913"},
        {"\\uc0\\u-1 x", "\\uc0\\u-1 x"},
        // Hexadecimal escapes are characters U+0080 to U+00FF: those the
        // code page holds keep or change their code, the others become
        // Unicode escapes, with a blank before a digit or a blank.
        {"\\'a7\\'A9\\'ad\\'b0\\'b5", "\\'a7\\'a9\\'ad\\'b0\\'b5"},
        {"caf\\'e9, M\\'fcller", "caf\\uc0\\u233, M\\uc0\\u252ller"},
        {"3\\'d74 \\'e9 x\\'e9", "3\\uc0\\u215 4 \\uc0\\u233  x\\uc0\\u233"},
        {"\\'C0\\'ff}", "\\uc0\\u192\\uc0\\u255}"},
        {"\\'80\\'9f\\'98", "\\uc0\\u128\\uc0\\u159\\uc0\\u152"},
        {"\\'22\\'41", "\\'22\\'41"},
        // Keywords that only begin with u pass unchanged.
        {"\\uc0", "\\uc0"},
        {"\\uc0x\\uc00\\u1072 ", "\\uc0x\\uc00\\'e0"},
        {"\\ul", "\\ul"},
        {"\\ulnone", "\\ulnone"},
        {"\\\\u1040", "\\\\u1040"},
        {"", ""},
        // Ukrainian letters.
        {"\\u1028 \\u1108 \\u1031 \\u1111 \\u1030 \\u1110 ", "\\'aa\\'ba\\'af\\'bf\\'b2\\'b3"},
        // Only one following space is consumed; other bytes stay.
        {"\\u1072  b", "\\'e0 b"},
        {"\\u1072}", "\\'e0}"},
        {"\\u1072\r\n", "\\'e0\r\n"},
        {"a\\u1072\\'ab\\u8212 z", "a\\'e0\\'22\\'2dz"},
        // Other control words and symbols pass untouched.
        {"{\\rtf1\\ansi\\deff0 {\\f0\\fnil\\fprq0 Arial;}}\r\n", "{\\rtf1\\ansi\\deff0 {\\f0\\fnil\\fprq0 Arial;}}\r\n"},
        {"\\{\\}\\~\\-", "\\{\\}\\~\\-"},
        {"\x80\xff", "\x80\xff"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(converted(c.in), c.out) << "input: " << c.in;
}

// Every byte of the code page, found through the C library's converter: the
// Unicode escape of its character becomes its hexadecimal escape, unless
// the character is one of the dashes or quotation marks folded on purpose.
TEST_F(ConvertTest, EveryCharacterOfTheCodePage)
{
    const std::map<int, uint32_t> table = cp1251Reference();
    if (table.empty())
        LEKVANO_MISSING("the C library has no CP1251 converter");
    std::string input;
    std::string expected;
    for (const auto& entry : table)
    {
        if (entry.first < 0x80)
            continue;
        const uint32_t code = entry.second;
        char escape[32];
        if (code >= 0x100)
            snprintf(escape, sizeof(escape), "\\uc0\\u%u ", static_cast<unsigned>(code));
        else
            snprintf(escape, sizeof(escape), "\\'%02x", static_cast<unsigned>(code));
        input += escape;
        int written = entry.first;
        if (code >= 0x2010 && code <= 0x2015)
            written = '-';
        else if ((code >= 0x2018 && code <= 0x201f) || code == 0xab || code == 0xbb)
            written = '"';
        snprintf(escape, sizeof(escape), "%s\\'%02x", code >= 0x100 ? "\\uc0" : "", written);
        expected += escape;
    }
    EXPECT_EQ(converted(input), expected);
}

// Every character below U+0500 written as the exporter writes letters: the
// ones the code page lacks keep their escape and its blank.
TEST_F(ConvertTest, EveryLetterEscapeUpToCyrillic)
{
    const std::map<int, uint32_t> table = cp1251Reference();
    if (table.empty())
        LEKVANO_MISSING("the C library has no CP1251 converter");
    std::map<uint32_t, int> byteOf;
    for (auto it = table.rbegin(); it != table.rend(); ++it)
        byteOf[it->second] = it->first;
    std::string input;
    std::string expected;
    for (uint32_t code = 0; code < 0x500; code++)
    {
        char escape[32];
        snprintf(escape, sizeof(escape), "\\uc0\\u%u ", static_cast<unsigned>(code));
        input += escape;
        int written = byteOf.count(code) ? byteOf[code] : -1;
        if (code == 0xab || code == 0xbb)
            written = '"';
        if (written >= 0)
            snprintf(escape, sizeof(escape), "\\uc0\\'%02x", written);
        expected += escape;
    }
    EXPECT_EQ(converted(input), expected);
}

// The exporter's letters and the forms that only nearly are one: more or
// fewer digits, bytes next to the digits, a following blank.
TEST_F(ConvertTest, LetterEscapesAndNearMisses)
{
    const Case cases[] = {
        {"\\uc0\\u1072 \\uc0\\u1103\\uc0\\u1025", "\\uc0\\'e0\\uc0\\'ff\\uc0\\'a8"},
        {"\\uc0\\u1072  x", "\\uc0\\'e0 x"},
        {"\\uc0\\u1072\\uc0\\u1234 \\uc0\\u1072", "\\uc0\\'e0\\uc0\\u1234 \\uc0\\'e0"},
        {"\\uc0\\u10720 \\uc0\\u01072 ", "\\uc0\\u10720 \\uc0\\'e0"},
        {"\\uc0\\u0065\\uc0\\u065 \\uc0\\u0192 ", "\\uc0\\'41\\uc0\\'41\\uc0\\u0192 "},
        {"\\uc0\\u8212 \\uc0\\u8220\\uc0\\u8470 ", "\\uc0\\'2d\\uc0\\'22\\uc0\\'b9"},
        // A byte beside a digit in value ends the number early.
        {"\\uc0\\u10:2\\uc0\\u10/2", "\\uc0\\'0a:2\\uc0\\'0a/2"},
        {"\\uc0\\u1\xfa" "72 \\uc0\\u107\xff", "\\uc0\\'01\xfa" "72 \\uc0\\'6b\xff"},
        {"\\uc0\\u\xff\xff\xff\xff", "\\uc0\\u\xff\xff\xff\xff"},
        {"\\uc0 \\u1072\\uc1\\u1072 ", "\\uc0 \\'e0\\uc1\\'e0"},
        // The input ends right after the escape.
        {"\\uc0\\u1072", "\\uc0\\'e0"},
        {"x\\uc0\\u1072 ", "x\\uc0\\'e0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(converted(c.in), c.out) << "input: " << c.in;
}

// Runs of letters longer than a read or write block, starting at each offset
// near the read block's edge, some with the blank that ends a word.
TEST_F(ConvertTest, LongRunsOfLettersAcrossBlocks)
{
    std::string letters;
    std::string rewritten;
    for (int i = 0; i < 20000; i++)
    {
        const bool blank = i % 7 == 6;
        letters += blank ? "\\uc0\\u1103  " : "\\uc0\\u1072";
        rewritten += blank ? "\\uc0\\'ff " : "\\uc0\\'e0";
    }
    for (size_t lead = 65520; lead < 65540; lead++)
    {
        const std::string in = std::string(lead, 'a') + letters + "\\'ab";
        const std::string out = std::string(lead, 'a') + rewritten + "\\'22";
        EXPECT_EQ(converted(in), out) << lead;
    }
}

// Words of letters with text between them, of every length around the
// lookahead, and control words with text after them.
TEST_F(ConvertTest, TextBetweenLetters)
{
    const Case cases[] = {
        {"\\uc0\\u1072  \\uc0\\u1072, \\uc0\\u1072 ", "\\uc0\\'e0 \\uc0\\'e0, \\uc0\\'e0"},
        {"\\uc0\\u1072 x\\uc0\\u1072x", "\\uc0\\'e0x\\uc0\\'e0x"},
        {"\\uc0\\u1072}{\\f2\\fs28 \\uc0\\u1072", "\\uc0\\'e0}{\\f2\\fs28 \\uc0\\'e0"},
        {"\\uc0\\u1072 1\\uc0\\u1072 \\u1072", "\\uc0\\'e01\\uc0\\'e0\\'e0"},
        {"\\uc0\\u1072 \\'ab\\'e9 \\uc0\\u1072", "\\uc0\\'e0\\'22\\uc0\\u233  \\uc0\\'e0"},
        {"\\pard\\sa40 x\\par\\ansicpg1252 \\fcharset0x", "\\pard\\sa40 x\\par\\ansicpg1251 \\fcharset204x"},
        {"\\fs\\fcharset0\\fcharset01\\ansicpg1252", "\\fs\\fcharset204\\fcharset01\\ansicpg1251"},
        {"\\uc0\\u1072\\\\uc0\\u1072 ", "\\uc0\\'e0\\\\uc0\\'e0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(converted(c.in), c.out) << "input: " << c.in;

    for (size_t gap = 1; gap < 40; gap++)
    {
        const std::string text(gap, '.');
        std::string in;
        std::string out;
        for (int i = 0; i < 3000; i++)
        {
            in += "\\uc0\\u1072\\uc0\\u1103 " + text;
            out += "\\uc0\\'e0\\uc0\\'ff" + text;
        }
        EXPECT_EQ(converted(in), out) << gap;
        // The input ends within the text, or within an escape.
        EXPECT_EQ(converted(in + "\\uc0\\u10"), out + "\\uc0\\'0a") << gap;
    }
}

TEST_F(ConvertTest, DeclaresCyrillicCodePage)
{
    const Case cases[] = {
        {"{\\rtf1\\ansi\\ansicpg1252\\deff0", "{\\rtf1\\ansi\\ansicpg1251\\deff0"},
        {"{\\f0\\fnil\\fcharset0\\fprq0 Arial;}{\\f1\\fcharset0 Times;}",
         "{\\f0\\fnil\\fcharset204\\fprq0 Arial;}{\\f1\\fcharset204 Times;}"},
        {"\\ansicpg1252", "\\ansicpg1251"},
        {"\\fcharset0", "\\fcharset204"},
        // Only whole control words with exactly that parameter.
        {"\\ansicpg12520 \\ansicpg125 \\ansicpg1250", "\\ansicpg12520 \\ansicpg125 \\ansicpg1250"},
        {"\\fcharset00 \\fcharset01 \\fcharset1 \\fcharset", "\\fcharset00 \\fcharset01 \\fcharset1 \\fcharset"},
        {"\\fcharsetx0 \\xfcharset0 \\ansicpgx1252", "\\fcharsetx0 \\xfcharset0 \\ansicpgx1252"},
        {"\\f0\\fs24\\a\\af1", "\\f0\\fs24\\a\\af1"},
        // Text that only looks like the words is no control word.
        {"ansicpg1252 \\\\fcharset0", "ansicpg1252 \\\\fcharset0"},
        {"\\fcharset0\\u1072 ", "\\fcharset204\\'e0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(converted(c.in), c.out) << "input: " << c.in;
}

// Font names come in the output's code page already: their escapes stay,
// from the font table's keyword to the colour table's, and only there.
TEST_F(ConvertTest, FontNamesKeepTheirEscapes)
{
    const Case cases[] = {
        {"{\\fonttbl{\\f0\\fnil\\fcharset204 \\'d0\\'ee\\'e1\\'ab;}}\r\n{\\colortbl;}\\'c0\\'ab",
         "{\\fonttbl{\\f0\\fnil\\fcharset204 \\'d0\\'ee\\'e1\\'ab;}}\r\n{\\colortbl;}"
         "\\uc0\\u192\\'22"},
        {"\\fonttbl \\'c0\\u1072 \\fcharset0\\colortbl\\'c0",
         "\\fonttbl \\'c0\\'e0\\fcharset204\\colortbl\\uc0\\u192"},
        // Only the whole words.
        {"\\fonttblx\\'c0\\colortblx\\fonttbl1\\'c0\\colortb\\'c0",
         "\\fonttblx\\uc0\\u192\\colortblx\\fonttbl1\\'c0\\colortb\\'c0"},
        {"\\\\fonttbl \\'c0", "\\\\fonttbl \\uc0\\u192"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(converted(c.in), c.out) << "input: " << c.in;
}

TEST_F(ConvertTest, MalformedEscapesAreCopied)
{
    const Case cases[] = {
        {"ab\\", "ab\\"},
        {"\\u", "\\u"},
        {"\\'", "\\'"},
        {"\\'a", "\\'a"},
        {"\\'aG", "\\'aG"},
        {"\\'Gx", "\\'Gx"},
        // The byte that ends a broken escape may start the next one.
        {"\\'\\u1072 ", "\\'\\'e0"},
        {"\\'A\\'bb", "\\'A\\'22"},
        // Numbers longer than five digits are copied whole.
        {"\\u104000", "\\u104000"},
        {"\\u0001040 x", "\\u0001040 x"},
        {"\\u1234567890123456789012345 ", "\\u1234567890123456789012345 "},
        {"\\u01040 ", "\\'c0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(converted(c.in), c.out) << "input: " << c.in;
}

// A zero byte is a byte like any other, in an escape or after one, also as
// the input's last byte.
TEST_F(ConvertTest, ZeroBytesAreCopied)
{
    using namespace std::string_literals;
    const std::pair<std::string, std::string> cases[] = {
        {"\\\0x"s, "\\\0x"s},
        {"\\\0"s, "\\\0"s},
        {"\\u1072\0"s, "\\'e0\0"s},
        {"\\u1072 \0\\uc0\\u1072\0"s, "\\'e0\0\\uc0\\'e0\0"s},
        {"\\'a\0\\'ab"s, "\\'a\0\\'22"s},
        {"\\fcharset\0"s, "\\fcharset\0"s},
        {"\0\0\\u1072"s, "\0\0\\'e0"s},
    };
    for (const auto& c : cases)
        EXPECT_EQ(converted(c.first), c.second) << "input of " << c.first.size() << " bytes";
}

TEST_F(ConvertTest, LongInputWithLineEnds)
{
    std::string in, out;
    for (int i = 0; i < 3000; ++i)
    {
        in += "\\u1055\\u1088\\u1080 text\\'ab\r\n";
        out += "\\'cf\\'f0\\'e8text\\'22\r\n";
    }
    EXPECT_EQ(converted(in), out);
}

// Plain text longer than the read-ahead block, with escapes straddling the
// block's edges.
TEST_F(ConvertTest, LongPlainRunsAcrossReadBlocks)
{
    for (size_t lead : {65534u, 65535u, 65536u, 65537u})
    {
        const std::string in =
            std::string(lead, 'a') + "\\u1072 " + std::string(140000, 'b') + "\\uc0\\u1072 \\'ab}";
        const std::string out =
            std::string(lead, 'a') + "\\'e0" + std::string(140000, 'b') + "\\uc0\\'e0\\'22}";
        EXPECT_EQ(converted(in), out) << lead;
    }
}

TEST_F(ConvertTest, MissingInputLeavesOutputUntouched)
{
    writeBinary(m_out, "keep");
    std::string printed;
    EXPECT_EQ(runOn(m_dir + "/missing.tmp", m_out, printed), 1);
    EXPECT_EQ(printed, "\n001: File " + m_dir + "/missing.tmp not found");
    EXPECT_EQ(readBinary(m_out), "keep");

    std::remove(m_out.c_str());
    EXPECT_EQ(runOn(m_dir + "/missing.tmp", m_out, printed), 1);
    EXPECT_NE(access(m_out.c_str(), F_OK), 0);
}

// fopen accepts a directory for reading, and the first read fails: an
// error, not an empty input.
TEST_F(ConvertTest, ReadErrorIsReported)
{
    std::string printed;
    EXPECT_EQ(runOn(m_dir, m_out, printed), 1);
    EXPECT_EQ(printed, "\n005: Can not read " + m_dir + " ");
}


// The output is written into a new file next to it and put in its place
// when complete: a new output gets the mode the umask allows, a replaced
// one keeps its own, and nothing else stays in the folder.
TEST_F(ConvertTest, OutputPutInPlaceWhenCompleteWithItsMode)
{
    struct ModeCase
    {
        mode_t umask;
        const char* existing;  // the output before, if any
        mode_t existingMode;
        mode_t mode;
    } cases[] = {
        {022, nullptr, 0, 0644},
        {077, nullptr, 0, 0600},
        {0, nullptr, 0, 0666},
        {022, "old contents that are longer", 0640, 0640},
        {077, "old", 0664, 0664},
    };
    for (const ModeCase& c : cases)
    {
        SCOPED_TRACE(c.mode);
        std::remove(m_out.c_str());
        if (c.existing)
        {
            writeBinary(m_out, c.existing);
            ASSERT_EQ(chmod(m_out.c_str(), c.existingMode), 0);
        }
        mode_t old = umask(c.umask);
        EXPECT_EQ(converted("new"), "new");
        umask(old);
        struct stat st;
        ASSERT_EQ(stat(m_out.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, c.mode);
        EXPECT_EQ(listDir(m_dir), (std::vector<std::string>{"in.tmp", "out.rtf"}));
    }
}

// An output path that is a link: the file it leads to is replaced and the
// link stays, as when the output was written through it.
TEST_F(ConvertTest, OutputThroughALink)
{
    const std::string real = m_dir + "/real.rtf";
    for (bool present : {true, false})
    {
        SCOPED_TRACE(present);
        if (present)
            writeBinary(real, "keep");
        ASSERT_EQ(symlink("real.rtf", m_out.c_str()), 0);
        EXPECT_EQ(converted("new"), "new");
        struct stat st;
        ASSERT_EQ(lstat(m_out.c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode));
        EXPECT_EQ(readBinary(real), "new");
        EXPECT_EQ(listDir(m_dir), (std::vector<std::string>{"in.tmp", "out.rtf", "real.rtf"}));
        std::remove(real.c_str());
        std::remove(m_out.c_str());
    }
}

// A rewrite that fails to read its input or to write the output leaves an
// existing output as it was, and no new file behind.
TEST_F(ConvertTest, FailedRewriteKeepsTheExistingOutput)
{
    writeBinary(m_out, "keep");
    std::string printed;
    EXPECT_EQ(runOn(m_dir, m_out, printed), 1);  // a folder: the first read fails
    EXPECT_EQ(readBinary(m_out), "keep");
    EXPECT_EQ(listDir(m_dir), std::vector<std::string>{"out.rtf"});

    // A file-size limit stands in for a full disk: writes fail past it.
    writeBinary(m_in, std::string(200000, 'a'));
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct rlimit small = saved;
    small.rlim_cur = 65536;
    void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    int rc = runOn(m_in, m_out, printed);
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(rc, 3);
    EXPECT_EQ(printed, "\n003: Can not write " + m_out + " ");
    EXPECT_EQ(readBinary(m_out), "keep");
    EXPECT_EQ(listDir(m_dir), (std::vector<std::string>{"in.tmp", "out.rtf"}));
}

// A file its owner keeps from being written is not replaced either.
// The rewrite as an ordinary user who owns the folder and its files: root
// may write any file, so the refusal is only seen without its rights.
int convertAsOrdinaryUser(const std::string& dir, std::string in, std::string out)
{
    const uid_t kUser = 65534; // no file of the machine's own belongs to it
    for (const char* path : {dir.c_str(), in.c_str(), out.c_str()})
        if (chown(path, kUser, kUser) != 0)
            return -1;
    const pid_t pid = fork();
    if (pid == 0)
    {
        if (setgroups(0, nullptr) != 0 || setgid(kUser) != 0 || setuid(kUser) != 0)
            _exit(100);
        if (!std::freopen("/dev/null", "w", stdout))
            _exit(101);
        _exit(convert(&in[0], &out[0]));
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

TEST_F(ConvertTest, ReadOnlyOutputIsNotReplaced)
{
    writeBinary(m_out, "keep");
    ASSERT_EQ(chmod(m_out.c_str(), 0444), 0);
    writeBinary(m_in, "x");
    if (geteuid() == 0)
        EXPECT_EQ(convertAsOrdinaryUser(m_dir, m_in, m_out), 2);
    else
    {
        std::string printed;
        EXPECT_EQ(runOn(m_in, m_out, printed), 2);
    }
    EXPECT_EQ(readBinary(m_out), "keep");
}

TEST_F(ConvertTest, OutputThatCannotBeCreated)
{
    std::string printed;
    std::string out = m_dir + "/no/such/dir/out.rtf";
    writeBinary(m_in, "x");
    EXPECT_EQ(runOn(m_in, out, printed), 2);
    EXPECT_EQ(printed, "\n002: Can not create " + out + " ");
}

TEST_F(ConvertTest, FailedWriteIsReported)
{
    std::string printed;
    writeBinary(m_in, "{\\rtf1\\u1072 }");
    EXPECT_EQ(runOn(m_in, "/dev/full", printed), 3);
    EXPECT_EQ(printed, "\n003: Can not write /dev/full ");

    // Large enough to fail while copying, not only at the final flush.
    writeBinary(m_in, std::string(200000, 'a'));
    EXPECT_EQ(runOn(m_in, "/dev/full", printed), 3);
    EXPECT_EQ(printed, "\n003: Can not write /dev/full ");
}
