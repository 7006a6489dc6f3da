/*
 * Supplies the converter's font classification, path join and assertion report. Every font gets
 * the nil family, default pitch and TrueType. The path join reports bad arguments through the
 * assertion report, which prints each numbered failure and waits for an answer on standard input.
 */
#include "add.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gr_Graphics.h"

// The converter does not look at font names.
void GR_Font::s_getGenericFontProperties(const char* /*szFontName*/, FontFamilyEnum* pff,
                                         FontPitchEnum* pfp, UT_Boolean* pbTrueType)
{
    *pff = FF_Nil;
    *pfp = FP_Default;
    *pbTrueType = UT_TRUE;
}

// The checks report in every build, so they call the report directly.
char* UT_catPathname(const char* szPath, const char* szFile)
{
    if (!(szPath && *szPath))
    {
        UT_UnixAssertMsg("(szPath) && (*szPath)", "add", __LINE__);
        return nullptr;
    }
    if (!(szFile && *szFile))
    {
        UT_UnixAssertMsg("(szFile) && (*szFile)", "add", __LINE__);
        return nullptr;
    }

    size_t pathLen = std::strlen(szPath);
    // Room for the separator and the final zero: "dir" and "a.doc" take 3 + 5 + 2 = 10 bytes.
    size_t size = pathLen + std::strlen(szFile) + 2;
    char* szPathname = static_cast<char*>(std::calloc(size, 1));
    if (!szPathname)
    {
        UT_UnixAssertMsg("szPathname", "add", __LINE__);
        return nullptr;
    }
    // pathLen is at least 1 here, since empty paths were refused; "dir/" gets no separator.
    const char* sep = szPath[pathLen - 1] == '/' ? "" : "/";
    std::snprintf(szPathname, size, "%s%s%s", szPath, sep, szFile);
    return szPathname;
}

int UT_UnixAssertMsg(const char* szMsg, const char* szFile, int iLine)
{
    // Numbers the reports across the whole run.
    static int s_count = 0;

    std::printf("\n");
    ++s_count;
    std::printf("**** (%d) Assert ****\n", s_count);
    std::printf("**** (%d) %s at %s:%d ****\n", s_count, szMsg, szFile, iLine);

    for (;;)
    {
        std::printf("**** (%d) Continue ? (y/n) [y] : ", s_count);
        std::fflush(stdout);
        char buf[10];
        std::memset(buf, 0, sizeof(buf));
        // End of input goes on like an empty answer instead of asking forever.
        if (!std::fgets(buf, sizeof(buf), stdin))
            buf[0] = 0;
        switch (buf[0])
        {
        case 0:
        case '\n':
        case 'y':
        case 'Y':
            return 1;
        case 'n':
        case 'N':
            std::abort();
        default:
            break;
        }
    }
}
