/*
 * Walks the format once, replacing each "%s" with the next text and the first "%d" with number,
 * and copying every other character.
 */
#include "xap_Format.h"

std::string XAP_formatOutside(const char* format, std::initializer_list<const char*> texts,
                              const int* number)
{
    std::string out;
    if (!format)
        return out;
    auto nextText = texts.begin();
    bool numberLeft = number != nullptr;
    for (const char* p = format; *p; p++)
    {
        // A '%' at the very end is copied, because p[1] is then the terminator and matches neither
        // letter.
        if (p[0] == '%' && p[1] == 's' && nextText != texts.end())
        {
            if (*nextText)
                out += *nextText;
            ++nextText;
            p++;
        }
        else if (p[0] == '%' && p[1] == 'd' && numberLeft)
        {
            out += std::to_string(*number);
            numberLeft = false;
            p++;
        }
        else
            out += *p;
    }
    return out;
}
