#include "ut_xmlname.h"

#include <cstring>
#include <memory>
#include <string>

#include <expat.h>

#include "ut_ctype.h"

namespace
{

constexpr bool isNameStartAscii(int c)
{
    return UT_isLetter(c) || c == '_' || c == ':';
}

constexpr bool isNameAscii(int c)
{
    return isNameStartAscii(c) || UT_isDigit(c) || c == '-' || c == '.';
}

struct ParserDeleter
{
    void operator()(XML_ParserStruct* p) const { XML_ParserFree(p); }
};

struct Probe
{
    const char* name;
    bool same = false;
};

void XMLCALL probeStart(void* data, const XML_Char*, const XML_Char** atts)
{
    Probe* probe = static_cast<Probe*>(data);
    probe->same = atts[0] && !atts[2] && std::strcmp(atts[0], probe->name) == 0;
}

// Which characters beyond ASCII expat takes in a name follows tables of its
// own, not a range a few lines could state: expat itself is asked, with the
// name as the only attribute of an element.
bool expatTakesName(const char* s)
{
    std::unique_ptr<XML_ParserStruct, ParserDeleter> parser(XML_ParserCreate("UTF-8"));
    if (!parser)
        return false;
    Probe probe{s};
    XML_SetUserData(parser.get(), &probe);
    XML_SetStartElementHandler(parser.get(), probeStart);
    const std::string text = std::string("<a ") + s + "=\"\"/>";
    const bool parsed = XML_Parse(parser.get(), text.data(), static_cast<int>(text.size()), XML_TRUE) == XML_STATUS_OK;
    return parsed && probe.same;
}

} // namespace

bool UT_isXMLName(const char* s)
{
    if (!s || !*s)
        return false;
    bool ascii = true;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(s); *p; p++)
    {
        if (*p >= 0x80)
            ascii = false;
        // Bytes beyond ASCII are judged by expat below; an ASCII byte that
        // is no name character would let the probe read something else.
        else if (p == reinterpret_cast<const unsigned char*>(s) ? !isNameStartAscii(*p) : !isNameAscii(*p))
            return false;
    }
    return ascii || expatTakesName(s);
}
