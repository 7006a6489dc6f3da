/*
 * Deletes a named file through std::remove, mapping its result to 0 or -1.
 */
#include "plat_file.h"

#include <cstdio>

int plat_deleteFile(const char* path)
{
    if (!path)
        return -1;
    return std::remove(path) == 0 ? 0 : -1;
}
