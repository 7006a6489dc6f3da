// Test helper: distinct short names, for start tags of very many attributes.
#ifndef LEKVANO_TESTS_COMMON_SHORT_NAMES_H
#define LEKVANO_TESTS_COMMON_SHORT_NAMES_H

#include <string>

namespace lekvano_test {

// The k-th name of small letters, from 0: "a" to "z", then "aa" to "zz"
// and so on (eight million of them have one to five letters).
inline std::string shortName(long k)
{
    std::string name;
    for (k++; k > 0; k = (k - 1) / 26)
        name.insert(name.begin(), static_cast<char>('a' + (k - 1) % 26));
    return name;
}

// The attributes of a start tag: the first n short names, each with an
// empty value.
inline std::string attributesOfNames(long n)
{
    std::string text;
    for (long k = 0; k < n; k++)
        text += " " + shortName(k) + "=\"\"";
    return text;
}

} // namespace lekvano_test

#endif
