// Test helper: the dialog labels a registry enumerates, row by row.
#ifndef LEKVANO_TESTS_COMMON_DLG_LABELS_H
#define LEKVANO_TESTS_COMMON_DLG_LABELS_H

#include <gtest/gtest.h>

#include <cstddef>

#include "ut_types.h"

template <class FileType>
struct DlgLabelRow
{
    const char* description;
    const char* pattern;
    FileType type;
};

// The registry holds exactly the rows, in order; asking one past the last
// gives UT_FALSE and leaves the outputs as they were (the type output holds
// untouched beforehand).
template <class FileType, size_t N>
void expectDlgLabels(UT_Boolean (*enumerate)(unsigned int, const char**, const char**, FileType*),
                     unsigned int count, const DlgLabelRow<FileType> (&rows)[N], FileType untouched)
{
    ASSERT_EQ(count, N);
    for (unsigned int i = 0; i < N; i++)
    {
        const char* description = nullptr;
        const char* pattern = nullptr;
        FileType type = FileType();
        ASSERT_TRUE(enumerate(i, &description, &pattern, &type)) << i;
        EXPECT_STREQ(description, rows[i].description);
        EXPECT_STREQ(pattern, rows[i].pattern);
        EXPECT_EQ(type, rows[i].type);
    }
    const char* description = "unchanged";
    const char* pattern = "unchanged";
    FileType type = untouched;
    EXPECT_FALSE(enumerate(N, &description, &pattern, &type));
    EXPECT_STREQ(description, "unchanged");
    EXPECT_STREQ(pattern, "unchanged");
    EXPECT_EQ(type, untouched);
}

#endif
