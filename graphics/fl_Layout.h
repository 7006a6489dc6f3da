// Base of layout-side objects bound to one section or paragraph mark of a
// document; pictures use it to find the attributes at an image object.
#ifndef LEKVANO_FL_LAYOUT_H
#define LEKVANO_FL_LAYOUT_H

#include "pt_Types.h"
#include "ut_types.h"

class PD_Document;
class PP_AttrProp;

class fl_Layout
{
public:
    fl_Layout(_PTStruxType type, const void* sdh);
    virtual ~fl_Layout();
    virtual void listUpdate();

    _PTStruxType getType() const { return m_type; }
    APIndex getAttrPropIndex() const { return m_apIndex; }
    void setAttrPropIndex(unsigned int apIndex) { m_apIndex = apIndex; }
    PD_Document* getDocument() const { return m_pDoc; }

    // The document's attribute set for the object's index.
    UT_Boolean getAttrProp(const PP_AttrProp** ppAP) const;
    // The attributes at an offset within the block of the object's mark.
    UT_Boolean getSpanAttrProp(unsigned int offset, UT_Boolean bLeftSide,
                               const PP_AttrProp** ppAP) const;

    fl_Layout(const fl_Layout&) = delete;
    fl_Layout& operator=(const fl_Layout&) = delete;

protected:
    _PTStruxType m_type;
    StruxHandle m_sdh;
    APIndex m_apIndex;
    PD_Document* m_pDoc; // set by a derived layout object
};

#endif
