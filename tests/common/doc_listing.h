// Test helper: listings of a document made by a walk.
//
// listUnits gives one item per position unit (character, object, structure
// mark) and per formatting mark, each with its full formatting, so two
// documents that differ only in how their text runs are split list the
// same.  sketch gives the content alone in one line: "#" a section mark,
// "/" a block mark, "^" a formatting mark, "@" an image, "&" a field, and
// each character as itself (characters above 0x7E as "\uXXXX").
#ifndef LEKVANO_TESTS_COMMON_DOC_LISTING_H
#define LEKVANO_TESTS_COMMON_DOC_LISTING_H

#include <cstdio>
#include <string>
#include <vector>

#include "pd_Document.h"
#include "pp_AttrProp.h"
#include "px_CR_FmtMark.h"
#include "px_CR_Object.h"
#include "px_CR_Span.h"
#include "px_CR_Strux.h"
#include "walk_listener.h"

// "name=value,..." of the attributes, then "|", then the properties, each
// in the set's own (alphabetical) order.
inline std::string describeAP(const PP_AttrProp* pAP)
{
    std::string out;
    const char* name = nullptr;
    const char* value = nullptr;
    for (int n = 0; pAP && pAP->getNthAttribute(n, name, value); ++n)
        out += std::string(n ? "," : "") + name + "=" + (value ? value : "");
    out += "|";
    for (int n = 0; pAP && pAP->getNthProperty(n, name, value); ++n)
        out += std::string(n ? "," : "") + name + "=" + (value ? value : "");
    return out;
}

class ListingListener : public WalkListener
{
public:
    explicit ListingListener(PD_Document& doc) : m_doc(doc) {}

    UT_Boolean populate(FmtHandle, const PX_ChangeRecord* pcr) override
    {
        const std::string fmt = formatOf(pcr->getIndexAP());
        switch (pcr->getType())
        {
        case PX_ChangeRecord::CR_INSERT_SPAN:
        {
            auto* pcrs = static_cast<const PX_ChangeRecord_Span*>(pcr);
            const UT_UCS2Char* p = m_doc.getPointer(pcrs->getBufIndex());
            for (unsigned int i = 0; i < pcrs->getLength(); ++i)
            {
                const std::string ch = charText(p ? p[i] : 0xFFFF);
                units.push_back("T" + ch + " " + fmt);
                sketch += ch;
            }
            break;
        }
        case PX_ChangeRecord::CR_INSERT_OBJECT:
        {
            auto* pcro = static_cast<const PX_ChangeRecord_Object*>(pcr);
            const bool image = pcro->getObjectType() == OBJECT_IMAGE;
            units.push_back(std::string(image ? "O@ " : "O& ") + fmt);
            sketch += image ? "@" : "&";
            break;
        }
        case PX_ChangeRecord::CR_INSERT_FMTMARK:
            units.push_back("M^ " + fmt);
            sketch += "^";
            break;
        default:
            units.push_back("?");
            sketch += "?";
            break;
        }
        return UT_TRUE;
    }

    UT_Boolean populateStrux(StruxHandle sdh, const PX_ChangeRecord* pcr,
                             FmtHandle* psfh) override
    {
        const bool section = isSectionMark(pcr);
        units.push_back(std::string(section ? "S# " : "B/ ") + formatOf(pcr->getIndexAP()));
        sketch += section ? "#" : "/";
        return WalkListener::populateStrux(sdh, pcr, psfh);
    }

    static std::string charText(UT_UCS2Char c)
    {
        if (c >= 0x20 && c <= 0x7E)
            return std::string(1, static_cast<char>(c));
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned int>(c));
        return buf;
    }

    std::vector<std::string> units;
    std::string sketch;

private:
    std::string formatOf(APIndex indexAP) const
    {
        const PP_AttrProp* pAP = nullptr;
        if (!m_doc.getAttrProp(indexAP, &pAP))
            return "<no set>";
        return describeAP(pAP);
    }

    PD_Document& m_doc;
};

inline std::vector<std::string> listUnits(PD_Document& doc)
{
    ListingListener listener(doc);
    doc.tellListener(&listener);
    return listener.units;
}

inline std::string sketch(PD_Document& doc)
{
    ListingListener listener(doc);
    doc.tellListener(&listener);
    return listener.sketch;
}

#endif
