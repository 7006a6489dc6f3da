// The properties the system knows, with their defaults, and the lookup that
// resolves a property through span, block, section, styles and defaults.
#ifndef LEKVANO_PP_PROPERTY_H
#define LEKVANO_PP_PROPERTY_H

#include "ut_types.h"

class PP_AttrProp;
class PD_Document;

class PP_Property
{
public:
    const char* getName() const { return m_pszName; }
    const char* getInitial() const { return m_pszInitial; }
    UT_Boolean canInherit() const { return m_bInherit; }

    const char* m_pszName;
    const char* m_pszInitial;
    UT_Boolean m_bInherit; // taken from the enclosing block or section
};

// The row whose name equals pszName ignoring case, or null.
const PP_Property* PP_lookupProperty(const char* pszName);

// The value of a property for a piece of text, or null for an unknown
// name.  Any of the three sets may be null; pDoc must be given.  The string
// belongs to the set, style or table it came from and lives as long as the
// document.
const char* PP_evalProperty(const char* pszName, const PP_AttrProp* pSpanAttrProp,
                            const PP_AttrProp* pBlockAttrProp,
                            const PP_AttrProp* pSectionAttrProp, PD_Document* pDoc,
                            UT_Boolean bExpandStyles);

#endif
