#include "xap_Prefs.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <expat.h>

#include "plat_textmode.h"
#include "ut_growbuf.h"
#include "ut_string.h"
#include "ut_xmlfeed.h"
#include "ut_xmlname.h"
#include "xap_App.h"

// What a text about to be saved holds, as a load of it is to give it back:
// names and values as the characters the text carries.
struct XAP_PrefsSavedText
{
    struct Scheme
    {
        std::string name;
        // The pairs written, which are all the scheme is to read back with.
        std::vector<std::pair<std::string, std::string>> values;
    };
    // Every scheme but the built-in one, which the file carries only for
    // reference, in the order written.
    std::vector<Scheme> schemes;
    // The current scheme's place in schemes; -1 for the built-in one.
    long current = -1;
    std::vector<std::string> recent;
    UT_uint32 maxRecent = 0;
    bool autoSave = false;
    bool useEnvLocale = false;
};

namespace
{

const char* const s_szBuiltinName = "_builtin_";
const char* const s_szCustomName = "_custom_";
// The maker's address, shown in the file's header comment.
const char* const s_szMakerAddress = "http://www.norvane.example/";

UT_Boolean isDebugKey(const char* key)
{
    return key && UT_strnicmp(key, "DeBuG", 5) == 0;
}

// Reads a preference text as a truth value: '1', 'T', 't', 'Y' or 'y' first.
UT_Boolean textIsTrue(const char* text)
{
    return text[0] && std::strchr("1TtYy", text[0]) != nullptr;
}

void appendEscapedChar(std::string& out, unsigned int c)
{
    switch (c)
    {
    case '&': out += "&amp;"; break;
    case '<': out += "&lt;"; break;
    case '>': out += "&gt;"; break;
    case '"': out += "&quot;"; break;
    default:
        if (c >= 0x20 && c <= 0x7F)
            out += static_cast<char>(c);
        else
        {
            char ref[16];
            std::snprintf(ref, sizeof(ref), "&#x%x;", c);
            out += ref;
        }
    }
}

// A scheme value: UTF-8 read as 16-bit characters, everything outside
// printable ASCII as a character reference, except a character beyond
// U+FFFF: its surrogate pair is no XML character, so it goes as UTF-8.
// meant receives the characters written, as UTF-8.
void appendValue(std::string& out, const char* value, std::string& meant)
{
    UT_GrowBuf chars;
    UT_decodeUTF8string(value, static_cast<unsigned int>(std::strlen(value)), &chars);
    if (chars.getLength() > 0)
        UT_appendUTF8(meant, chars.getPointer(0), chars.getLength());
    for (uint32_t k = 0; k < chars.getLength(); k++)
    {
        const UT_UCS2Char* c = chars.getPointer(k);
        if (c[0] >= 0xD800 && c[0] <= 0xDBFF && k + 1 < chars.getLength() && c[1] >= 0xDC00 && c[1] <= 0xDFFF)
        {
            UT_appendUTF8(out, c, 2);
            k++;
        }
        else
            appendEscapedChar(out, c[0]);
    }
}

// Length of the UTF-8 sequence at p that an XML reader accepts as one
// character, or 0.
int xmlCharLength(const unsigned char* p, size_t avail)
{
    uint32_t c = 0;
    const int n = UT_decodeUTF8sequence(p, avail, &c);
    if (n == 0 || c == 0xFFFE || c == 0xFFFF)
        return 0;
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
        return 0;
    return n;
}

bool isXmlText(const char* text)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    size_t left = std::strlen(text);
    while (left > 0)
    {
        const int n = xmlCharLength(p, left);
        if (n == 0)
            return false;
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

bool hasForbiddenControl(const char* text)
{
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; p++)
        if (*p < 0x20 && *p != '\t' && *p != '\n' && *p != '\r')
            return true;
    return false;
}

// A name (of the application, a scheme or a file) as an attribute value:
// kept as given apart from the four characters that would end or break it.
// Tabs and line ends go as references, which a reader does not turn into
// blanks; a name that is not UTF-8 goes as references of its bytes taken as
// Latin-1, so that the file still reads.  meant, when given, receives the
// characters written, as UTF-8.
void appendEscaped(std::string& out, const char* name, std::string* meant = nullptr)
{
    if (!name)
        return;
    const bool utf8 = isXmlText(name);
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; p++)
    {
        if (*p >= 0x80 && utf8)
            out += static_cast<char>(*p);
        else
            appendEscapedChar(out, *p);
        if (meant)
            *meant += utf8 || *p < 0x80 ? std::string(1, static_cast<char>(*p)) : UT_encodeUTF8char(*p);
    }
}

void appendLine(std::string& out, const char* indent, const char* name, const std::string& value)
{
    out += indent;
    out += name;
    out += "=\"";
    out += value;
    out += "\"\n";
}

// The kept count as read from the file, clamped to the int range.
UT_uint32 parseCount(const char* text)
{
    const long v = std::strtol(text, nullptr, 10);
    if (v < 0)
        return 0;
    return v > INT_MAX ? static_cast<UT_uint32>(INT_MAX) : static_cast<UT_uint32>(v);
}

void XMLCALL startElement(void* data, const XML_Char* name, const XML_Char** atts)
{
    XAP_Prefs* prefs = static_cast<XAP_Prefs*>(data);
    if (prefs->_countElementStart(name, atts))
        prefs->_startElement(name, atts);
}

void XMLCALL endElement(void* data, const XML_Char* name)
{
    XAP_Prefs* prefs = static_cast<XAP_Prefs*>(data);
    prefs->_countElementEnd(name);
    prefs->_endElement(name);
}

void XMLCALL endElement_SystemDefaultFile(void* data, const XML_Char* name)
{
    static_cast<XAP_Prefs*>(data)->_countElementEnd(name);
}

void XMLCALL startDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int)
{
    static_cast<XAP_Prefs*>(data)->_refuseRead();
}

void XMLCALL charData(void* data, const XML_Char* s, int len)
{
    static_cast<XAP_Prefs*>(data)->_charData(s, len);
}

void XMLCALL startElement_SystemDefaultFile(void* data, const XML_Char* name, const XML_Char** atts)
{
    XAP_Prefs* prefs = static_cast<XAP_Prefs*>(data);
    if (prefs->_countElementStart(name, atts))
        prefs->_startElement_SystemDefaultFile(name, atts);
}

// What the reader adds, as measured on a 64-bit build (glibc's allocator):
// a scheme with its table and its place in the name index, and a value or a
// recent file name beside the bytes of its text.
constexpr uint64_t kSchemeCost = 640;
constexpr uint64_t kValueCost = 96;
constexpr uint64_t kRecentCost = 32;

// Preferences that only read: a file about to be saved is read back by
// them, as by a front end of the same application and built-in scheme.
class ReadBack : public XAP_Prefs
{
public:
    ReadBack(XAP_App* app, const char* builtinName)
        : XAP_Prefs(app), m_builtinName(builtinName ? builtinName : "")
    {
        if (m_builtinName.empty())
            return;
        XAP_PrefsScheme* builtin = new XAP_PrefsScheme(this, m_builtinName.c_str());
        if (!addScheme(builtin))
            delete builtin;
    }
    const char* getBuiltinSchemeName() const override { return m_builtinName.empty() ? nullptr : m_builtinName.c_str(); }
    const char* getPrefsPathname() const override { return nullptr; }

    // Whether what was read is what the text was to hold.
    bool holds(const XAP_PrefsSavedText& saved)
    {
        if ((getAutoSavePrefs() != 0) != saved.autoSave || (getUseEnvLocale() != 0) != saved.useEnvLocale
            || getMaxRecent() != saved.maxRecent || !holdsRecent(saved))
            return false;
        // The schemes read follow this object's own built-in one.
        const UT_uint32 first = m_builtinName.empty() ? 0 : 1;
        for (size_t k = 0; k < saved.schemes.size(); k++)
        {
            const XAP_PrefsScheme* read = getNthScheme(first + static_cast<UT_uint32>(k));
            if (!read || !holdsScheme(*read, saved.schemes[k]))
                return false;
        }
        if (getNthScheme(first + static_cast<UT_uint32>(saved.schemes.size())))
            return false;
        const XAP_PrefsScheme* current = nullptr;
        if (saved.current >= 0)
            current = getNthScheme(first + static_cast<UT_uint32>(saved.current));
        else if (first)
            current = getNthScheme(0);
        return current && getCurrentScheme(UT_FALSE) == current;
    }

private:
    // A list longer than its kept count is cut to it when read, as the
    // list itself is at its next change.
    bool holdsRecent(const XAP_PrefsSavedText& saved) const
    {
        const size_t kept = std::min<size_t>(saved.recent.size(), saved.maxRecent);
        if (getRecentCount() != kept)
            return false;
        for (size_t k = 0; k < kept; k++)
            if (saved.recent[k] != getRecent(static_cast<UT_uint32>(k + 1)))
                return false;
        return true;
    }

    static bool holdsScheme(const XAP_PrefsScheme& read, const XAP_PrefsSavedText::Scheme& saved)
    {
        if (!read.getSchemeName() || saved.name != read.getSchemeName())
            return false;
        if (read.getNthValue(static_cast<unsigned int>(saved.values.size()), nullptr, nullptr))
            return false;
        for (const auto& pair : saved.values)
        {
            const char* value = nullptr;
            if (!read.getValue(pair.first.c_str(), &value) || pair.second != (value ? value : ""))
                return false;
        }
        return true;
    }

    std::string m_builtinName;
};

struct ParserDeleter
{
    void operator()(XML_ParserStruct* p) const { XML_ParserFree(p); }
};

struct FileCloser
{
    void operator()(FILE* fp) const { std::fclose(fp); }
};

} // namespace

// ---------------------------------------------------------------------------
// XAP_PrefsScheme

XAP_PrefsScheme::XAP_PrefsScheme(XAP_Prefs* owner, const char* name)
    : m_szName(nullptr), m_hash(13), m_pPrefs(owner), m_uTick(0)
{
    UT_cloneString(m_szName, name);
}

XAP_PrefsScheme::~XAP_PrefsScheme()
{
    std::free(m_szName);
}

UT_Boolean XAP_PrefsScheme::setSchemeName(const char* name)
{
    if (m_pListedIn)
        m_pListedIn->_unindexScheme(this);
    std::free(m_szName);
    m_szName = nullptr;
    const UT_Boolean ok = UT_cloneString(m_szName, name);
    if (m_pListedIn)
        m_pListedIn->_indexScheme(this);
    return ok;
}

// A key is written as an attribute name of the scheme's element: it must be
// a name the reader takes as it is, other than the one naming the scheme,
// and not a second spelling of a held key, which the file would not carry.
bool XAP_PrefsScheme::_holdsKey(const char* key) const
{
    if (!UT_isXMLName(key) || UT_stricmp(key, "name") == 0)
        return false;
    return m_hash.findEntry(key) || !m_hash.findEntryIgnoringCase(key);
}

UT_Boolean XAP_PrefsScheme::setValue(const char* key, const char* value)
{
    if (!_holdsKey(key))
        return UT_FALSE;
    if (!value)
        value = "";
    m_uTick++;
    UT_HashEntry* entry = m_hash.findEntry(key);
    if (!entry)
        m_hash.addEntry(key, value, nullptr);
    else if (UT_stricmp(value, entry->pszValue ? entry->pszValue : "") == 0)
        return UT_TRUE;
    else
        m_hash.setEntry(entry, value, nullptr);
    if (m_pPrefs)
        m_pPrefs->_markPrefChange(key);
    return UT_TRUE;
}

UT_Boolean XAP_PrefsScheme::setValueBool(const char* key, UT_Boolean value)
{
    return setValue(key, value ? "1" : "0");
}

UT_Boolean XAP_PrefsScheme::getValue(const char* key, const char** value) const
{
    const UT_HashEntry* entry = m_hash.findEntry(key);
    if (!entry)
        return UT_FALSE;
    if (value)
        *value = entry->pszValue;
    return UT_TRUE;
}

UT_Boolean XAP_PrefsScheme::getValueBool(const char* key, UT_Boolean* value) const
{
    *value = UT_FALSE;
    const char* text = nullptr;
    if (!getValue(key, &text) || !text || !*text)
        return UT_FALSE;
    *value = textIsTrue(text);
    return UT_TRUE;
}

UT_Boolean XAP_PrefsScheme::getNthValue(unsigned int n, const char** key, const char** value) const
{
    if (n >= static_cast<unsigned int>(m_hash.getIndexCount()))
        return UT_FALSE;
    const UT_HashEntry* entry = m_hash.getNthEntryAlpha(static_cast<int>(n));
    if (key)
        *key = entry->pszName;
    if (value)
        *value = entry->pszValue;
    return UT_TRUE;
}

// ---------------------------------------------------------------------------
// XAP_Prefs: settings, recent files, schemes, lookups

XAP_Prefs::XAP_Prefs(XAP_App* app)
    : m_pApp(app),
      m_bAutoSavePrefs(UT_TRUE),
      m_bUseEnvLocale(UT_TRUE),
      m_currentScheme(nullptr),
      m_builtinScheme(nullptr),
      m_iMaxRecent(4),
      m_ahashChanges(20),
      m_bInChangeBlock(UT_FALSE)
{
    m_parserState.m_szSelectedSchemeName = nullptr;
    _resetParserState();
}

XAP_Prefs::~XAP_Prefs()
{
    for (uint32_t k = 0; k < m_vecSchemes.getItemCount(); k++)
        delete static_cast<XAP_PrefsScheme*>(m_vecSchemes.getNthItem(k));
    for (uint32_t k = 0; k < m_vecRecent.getItemCount(); k++)
        std::free(m_vecRecent.getNthItem(k));
    for (uint32_t k = 0; k < m_vecPrefsListeners.getItemCount(); k++)
        delete static_cast<ListenerRecord*>(m_vecPrefsListeners.getNthItem(k));
    std::free(m_parserState.m_szSelectedSchemeName);
}

void XAP_Prefs::setMaxRecent(UT_uint32 k)
{
    m_iMaxRecent = k > 9 ? 9 : k;
}

UT_uint32 XAP_Prefs::getRecentCount() const
{
    return m_vecRecent.getItemCount();
}

const char* XAP_Prefs::getRecent(UT_uint32 k) const
{
    if (k == 0 || k > m_vecRecent.getItemCount())
        return nullptr;
    return static_cast<const char*>(m_vecRecent.getNthItem(k - 1));
}

void XAP_Prefs::addRecent(const char* name)
{
    if (m_iMaxRecent == 0 || !name)
        return;
    char* entry = nullptr;
    for (uint32_t k = 0; k < m_vecRecent.getItemCount(); k++)
    {
        char* old = static_cast<char*>(m_vecRecent.getNthItem(k));
        if (old == name || std::strcmp(old, name) == 0)
        {
            entry = old;
            m_vecRecent.deleteNthItem(k);
            break;
        }
    }
    if (!entry)
        entry = UT_strdup(name);
    if (!entry)
        return;
    if (m_vecRecent.insertItemAt(entry, 0) != 0)
        std::free(entry);
    _pruneRecent();
}

void XAP_Prefs::removeRecent(UT_uint32 k)
{
    if (k == 0 || k > m_vecRecent.getItemCount())
        return;
    std::free(m_vecRecent.getNthItem(k - 1));
    m_vecRecent.deleteNthItem(k - 1);
}

void XAP_Prefs::_pruneRecent()
{
    if (m_iMaxRecent == 0)
    {
        for (uint32_t k = 0; k < m_vecRecent.getItemCount(); k++)
            std::free(m_vecRecent.getNthItem(k));
        m_vecRecent.clear();
        return;
    }
    while (m_vecRecent.getItemCount() > m_iMaxRecent)
        removeRecent(m_vecRecent.getItemCount());
}

XAP_PrefsScheme* XAP_Prefs::getNthScheme(UT_uint32 n) const
{
    if (n >= m_vecSchemes.getItemCount())
        return nullptr;
    return static_cast<XAP_PrefsScheme*>(m_vecSchemes.getNthItem(n));
}

XAP_PrefsScheme* XAP_Prefs::getScheme(const char* name) const
{
    if (!name)
        return nullptr;
    const auto found = m_schemesByName.find(UT_lowerAscii(name));
    if (found == m_schemesByName.end())
        return nullptr;
    XAP_PrefsScheme* first = getNthScheme(*found->second.begin());
    m_iSchemeNamesCompared++;
    return UT_stricmp(first->getSchemeName(), name) == 0 ? first : nullptr;
}

void XAP_Prefs::_indexScheme(const XAP_PrefsScheme* scheme)
{
    if (!scheme->getSchemeName())
        return;
    m_schemesByName[UT_lowerAscii(scheme->getSchemeName())].insert(scheme->m_iListedAt);
    m_iSchemeIndexChanges++;
}

void XAP_Prefs::_unindexScheme(const XAP_PrefsScheme* scheme)
{
    if (!scheme->getSchemeName())
        return;
    const auto found = m_schemesByName.find(UT_lowerAscii(scheme->getSchemeName()));
    if (found == m_schemesByName.end())
        return;
    found->second.erase(scheme->m_iListedAt);
    if (found->second.empty())
        m_schemesByName.erase(found);
    m_iSchemeIndexChanges++;
}

UT_Boolean XAP_Prefs::addScheme(XAP_PrefsScheme* scheme)
{
    const char* name = scheme->getSchemeName();
    const char* builtin = getBuiltinSchemeName();
    if (name && builtin && UT_stricmp(name, builtin) == 0)
        m_builtinScheme = scheme;
    const uint32_t place = m_vecSchemes.getItemCount();
    if (m_vecSchemes.addItem(scheme) != 0)
        return UT_FALSE;
    scheme->m_pListedIn = this;
    scheme->m_iListedAt = place;
    _indexScheme(scheme);
    return UT_TRUE;
}

UT_Boolean XAP_Prefs::setCurrentScheme(const char* name)
{
    XAP_PrefsScheme* scheme = getScheme(name);
    if (!scheme)
        return UT_FALSE;
    m_currentScheme = scheme;
    return UT_TRUE;
}

XAP_PrefsScheme* XAP_Prefs::getCurrentScheme(UT_Boolean create)
{
    if (!create || !m_currentScheme || !m_currentScheme->getSchemeName()
        || std::strcmp(m_currentScheme->getSchemeName(), s_szBuiltinName) != 0)
        return m_currentScheme;
    if (setCurrentScheme(s_szCustomName))
        return m_currentScheme;
    XAP_PrefsScheme* custom = new XAP_PrefsScheme(this, s_szCustomName);
    if (!addScheme(custom))
    {
        delete custom;
        return m_currentScheme;
    }
    m_currentScheme = custom;
    return m_currentScheme;
}

UT_Boolean XAP_Prefs::getPrefsValue(const char* key, const char** value) const
{
    if (!m_currentScheme || !m_builtinScheme)
        return UT_FALSE;
    if (m_currentScheme->getValue(key, value) || m_builtinScheme->getValue(key, value))
        return UT_TRUE;
    if (!isDebugKey(key))
        return UT_FALSE;
    if (value)
        *value = "";
    return UT_TRUE;
}

UT_Boolean XAP_Prefs::getPrefsValueBool(const char* key, UT_Boolean* value) const
{
    if (!m_currentScheme || !m_builtinScheme)
        return UT_FALSE;
    if (m_currentScheme->getValueBool(key, value) || m_builtinScheme->getValueBool(key, value))
        return UT_TRUE;
    if (!isDebugKey(key))
        return UT_FALSE;
    *value = UT_FALSE;
    return UT_TRUE;
}

// ---------------------------------------------------------------------------
// XAP_Prefs: listeners

void XAP_Prefs::addListener(PrefsListener fn, void* data)
{
    ListenerRecord* record = new ListenerRecord{fn, data};
    if (m_vecPrefsListeners.addItem(record) != 0)
        delete record;
}

void XAP_Prefs::removeListener(PrefsListener fn, void* data)
{
    uint32_t k = 0;
    while (k < m_vecPrefsListeners.getItemCount())
    {
        ListenerRecord* record = static_cast<ListenerRecord*>(m_vecPrefsListeners.getNthItem(k));
        if (record->m_pFunc == fn && (!data || record->m_pData == data))
        {
            m_vecPrefsListeners.deleteNthItem(k);
            delete record;
        }
        else
            k++;
    }
}

void XAP_Prefs::startBlockChange()
{
    m_bInChangeBlock = UT_TRUE;
}

void XAP_Prefs::endBlockChange()
{
    if (!m_bInChangeBlock)
        return;
    m_bInChangeBlock = UT_FALSE;
    _sendPrefsSignal(&m_ahashChanges);
}

void XAP_Prefs::_markPrefChange(const char* key)
{
    void* const changed = reinterpret_cast<void*>(static_cast<uintptr_t>(1));
    if (!m_bInChangeBlock)
    {
        UT_AlphaHashTable single(3);
        single.addEntry(key, nullptr, changed);
        _sendPrefsSignal(&single);
        return;
    }
    UT_HashEntry* entry = m_ahashChanges.findEntry(key);
    if (entry)
        m_ahashChanges.setEntry(entry, nullptr, changed);
    else
        m_ahashChanges.addEntry(key, nullptr, changed);
}

void XAP_Prefs::_sendPrefsSignal(UT_AlphaHashTable* changedKeys)
{
    // Counted again on every round, since a listener may remove itself.
    for (uint32_t k = 0; k < m_vecPrefsListeners.getItemCount(); k++)
    {
        const ListenerRecord* record = static_cast<ListenerRecord*>(m_vecPrefsListeners.getNthItem(k));
        record->m_pFunc(m_pApp, this, changedKeys, record->m_pData);
    }
}

// ---------------------------------------------------------------------------
// XAP_Prefs: reading the file

void XAP_Prefs::_resetParserState()
{
    m_parserState.m_parserStatus = UT_TRUE;
    m_parserState.m_bFoundQelPreferences = UT_FALSE;
    m_parserState.m_bFoundSelect = UT_FALSE;
    m_parserState.m_bFoundRecent = UT_FALSE;
    std::free(m_parserState.m_szSelectedSchemeName);
    m_parserState.m_szSelectedSchemeName = nullptr;
    m_parserState.m_parser = nullptr;
    m_parserState.m_iUsed = 0;
    m_parserState.m_kept.reset(new UT_XMLKept);
}

UT_Boolean XAP_Prefs::_chargeRead(uint64_t bytes)
{
    m_parserState.m_iUsed += bytes;
    if (m_parserState.m_iUsed <= m_iReadBudget)
        return UT_TRUE;
    _refuseRead();
    return UT_FALSE;
}

void XAP_Prefs::_refuseRead()
{
    m_parserState.m_parserStatus = UT_FALSE;
    // Nothing more of the block already read is parsed.
    if (m_parserState.m_parser)
        XML_StopParser(m_parserState.m_parser, XML_FALSE);
}

UT_Boolean XAP_Prefs::_countElementStart(const char* name, const char** atts)
{
    if (!m_parserState.m_parserStatus)
        return UT_FALSE;
    UT_XMLKept& kept = *m_parserState.m_kept;
    m_parserState.m_iUsed -= kept.reserved();
    const uint64_t used = m_parserState.m_iUsed;
    const uint64_t room = m_iReadBudget > used ? m_iReadBudget - used : 0;
    if (!_chargeRead(kept.newNames(name, atts, room) + UT_XMLKept::openElement(name)))
        return UT_FALSE;
    // The next start tag of the block, reserved until expat hands it over.
    kept.tagStarted();
    return _chargeRead(kept.reserved());
}

void XAP_Prefs::_countElementEnd(const char* name)
{
    const uint64_t open = UT_XMLKept::openElement(name);
    m_parserState.m_iUsed -= open < m_parserState.m_iUsed ? open : m_parserState.m_iUsed;
}

UT_Boolean XAP_Prefs::_readXML(const char* path, bool systemDefaults)
{
    return _readXMLFrom(path ? plat_fopen(path, "r") : nullptr, systemDefaults);
}

UT_Boolean XAP_Prefs::_readXMLFrom(FILE* file, bool systemDefaults)
{
    std::unique_ptr<FILE, FileCloser> fp(file);
    m_parserState.m_feedCounts = UT_XMLFeedCounts();
    if (!fp)
        return UT_FALSE;
    std::unique_ptr<XML_ParserStruct, ParserDeleter> parser(XML_ParserCreate(nullptr));
    if (!parser)
        return UT_FALSE;
    XML_SetUserData(parser.get(), this);
    if (systemDefaults)
        XML_SetElementHandler(parser.get(), startElement_SystemDefaultFile, endElement_SystemDefaultFile);
    else
    {
        XML_SetElementHandler(parser.get(), startElement, endElement);
        XML_SetCharacterDataHandler(parser.get(), charData);
    }
    XML_SetStartDoctypeDeclHandler(parser.get(), startDoctype);
    m_parserState.m_parser = parser.get();
    UT_XMLFeedSteps steps;
    steps.read = [this, &fp](char* buf, unsigned int count) {
        if (!m_parserState.m_kept->nextBlockFits(m_parserState.m_iUsed, m_iReadBudget,
                                                 m_parserState.m_feedCounts.unfinished, count))
            return -1;
        const size_t len = std::fread(buf, 1, count, fp.get());
        return std::ferror(fp.get()) ? -1 : static_cast<int>(len);
    };
    // A start tag that would make expat keep more than the budget leaves
    // beside the block's buffer is refused before expat reads it.
    steps.admit = [this](const char* buf, int n) {
        return m_parserState.m_kept->admitsBlock(buf, static_cast<size_t>(n), m_parserState.m_iUsed, m_iReadBudget,
                                                 m_parserState.m_feedCounts.unfinished);
    };
    steps.keepGoing = [this]() { return m_parserState.m_parserStatus != UT_FALSE; };
    const UT_XMLFeedResult fed = UT_feedXML(parser.get(), steps, &m_parserState.m_feedCounts);
    m_parserState.m_parser = nullptr;
    return fed == UT_XMLFEED_DONE ? UT_TRUE : UT_FALSE;
}

UT_Boolean XAP_Prefs::loadPrefsFile()
{
    const char* path = getPrefsPathname();
    return _loadPrefs(path ? plat_fopen(path, "r") : nullptr);
}

UT_Boolean XAP_Prefs::_loadPrefs(FILE* file)
{
    _resetParserState();
    UT_Boolean ok = _readXMLFrom(file, false);
    ok = ok && m_parserState.m_bFoundQelPreferences && m_parserState.m_bFoundSelect
         && setCurrentScheme(m_parserState.m_szSelectedSchemeName);
    std::free(m_parserState.m_szSelectedSchemeName);
    m_parserState.m_szSelectedSchemeName = nullptr;
    return ok;
}

UT_Boolean XAP_Prefs::loadSystemDefaultPrefsFile(const char* path)
{
    // The defaults are set into the built-in scheme.
    if (!m_builtinScheme)
        return UT_FALSE;
    _resetParserState();
    return _readXML(path, true);
}

const char* XAP_Prefs::_appName() const
{
    const char* name = m_pApp ? m_pApp->getApplicationName() : nullptr;
    return name ? name : "";
}

void XAP_Prefs::_startElement(const char* name, const char** atts)
{
    if (!m_parserState.m_parserStatus)
        return;
    if (UT_stricmp(name, "QelPreferences") == 0)
        _startRoot(atts);
    else if (UT_stricmp(name, "Select") == 0)
        _startSelect(atts);
    else if (UT_stricmp(name, "Scheme") == 0)
        _startScheme(atts);
    else if (UT_stricmp(name, "Recent") == 0)
        _startRecent(atts);
}

void XAP_Prefs::_endElement(const char* name)
{
}

void XAP_Prefs::_charData(const char* s, int len)
{
}

void XAP_Prefs::_startRoot(const char** atts)
{
    m_parserState.m_bFoundQelPreferences = UT_TRUE;
    for (const char** a = atts; a[0]; a += 2)
        if (UT_stricmp(a[0], "app") == 0 && UT_stricmp(a[1], _appName()) != 0)
            m_parserState.m_parserStatus = UT_FALSE;
}

void XAP_Prefs::_startSelect(const char** atts)
{
    m_parserState.m_bFoundSelect = UT_TRUE;
    bool named = false;
    for (const char** a = atts; a[0]; a += 2)
    {
        if (UT_stricmp(a[0], "scheme") == 0)
        {
            std::free(m_parserState.m_szSelectedSchemeName);
            m_parserState.m_szSelectedSchemeName = UT_strdup(a[1]);
            if (!m_parserState.m_szSelectedSchemeName)
                m_parserState.m_parserStatus = UT_FALSE;
            named = a[1][0] != 0;
        }
        else if (UT_stricmp(a[0], "autosaveprefs") == 0)
            m_bAutoSavePrefs = a[1][0] == '1';
        else if (UT_stricmp(a[0], "useenvlocale") == 0)
            m_bUseEnvLocale = a[1][0] == '1';
    }
    if (!named)
        m_parserState.m_parserStatus = UT_FALSE;
}

// A scheme named like the built-in one or like a scheme already present is
// skipped, and so is one without a name: neither is an error.
void XAP_Prefs::_startScheme(const char** atts)
{
    std::unique_ptr<XAP_PrefsScheme> scheme(new XAP_PrefsScheme(this, nullptr));
    const char* builtin = getBuiltinSchemeName();
    for (const char** a = atts; a[0]; a += 2)
    {
        if (UT_stricmp(a[0], "name") != 0)
        {
            scheme->setValue(a[0], a[1]);
            continue;
        }
        if ((builtin && UT_stricmp(a[1], builtin) == 0) || getScheme(a[1]))
            return;
        scheme->setSchemeName(a[1]);
    }
    if (!scheme->getSchemeName())
        return;
    uint64_t cost = kSchemeCost + std::strlen(scheme->getSchemeName());
    for (const char** a = atts; a[0]; a += 2)
        cost += kValueCost + std::strlen(a[0]) + std::strlen(a[1]);
    if (!_chargeRead(cost))
        return;
    if (addScheme(scheme.get()))
        scheme.release();
    else
        m_parserState.m_parserStatus = UT_FALSE;
}

void XAP_Prefs::_startRecent(const char** atts)
{
    m_parserState.m_bFoundRecent = UT_TRUE;
    for (const char** a = atts; a[0]; a += 2)
    {
        if (UT_stricmp(a[0], "max") == 0)
            setMaxRecent(parseCount(a[1]));
        else if (UT_strnicmp(a[0], "name", 4) == 0)
        {
            if (!_chargeRead(kRecentCost + std::strlen(a[1])))
                return;
            char* copy = UT_strdup(a[1]);
            if (!copy || m_vecRecent.addItem(copy) != 0)
            {
                std::free(copy);
                m_parserState.m_parserStatus = UT_FALSE;
            }
        }
    }
    _pruneRecent();
}

void XAP_Prefs::_startElement_SystemDefaultFile(const char* name, const char** atts)
{
    if (UT_stricmp(name, "SystemDefaults") != 0 || !m_builtinScheme)
        return;
    for (const char** a = atts; a[0]; a += 2)
        if (UT_stricmp(a[0], "name") != 0)
        {
            if (!_chargeRead(kValueCost + std::strlen(a[0]) + std::strlen(a[1])))
                return;
            m_builtinScheme->setValue(a[0], a[1]);
        }
}

// ---------------------------------------------------------------------------
// XAP_Prefs: writing the file

void XAP_Prefs::_writeHeader(std::string& out) const
{
    static const char* const s_rule =
        "<!-- =====================================================================  -->\n";
    out += s_rule;
    out += "<!-- This file contains Vendrel Preferences.  Vendrel is a suite of Open  -->\n";
    out += "<!-- Source desktop applications developed by Norvane, Inc.  Information  -->\n";
    std::string about = "<!-- about this application can be found at ";
    about += s_szMakerAddress;
    about.resize(76, ' ');
    out += about + "-->\n";
    out += "<!-- You should not edit this file by hand.                                 -->\n";
    out += s_rule;
    out += "\n";

    out += "\n<QelPreferences app=\"";
    appendEscaped(out, _appName());
    out += "\" ver=\"1.0\">\n";

    out += "\n\t<Select\n";
    std::string scheme;
    appendEscaped(scheme, m_currentScheme ? m_currentScheme->getSchemeName() : nullptr);
    appendLine(out, "\t    ", "scheme", scheme);
    appendLine(out, "\t    ", "autosaveprefs", m_bAutoSavePrefs ? "1" : "0");
    appendLine(out, "\t    ", "useenvlocale", m_bUseEnvLocale ? "1" : "0");
    out += "\t/>\n";
}

void XAP_Prefs::_writeScheme(std::string& out, const XAP_PrefsScheme* scheme, XAP_PrefsSavedText& saved) const
{
    const bool isBuiltin = scheme == m_builtinScheme;
    // The built-in scheme's text is not read back: its notes go nowhere.
    XAP_PrefsSavedText::Scheme unread;
    if (!isBuiltin)
        saved.schemes.emplace_back();
    XAP_PrefsSavedText::Scheme& record = isBuiltin ? unread : saved.schemes.back();
    if (scheme == m_currentScheme && !isBuiltin)
        saved.current = static_cast<long>(saved.schemes.size()) - 1;
    if (isBuiltin)
    {
        out += "\n\t<!-- The following scheme, ";
        out += scheme->getSchemeName() ? scheme->getSchemeName() : "";
        out += ", contains the built-in application\n"
               "\t**** defaults and adjusted by the installation system defaults.  This scheme\n"
               "\t**** is only written here as a reference.  Any schemes following this one\n"
               "\t**** only list values that deviate from the built-in values.\n"
               "\t**** Items values must observe XML encoding for double quote (&quot;),\n"
               "\t**** ampersand (&amp;), and angle brackets (&lt; and &gt;).\n"
               "\t-->\n";
    }
    out += "\n\t<Scheme\n";
    std::string name;
    appendEscaped(name, scheme->getSchemeName(), &record.name);
    appendLine(out, "\t\t", "name", name);

    const char* key = nullptr;
    const char* value = nullptr;
    for (unsigned int n = 0; scheme->getNthValue(n, &key, &value); n++)
    {
        if (!value)
            value = "";
        // A key the built-in scheme lacks is written whatever its value, so
        // that an empty one is not lost.
        const char* builtinValue = nullptr;
        if (!isBuiltin && !isDebugKey(key) && m_builtinScheme && m_builtinScheme->getValue(key, &builtinValue)
            && std::strcmp(value, builtinValue ? builtinValue : "") == 0)
            continue;
        std::string text;
        std::string meant;
        appendValue(text, value, meant);
        appendLine(out, "\t\t", key, text);
        record.values.emplace_back(key, std::move(meant));
    }
    out += "\t\t/>\n";
}

// A name holding a control character that XML cannot carry at all is left
// out, so that the rest of the file stays readable.
void XAP_Prefs::_writeRecent(std::string& out, XAP_PrefsSavedText& saved) const
{
    out += "\n\t<Recent\n";
    appendLine(out, "\t\t", "max", std::to_string(m_iMaxRecent));
    unsigned int written = 0;
    for (uint32_t k = 1; k <= getRecentCount(); k++)
    {
        if (hasForbiddenControl(getRecent(k)))
            continue;
        std::string text;
        saved.recent.emplace_back();
        appendEscaped(text, getRecent(k), &saved.recent.back());
        appendLine(out, "\t\t", ("name" + std::to_string(++written)).c_str(), text);
    }
    out += "\t\t/>\n";
}

// The reader itself judges the text, with the budget the next load will
// have, so that what is written and what is read cannot drift apart: the
// text must load, and give back what it was written to hold.  It is read
// from memory: a text-mode file gives back exactly the bytes written to it,
// so the reader sees the same either way.
UT_Boolean XAP_Prefs::_readsBack(const std::string& text, const XAP_PrefsSavedText& saved) const
{
    ReadBack back(m_pApp, getBuiltinSchemeName());
    back._setReadBudget(m_iReadBudget);
    if (!back._loadPrefs(fmemopen(const_cast<char*>(text.data()), text.size(), "r")))
        return UT_FALSE;
    return back.holds(saved) ? UT_TRUE : UT_FALSE;
}

UT_Boolean XAP_Prefs::savePrefsFile()
{
    const char* path = getPrefsPathname();
    if (!path)
        return UT_FALSE;

    std::string out;
    XAP_PrefsSavedText saved;
    saved.autoSave = m_bAutoSavePrefs != 0;
    saved.useEnvLocale = m_bUseEnvLocale != 0;
    saved.maxRecent = m_iMaxRecent;
    _writeHeader(out);
    for (uint32_t k = 0; k < m_vecSchemes.getItemCount(); k++)
        _writeScheme(out, getNthScheme(k), saved);
    _writeRecent(out, saved);
    out += "\n</QelPreferences>\n";
    // A file the reader would refuse, or read as something else, is not
    // written.
    if (!_readsBack(out, saved))
        return UT_FALSE;

    FILE* fp = plat_fopen(path, "w");
    if (!fp)
        return UT_FALSE;
    // A full disk must not leave a cut file reported as saved.
    bool ok = std::fwrite(out.data(), 1, out.size(), fp) == out.size();
    ok = std::fflush(fp) == 0 && ok;
    ok = std::fclose(fp) == 0 && ok;
    return ok ? UT_TRUE : UT_FALSE;
}
