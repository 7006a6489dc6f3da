// Test helpers: the base of listeners that only look at a walk, and a
// listener that records a walk item by item.
#ifndef LEKVANO_TESTS_COMMON_WALK_LISTENER_H
#define LEKVANO_TESTS_COMMON_WALK_LISTENER_H

#include <map>
#include <string>
#include <vector>

#include "pd_Document.h"
#include "pl_Listener.h"
#include "pp_AttrProp.h"
#include "px_CR_Span.h"
#include "px_CR_Strux.h"

// True for the record of a section mark, false for a block mark's.
inline bool isSectionMark(const PX_ChangeRecord* pcr)
{
    return static_cast<const PX_ChangeRecord_Strux*>(pcr)->getStruxType() == STRUX_SECTION;
}

// Every structure mark is its own handle; edits and signals are
// acknowledged and ignored.

class WalkListener : public PL_Listener
{
public:
    UT_Boolean populateStrux(StruxHandle sdh, const PX_ChangeRecord*, FmtHandle* psfh) override
    {
        *psfh = sdh;
        return UT_TRUE;
    }
    UT_Boolean change(FmtHandle, const PX_ChangeRecord*) override { return UT_TRUE; }
    UT_Boolean insertStrux(FmtHandle, const PX_ChangeRecord*, StruxHandle, ListenerId,
                           BindHandlesCallback) override
    {
        return UT_TRUE;
    }
    UT_Boolean signal(unsigned int) override { return UT_TRUE; }
};

typedef std::map<std::string, std::string> PropMap;

// Properties from a "name:value; name:value" text as the document stores
// them; spaces after a ";" or a ":" are optional.
inline PropMap parseProps(const std::string& text)
{
    PropMap props;
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find(';', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string piece = text.substr(start, end - start);
        const size_t colon = piece.find(':');
        std::string name = piece.substr(0, colon);
        std::string value = colon == std::string::npos ? "" : piece.substr(colon + 1);
        name.erase(0, name.find_first_not_of(' '));
        value.erase(0, value.find_first_not_of(' '));
        props[name] = value;
        start = end + 1;
    }
    return props;
}

// One item of a walk: a structure mark, a text run or an object, with the
// properties of its formatting.
struct WalkItem
{
    enum Kind { Section, Block, Text, Object } kind;
    PropMap props;
    std::u16string text;      // a text run's characters
    std::string dataid;       // an object's "dataid" attribute
    std::string sectionType;  // a section's "type" attribute
};

// Records the items of a walk in order; formatting marks are left out.
class WalkRecorder : public WalkListener
{
public:
    explicit WalkRecorder(PD_Document* pDoc) : m_pDoc(pDoc) {}

    UT_Boolean populate(FmtHandle, const PX_ChangeRecord* pcr) override
    {
        WalkItem item{WalkItem::Text, propsOf(pcr->getIndexAP()), u"", "", ""};
        if (pcr->getType() == PX_ChangeRecord::CR_INSERT_SPAN)
        {
            const auto* span = static_cast<const PX_ChangeRecord_Span*>(pcr);
            const UT_UCS2Char* p = m_pDoc->getPointer(span->getBufIndex());
            item.text.assign(p, p + span->getLength());
        }
        else if (pcr->getType() == PX_ChangeRecord::CR_INSERT_OBJECT)
        {
            item.kind = WalkItem::Object;
            item.dataid = attributeOf(pcr->getIndexAP(), "dataid");
        }
        else
        {
            return UT_TRUE;
        }
        items.push_back(item);
        return UT_TRUE;
    }
    UT_Boolean populateStrux(StruxHandle sdh, const PX_ChangeRecord* pcr, FmtHandle* psfh) override
    {
        const bool section = isSectionMark(pcr);
        items.push_back({section ? WalkItem::Section : WalkItem::Block,
                         propsOf(pcr->getIndexAP()), u"", "",
                         section ? attributeOf(pcr->getIndexAP(), "type") : ""});
        return WalkListener::populateStrux(sdh, pcr, psfh);
    }

    std::vector<WalkItem> items;

private:
    std::string attributeOf(APIndex api, const char* name) const
    {
        const PP_AttrProp* ap = nullptr;
        const char* value = nullptr;
        if (m_pDoc->getAttrProp(api, &ap) && ap && ap->getAttribute(name, value) && value)
            return value;
        return "";
    }

    PropMap propsOf(APIndex api) const
    {
        PropMap props;
        const PP_AttrProp* ap = nullptr;
        if (!m_pDoc->getAttrProp(api, &ap) || !ap)
            return props;
        const char* name = nullptr;
        const char* value = nullptr;
        for (int n = 0; ap->getNthProperty(n, name, value); n++)
            props[name] = value;
        return props;
    }

    PD_Document* m_pDoc;
};

// The items of a walk of the document.
inline std::vector<WalkItem> recordWalk(PD_Document& doc)
{
    WalkRecorder recorder(&doc);
    doc.tellListener(&recorder);
    return recorder.items;
}

#endif
