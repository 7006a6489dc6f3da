// Test helper: a fresh folder of its own for a test, removed with everything
// in it when the object goes.
#ifndef LEKVANO_TESTS_COMMON_TEMP_DIR_H
#define LEKVANO_TESTS_COMMON_TEMP_DIR_H

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "file_bytes.h"

class TempDir
{
public:
    // stem names the folder, so that one left by a killed run shows its test.
    explicit TempDir(const std::string& stem)
    {
        std::string tmpl = ::testing::TempDir() + stem + "-XXXXXX";
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        if (mkdtemp(buf.data()))
            m_dir = buf.data();
    }
    ~TempDir()
    {
        std::error_code ignored;
        if (!m_dir.empty())
            std::filesystem::remove_all(m_dir, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // False when the folder could not be made.
    bool ok() const { return !m_dir.empty(); }
    const std::string& dir() const { return m_dir; }
    std::string path(const std::string& name) const { return m_dir + "/" + name; }

    // Stores bytes as the file name in the folder and gives its path.
    std::string write(const std::string& name, const std::string& bytes) const
    {
        const std::string where = path(name);
        EXPECT_TRUE(writeBinary(where, bytes)) << where;
        return where;
    }

private:
    std::string m_dir;
};

// Test helper: one empty file in a fresh folder of its own; both go when the
// object goes.
class TempFile
{
public:
    explicit TempFile(const std::string& stem) : m_dir(stem), m_path(m_dir.write("file", "")) {}

    const std::string& path() const { return m_path; }

private:
    TempDir m_dir;
    std::string m_path;
};

#endif
