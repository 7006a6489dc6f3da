// Test helper: random edits of the kinds an editor makes (text typed and
// deleted, character and paragraph formatting, new paragraphs and sections,
// pictures and fields, user groups) at random places of a document, drawn
// from a seeded generator so that a run repeats exactly.  For the tests of
// the fragment index and the editing benchmark.
#ifndef LEKVANO_TESTS_COMMON_RANDOM_EDITS_H
#define LEKVANO_TESTS_COMMON_RANDOM_EDITS_H

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "pd_Document.h"

class RandomEditor
{
public:
    RandomEditor(PD_Document& doc, uint32_t seed) : m_doc(doc), m_random(seed) {}

    // One edit; false when the document refused it (a deletion that may not
    // take the marks in its range, say), which the editing rules allow.
    bool edit()
    {
        DocPos end = 0;
        m_doc.getBounds(UT_TRUE, end);
        if (end < 2)
            return false;
        const DocPos p = 2 + below(end - 1);
        const DocPos e = std::min<DocPos>(end, p + below(below(8) ? 8 : 64));
        const char* props[] = {kNames[below(4)], kValues[below(4)], nullptr};
        const _PTChangeFmt mode = below(3) ? CHANGEFMT_ADD : CHANGEFMT_REMOVE;
        // Out of 21: 7 insertions, 3 deletions, 5 character and 1 paragraph
        // formatting changes, 3 new marks, 1 object, 1 user group opened or
        // closed.
        const uint32_t kind = below(21);
        if (kind < 7)
        {
            std::vector<UT_UCS2Char> text(1 + below(8));
            for (UT_UCS2Char& c : text)
                c = static_cast<UT_UCS2Char>(below(2) ? 'a' + below(26) : 0x0430 + below(32));
            return m_doc.insertSpan(p, text.data(), static_cast<unsigned int>(text.size()));
        }
        if (kind < 10)
            return m_doc.deleteSpan(p, std::min<DocPos>(e, p + 8), nullptr);
        if (kind < 15)
            return m_doc.changeSpanFmt(mode, p, below(4) ? e : p, nullptr, props);
        if (kind < 16)
            return m_doc.changeStruxFmt(mode, p, e, nullptr, props, STRUX_BLOCK);
        if (kind < 19)
            return m_doc.insertStrux(p, below(8) ? STRUX_BLOCK : STRUX_SECTION);
        if (kind < 20)
        {
            const char* attributes[] = {"dataid", "pic", nullptr};
            return m_doc.insertObject(p, below(2) ? OBJECT_IMAGE : OBJECT_FIELD, attributes,
                                      nullptr);
        }
        toggleGroup();
        return true;
    }

    // Closes a user group that an edit left open.
    void finish()
    {
        if (m_groupOpen)
            toggleGroup();
    }

private:
    uint32_t below(uint32_t n) { return n ? static_cast<uint32_t>(m_random() % n) : 0; }

    void toggleGroup()
    {
        if (m_groupOpen)
            m_doc.endUserAtomicGlob();
        else
            m_doc.beginUserAtomicGlob();
        m_groupOpen = !m_groupOpen;
    }

    static constexpr const char* kNames[] = {"font-weight", "font-style", "color",
                                             "text-align"};
    static constexpr const char* kValues[] = {"bold", "italic", "ff0000", "right"};

    PD_Document& m_doc;
    std::mt19937 m_random;
    bool m_groupOpen = false;
};

#endif
