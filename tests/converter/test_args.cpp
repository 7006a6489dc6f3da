#include "args.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{

const char* const s_usage =
    "Lekvano - M$ Word to RTF converter, ver 1.2\n\nUsage: lekvano.exe infile.doc [outfile.rtf]\n";

// Calls parseArguments with the program name and args; keeps the output.
int parse(std::vector<std::string> args, ConvertPaths& paths, std::string& printed)
{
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
        // An output given as the input's own path is taken as given.
        {{"in.doc", "in.doc"}, "in.doc", "in.tmp"},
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
    char pattern[] = "/tmp/lekvano-args-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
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
    FILE* f = fopen(temporary.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fclose(f);
    ASSERT_EQ(::link(temporary.c_str(), link.c_str()), 0);
    ConvertPaths paths;
    std::string printed;
    EXPECT_EQ(parse({input, link}, paths, printed), -1);

    // Another file in the same folder is fine.
    EXPECT_EQ(parse({input, dir + "/x/in.rtf"}, paths, printed), 0);

    remove(link.c_str());
    remove(temporary.c_str());
    rmdir((dir + "/x").c_str());
    rmdir(dir.c_str());
}
