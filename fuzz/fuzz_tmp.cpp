/*
 * Makes one scratch directory per process on first use, under TMPDIR or /tmp, and builds file
 * paths inside it. Callers write and remove files by path, and rmdir at normal exit removes the
 * directory only if it is empty.
 */
#include "fuzz_tmp.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace fuzz
{
namespace
{

class ScratchDir
{
public:
    ScratchDir()
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/lekvano-fuzz-XXXXXX";
        // mkdtemp replaces the trailing XXXXXX in place, so the pattern must stay writable.
        if (!mkdtemp(pattern.data()))
        {
            std::perror("mkdtemp");
            std::abort();
        }
        m_dir = pattern;
    }
    ~ScratchDir() { rmdir(m_dir.c_str()); }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& dir() const { return m_dir; }

private:
    std::string m_dir;
};

const ScratchDir& scratch()
{
    static ScratchDir s_dir;
    return s_dir;
}

} // namespace

std::string scratchPath(const char* name)
{
    return scratch().dir() + "/" + name;
}

bool writeFile(const std::string& path, const uint8_t* data, size_t size)
{
    FILE* fp = std::fopen(path.c_str(), "wb");
    if (!fp)
        return false;
    // Zero bytes still create an empty file, and fwrite is skipped.
    bool ok = size == 0 || std::fwrite(data, 1, size, fp) == size;
    // fclose runs even after a short write.
    return std::fclose(fp) == 0 && ok;
}

void removeFile(const std::string& path)
{
    std::remove(path.c_str());
}

} // namespace fuzz
