// Test helper: a document held in its loading state so that tests can fill
// it by appends, as an importer does.
#ifndef LEKVANO_TESTS_COMMON_APPEND_DOC_H
#define LEKVANO_TESTS_COMMON_APPEND_DOC_H

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "pd_Document.h"
#include "pt_PieceTable.h"
#include "ut_bytebuf.h"

class AppendDoc : public PD_Document
{
public:
    // The piece table is made here in its loading state, in which the helpers below add to the end
    // of the document; finish moves it to editing once a test has built what it needs.
    AppendDoc()
    {
        m_pPieceTable = new pt_PieceTable(this);
        m_pPieceTable->setPieceTableState(PTSTATE_LOADING);
    }
    void section(std::vector<const char*> attrs = {})
    {
        // The append calls take a list ended by a null, which is pushed onto this by-value copy;
        // with no attributes the call gets a lone null.
        attrs.push_back(nullptr);
        // A failed ASSERT_TRUE returns from this helper only; the calling test goes on unless it
        // checks for fatal failures.
        ASSERT_TRUE(appendStrux(STRUX_SECTION, attrs.data()));
    }
    void block(std::vector<const char*> attrs = {})
    {
        attrs.push_back(nullptr);
        ASSERT_TRUE(appendStrux(STRUX_BLOCK, attrs.data()));
    }
    void fmt(std::vector<const char*> attrs = {})
    {
        attrs.push_back(nullptr);
        ASSERT_TRUE(appendFmt(attrs.data()));
    }
    void text(const std::u16string& s)
    {
        // Each UTF-16 unit is copied as one character, so a character outside the basic plane
        // arrives as its two surrogates.
        std::vector<UT_UCS2Char> v(s.begin(), s.end());
        ASSERT_TRUE(appendSpan(v.data(), static_cast<unsigned int>(v.size())));
    }
    void object(_PTObjectType type, std::vector<const char*> attrs)
    {
        attrs.push_back(nullptr);
        ASSERT_TRUE(appendObject(type, attrs.data()));
    }
    void style(std::vector<const char*> attrs)
    {
        attrs.push_back(nullptr);
        ASSERT_TRUE(appendStyle(attrs.data()));
    }
    // mime null: an item without a MIME string.
    void dataItem(const char* name, const std::string& bytes, const char* mime = "image/png")
    {
        UT_ByteBuf bb(0);
        bb.append(reinterpret_cast<const unsigned char*>(bytes.data()),
                  static_cast<unsigned int>(bytes.size()));
        ASSERT_TRUE(createDataItem(name, UT_FALSE, &bb, mime ? strdup(mime) : nullptr, nullptr));
    }
    void finish() { m_pPieceTable->setPieceTableState(PTSTATE_EDITING); }
};

#endif
