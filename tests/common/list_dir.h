// Test helper: the names in a folder.
#ifndef LEKVANO_TESTS_COMMON_LIST_DIR_H
#define LEKVANO_TESTS_COMMON_LIST_DIR_H

#include <dirent.h>

#include <algorithm>
#include <string>
#include <vector>

// The names of a folder's entries but "." and "..", sorted; empty when it
// cannot be read.
inline std::vector<std::string> listDir(const std::string& dir)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str()))
    {
        while (dirent* e = readdir(d))
        {
            std::string name = e->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

#endif
