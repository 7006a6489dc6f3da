// Test helper: what every row of a document filter registry (importers or
// exporters) answers for itself.
#ifndef LEKVANO_TESTS_COMMON_REGISTRY_ROWS_H
#define LEKVANO_TESTS_COMMON_REGISTRY_ROWS_H

#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <set>
#include <string>
#include <typeinfo>

#include "ie_types.h"
#include "pd_Document.h"
#include "ut_types.h"

// Each row answers for the suffix of its own pattern in any case, and its
// type builds a filter of a class of its own that reports that type.
template <class Filter>
void expectEveryRowAnswersForItsOwnSuffixAndType(
    unsigned int count,
    UT_Boolean (*enumerate)(unsigned int, const char**, const char**, _IEFileType*),
    _IEFileType (*typeForSuffix)(const char*),
    StatusCode (*construct)(PD_Document*, const char*, _IEFileType, Filter**, _IEFileType*))
{
    PD_Document doc;
    std::set<std::string> classes;
    for (unsigned int i = 0; i < count; i++)
    {
        const char* desc = nullptr;
        const char* pattern = nullptr;
        _IEFileType type = FILETYPE_NONE;
        ASSERT_TRUE(enumerate(i, &desc, &pattern, &type));
        std::string suffix(pattern + 1);
        EXPECT_EQ(typeForSuffix(suffix.c_str()), type) << desc;
        for (char& c : suffix)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_EQ(typeForSuffix(suffix.c_str()), type) << desc;

        Filter* filter = nullptr;
        _IEFileType reported = FILETYPE_NONE;
        ASSERT_EQ(construct(&doc, "unused", type, &filter, &reported), STATUS_OK);
        std::unique_ptr<Filter> owned(filter);
        ASSERT_NE(filter, nullptr) << desc;
        EXPECT_EQ(reported, type) << desc;
        classes.insert(typeid(*filter).name());
    }
    EXPECT_EQ(classes.size(), count);
}

#endif
