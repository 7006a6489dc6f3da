// Whether a text can stand as an attribute name in a file that expat reads
// with namespaces off, and reads back as the same name.
#ifndef LEKVANO_UT_XMLNAME_H
#define LEKVANO_UT_XMLNAME_H

// s as UTF-8: true when it is an XML name as expat takes one (":" is a name
// character, as it is without namespaces; characters beyond ASCII as
// expat's own name classes have them).  False for null and for "".
bool UT_isXMLName(const char* s);

#endif
