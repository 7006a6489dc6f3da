/*
 * Helpers of the filter registries: reading a file's first bytes to recognise its contents, and
 * suffix matching that ignores case.
 */
#include "ie_registry.h"

#include <cstdio>
#include <memory>

#include "ut_string.h"

bool IE_readFirstBytes(const char* szFilename, std::string& bytes)
{
    bytes.clear();
    std::unique_ptr<FILE, int (*)(FILE*)> fp(szFilename ? std::fopen(szFilename, "rb") : nullptr,
                                            std::fclose);
    if (!fp)
        return false;
    bytes.resize(IE_kSniffLength);
    // Shrinks to what was actually read, so a short file gives fewer bytes and still returns true.
    bytes.resize(std::fread(&bytes[0], 1, bytes.size(), fp.get()));
    return true;
}

UT_Boolean IE_suffixIs(const char* szSuffix, const char* szWanted, const char* szAlso)
{
    if (!szSuffix)
        return UT_FALSE;
    if (UT_stricmp(szSuffix, szWanted) == 0)
        return UT_TRUE;
    return (szAlso && UT_stricmp(szSuffix, szAlso) == 0) ? UT_TRUE : UT_FALSE;
}
