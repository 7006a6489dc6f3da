/*
 * Tests parseArguments and Usage: the accepted argument counts, how the output and temporary paths
 * are derived from the input, and the refusals when the temporary or the output would land on
 * another file of the run. The parse helper puts the program name first, builds a null-terminated
 * argv and captures standard output, so each case checks the return code, the printed text and the
 * ConvertPaths fields. The cases that touch the disk make real folders, hard links and symbolic
 * links in a TempDir, showing that a refusal goes by the file a path reaches and not only by its
 * spelling.
 */
#include "args.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "../common/temp_dir.h"

namespace
{

// Compared byte for byte, both after a wrong argument count and from Usage itself.
const char* const s_usage =
    "Lekvano - M$ Word to RTF converter, ver 1.2\n\nUsage: lekvano.exe infile.doc [outfile.rtf]\n";

// Calls parseArguments with the program name and args; keeps the output.
int parse(std::vector<std::string> args, ConvertPaths& paths, std::string& printed)
{
    // argv points into the strings of args, which is taken by value, so the pointers stay valid
    // for the call; &a[0] gives the writable char* that argv requires.
    args.insert(args.begin(), "lekvano");
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);
    ::testing::internal::CaptureStdout();
    int rc = parseArguments(static_cast<int>(args.size()), argv.data(), paths);
    printed = ::testing::internal::GetCapturedStdout();
    return rc;
}

} // namespace

TEST(Args, WrongArgumentCountPrintsUsage)
{
    // No arguments and three arguments both give -1 and the usage text; only one or two arguments
    // are accepted.
    const std::vector<std::vector<std::string>> cases = {{}, {"a.doc", "b.rtf", "c"}};
    for (const auto& args : cases)
    {
        ConvertPaths paths;
        std::string printed;
        EXPECT_EQ(parse(args, paths, printed), -1);
        EXPECT_EQ(printed, s_usage);
    }
}

TEST(Args, UsageText)
{
    ::testing::internal::CaptureStdout();
    Usage();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), s_usage);
}

// Only a dot in the last path component begins an extension, and it is replaced by .rtf or .tmp,
// or these are appended when there is none: "dir.x/file" and "/home/u/.doc" get a suffix added,
// and "a.b.doc" loses only ".doc". With two arguments the output is taken as given, while the
// temporary path still follows the input.
TEST(Args, DerivedPaths)
{
    struct Case
    {
        std::vector<std::string> args;
        const char* output;
        const char* temporary;
    } cases[] = {
        {{"c:\\docs\\letter.doc"}, "c:\\docs\\letter.rtf", "c:\\docs\\letter.tmp"},
        {{"report"}, "report.rtf", "report.tmp"},
        {{"a.b.doc"}, "a.b.rtf", "a.b.tmp"},
        {{"dir.x/file"}, "dir.x/file.rtf", "dir.x/file.tmp"},
        {{"x/in.doc", "y/out.rtf"}, "y/out.rtf", "x/in.tmp"},
        {{"/home/u/.doc"}, "/home/u/.doc.rtf", "/home/u/.doc.tmp"},
        {{"D:letter.DOC"}, "D:letter.rtf", "D:letter.tmp"},
    };
    for (const Case& c : cases)
    {
        ConvertPaths paths;
        std::string printed;
        EXPECT_EQ(parse(c.args, paths, printed), 0) << c.args[0];
        EXPECT_EQ(printed, "");
        EXPECT_EQ(paths.input, c.args[0]);
        EXPECT_EQ(paths.output, c.output);
        EXPECT_EQ(paths.temporary, c.temporary);
    }
}

TEST(Args, LongPathsAreKeptWhole)
{
    std::string dir = std::string(300, 'd') + "/";
    std::string base(259, 'b');
    ConvertPaths paths;
    std::string printed;
    // An extension-less input: a cut temporary path could name the input.
    EXPECT_EQ(parse({dir + base}, paths, printed), 0);
    EXPECT_EQ(paths.output, dir + base + ".rtf");
    EXPECT_EQ(paths.temporary, dir + base + ".tmp");

    // An output path of 1000 characters is stored unchanged as well.
    std::string out(1000, 'o');
    EXPECT_EQ(parse({"in.doc", out}, paths, printed), 0);
    EXPECT_EQ(paths.output, out);
}

TEST(Args, TemporaryThatWouldOverwriteIsRefused)
{
    struct Case
    {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"x/in.tmp"}, "\n004: Temporary file x/in.tmp would overwrite x/in.tmp"},
        {{"x/in.tmp", "out.rtf"}, "\n004: Temporary file x/in.tmp would overwrite x/in.tmp"},
        {{"x/in.doc", "x/in.tmp"}, "\n004: Temporary file x/in.tmp would overwrite x/in.tmp"},
        {{"c:\\d\\a.doc", "c:\\d\\a.tmp"}, "\n004: Temporary file c:\\d\\a.tmp would overwrite c:\\d\\a.tmp"},
    };
    for (const Case& c : cases)
    {
        ConvertPaths paths;
        std::string printed;
        EXPECT_EQ(parse(c.args, paths, printed), -1) << c.args[0];
        EXPECT_EQ(printed, c.message);
    }

    // Different case is a different file here.
    ConvertPaths paths;
    std::string printed;
    EXPECT_EQ(parse({"x/in.TMP"}, paths, printed), 0);
    EXPECT_EQ(paths.temporary, "x/in.tmp");
}

TEST(Args, TemporaryNamedThroughAnotherSpellingIsRefused)
{
    TempDir temp("lekvano-args");
    ASSERT_TRUE(temp.ok());
    const std::string dir = temp.dir();
    ASSERT_EQ(mkdir((dir + "/x").c_str(), 0700), 0);
    const std::string input = dir + "/x/in.doc";
    const std::string temporary = dir + "/x/in.tmp";

    // The output would be the temporary file itself: written, then deleted.
    for (const std::string& output : {dir + "/x/./in.tmp", dir + "/x/../x/in.tmp"})
    {
        ConvertPaths paths;
        std::string printed;
        EXPECT_EQ(parse({input, output}, paths, printed), -1) << output;
        EXPECT_EQ(printed, "\n004: Temporary file " + temporary + " would overwrite " + output);
    }

    // A second name of an existing temporary file.
    const std::string link = dir + "/other.rtf";
    // The temporary file has to exist before the hard link below can be made to it.
    temp.write("x/in.tmp", "");
    ASSERT_EQ(::link(temporary.c_str(), link.c_str()), 0);
    ConvertPaths paths;
    std::string printed;
    EXPECT_EQ(parse({input, link}, paths, printed), -1);

    // Another file in the same folder is fine.
    EXPECT_EQ(parse({input, dir + "/x/in.rtf"}, paths, printed), 0);
}

// The output is written while the input is read: every name of the input
// is refused, and so is a link to the temporary file, which the run deletes.
TEST(Args, OutputThatNamesTheInputOrTheTemporaryIsRefused)
{
    TempDir temp("lekvano-args");
    ASSERT_TRUE(temp.ok());
    const std::string dir = temp.dir();
    ASSERT_EQ(mkdir((dir + "/x").c_str(), 0700), 0);
    const std::string input = dir + "/x/in.doc";
    temp.write("x/in.doc", "");
    // The symbolic links are relative: chain.rtf reaches the input through two hops, and
    // totmp2.rtf, inside x, reaches x/in.tmp through ../totmp.rtf.
    ASSERT_EQ(symlink("x/in.doc", (dir + "/soft.rtf").c_str()), 0);
    ASSERT_EQ(symlink("soft.rtf", (dir + "/chain.rtf").c_str()), 0);
    ASSERT_EQ(link(input.c_str(), (dir + "/hard.rtf").c_str()), 0);
    ASSERT_EQ(symlink("x/in.tmp", (dir + "/totmp.rtf").c_str()), 0);  // dangling until a run
    ASSERT_EQ(symlink("../totmp.rtf", (dir + "/x/totmp2.rtf").c_str()), 0);

    struct Case
    {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"c:\\d\\a.rtf"}, "\n004: Output file c:\\d\\a.rtf would overwrite c:\\d\\a.rtf "},
        {{input, dir + "/x/../x/./in.doc"},
         "\n004: Output file " + dir + "/x/../x/./in.doc would overwrite " + input + " "},
        {{input, dir + "/soft.rtf"}, "\n004: Output file " + dir + "/soft.rtf would overwrite " + input + " "},
        {{input, dir + "/chain.rtf"}, "\n004: Output file " + dir + "/chain.rtf would overwrite " + input + " "},
        {{input, dir + "/hard.rtf"}, "\n004: Output file " + dir + "/hard.rtf would overwrite " + input + " "},
        {{input, dir + "/totmp.rtf"},
         "\n004: Output file " + dir + "/totmp.rtf would overwrite " + dir + "/x/in.tmp "},
        {{input, dir + "/x/totmp2.rtf"},
         "\n004: Output file " + dir + "/x/totmp2.rtf would overwrite " + dir + "/x/in.tmp "},
    };
    for (const Case& c : cases)
    {
        ConvertPaths paths;
        std::string printed;
        EXPECT_EQ(parse(c.args, paths, printed), -1) << c.args.back();
        EXPECT_EQ(printed, c.message);
    }

    // A link to another file, and a file of the input's name elsewhere, are fine.
    ASSERT_EQ(symlink("x/other.rtf", (dir + "/elsewhere.rtf").c_str()), 0);
    for (const std::string& output : {dir + "/elsewhere.rtf", dir + "/in.doc"})
    {
        ConvertPaths paths;
        std::string printed;
        EXPECT_EQ(parse({input, output}, paths, printed), 0) << output;
        EXPECT_EQ(printed, "");
    }

}
