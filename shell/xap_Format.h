// Formats whose text comes from outside the code (a front end's strings, a
// caller's message): only the conversions the caller means are substituted,
// so a stray "%n" or "%x" in such a text is written as it stands instead of
// reading arguments that were never passed.
#ifndef LEKVANO_XAP_FORMAT_H
#define LEKVANO_XAP_FORMAT_H

#include <initializer_list>
#include <string>

// Each "%s" takes the next of texts (a null text is empty) while any is
// left; the first "%d" takes *number when number is given.  Every other
// character, '%' included, is copied.  A null format gives "".
std::string XAP_formatOutside(const char* format, std::initializer_list<const char*> texts,
                              const int* number = nullptr);

#endif
