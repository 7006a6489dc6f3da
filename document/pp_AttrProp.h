// A formatting set: attributes (name/value strings) and properties. The
// attribute "props" is never held itself; it carries properties written as
// "name:value; name:value".
#ifndef LEKVANO_PP_ATTRPROP_H
#define LEKVANO_PP_ATTRPROP_H

#include <memory>
#include "ut_types.h"

class UT_AlphaHashTable;
class UT_Vector;

class PP_AttrProp
{
public:
    PP_AttrProp();
    ~PP_AttrProp();

    PP_AttrProp(const PP_AttrProp&) = delete;
    // Adds the other set's entries to this one; see the source.
    PP_AttrProp& operator=(const PP_AttrProp& other);

    // Null-terminated lists of name, value, name, value, ...
    UT_Boolean setAttributes(const char** attributes);
    // A flat vector of name, value, name, value, ...
    UT_Boolean setAttributes(const UT_Vector* attributes);
    UT_Boolean setProperties(const char** properties);

    UT_Boolean setAttribute(const char* name, const char* value);
    UT_Boolean setProperty(const char* name, const char* value);

    // Exact, case-sensitive lookups.
    UT_Boolean getAttribute(const char* name, const char*& value) const;
    UT_Boolean getProperty(const char* name, const char*& value) const;

    // Entries in case-insensitive alphabetical order of their names.
    UT_Boolean getNthAttribute(int n, const char*& name, const char*& value) const;
    UT_Boolean getNthProperty(int n, const char*& name, const char*& value) const;

    UT_Boolean hasProperties() const;

    UT_Boolean areAlreadyPresent(const char** attributes, const char** properties) const;
    UT_Boolean areAnyOfTheseNamesPresent(const char** attributes, const char** properties) const;
    UT_Boolean isExactMatch(const PP_AttrProp* other) const;

    // New sets owned by the caller, or null when a step fails.
    PP_AttrProp* cloneWithReplacements(const char** attributes, const char** properties,
                                       UT_Boolean clearProperties) const;
    PP_AttrProp* cloneWithElimination(const char** attributes, const char** properties) const;

    void markReadOnly();
    UT_Boolean isReadOnly() const { return m_bIsReadOnly; }
    UT_uint32 getCheckSum() const { return m_checkSum; }

protected:
    void _computeCheckSum();

private:
    UT_Boolean _setPropertiesFromString(const char* value);

    std::unique_ptr<UT_AlphaHashTable> m_pAttributes;
    std::unique_ptr<UT_AlphaHashTable> m_pProperties;
    UT_Boolean m_bIsReadOnly;
    UT_uint32 m_checkSum;
};

#endif
