// The application's settings: named sets of key/value strings (schemes), the
// most recently used files, listeners told which keys changed, and the XML
// file all of it is kept in.  A built-in scheme carries the application's
// defaults; other schemes hold only what the user changed; one scheme is
// current, and a lookup tries it before the built-in one.
//
// The front end derives from XAP_Prefs and supplies the built-in scheme's
// name and the file's path.
#ifndef LEKVANO_XAP_PREFS_H
#define LEKVANO_XAP_PREFS_H

#include <cstdint>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>

#include "ut_alphahash.h"
#include "ut_types.h"
#include "ut_vector.h"
#include "ut_xmlfeed.h"
#include "ut_xmlkept.h"

class XAP_App;
class XAP_Prefs;
struct XAP_PrefsSavedText;

class XAP_PrefsScheme
{
public:
    // A null or empty name leaves the scheme without one.
    XAP_PrefsScheme(XAP_Prefs* owner, const char* name);
    ~XAP_PrefsScheme();
    XAP_PrefsScheme(const XAP_PrefsScheme&) = delete;
    XAP_PrefsScheme& operator=(const XAP_PrefsScheme&) = delete;

    const char* getSchemeName() const { return m_szName; }
    UT_Boolean setSchemeName(const char* name);

    // UT_FALSE for a key the preferences file cannot hold: one that is not
    // an XML name, "name" in any letter case (the file's name of the
    // scheme), or one differing only in letter case from a held key.  Such
    // a call changes nothing, not even the tick, and tells no one.  Any
    // other call raises the tick; a value equal to the stored one ignoring
    // case is neither stored nor reported to the owner.
    UT_Boolean setValue(const char* key, const char* value);
    UT_Boolean setValueBool(const char* key, UT_Boolean value);
    // Keys are matched exactly.
    UT_Boolean getValue(const char* key, const char** value) const;
    // UT_FALSE (and *value false) when the key is absent or its value empty.
    UT_Boolean getValueBool(const char* key, UT_Boolean* value) const;
    // The n-th pair in case-insensitive order of the keys.
    UT_Boolean getNthValue(unsigned int n, const char** key, const char** value) const;

    // Raised by every setValue: readers compare it with a tick they kept.
    UT_uint32 getTick() const { return m_uTick; }

protected:
    char* m_szName;
    UT_AlphaHashTable m_hash;
    XAP_Prefs* m_pPrefs;
    UT_uint32 m_uTick;

private:
    bool _holdsKey(const char* key) const;

    friend class XAP_Prefs;
    // The preferences the scheme was added to, told when its name changes,
    // and its place in their schemes.
    XAP_Prefs* m_pListedIn = nullptr;
    uint32_t m_iListedAt = 0;
};

// Told of changed keys: (application, preferences, table of the changed keys
// (entry names), the data given with the listener).
typedef void (*PrefsListener)(XAP_App* app, XAP_Prefs* prefs, UT_AlphaHashTable* changed, void* data);

class XAP_Prefs
{
public:
    explicit XAP_Prefs(XAP_App* app);
    virtual ~XAP_Prefs();
    XAP_Prefs(const XAP_Prefs&) = delete;
    XAP_Prefs& operator=(const XAP_Prefs&) = delete;

    // The front end's: the built-in scheme's name, and the path of the
    // preferences file (null when there is none).
    virtual const char* getBuiltinSchemeName() const = 0;
    virtual const char* getPrefsPathname() const = 0;

    UT_Boolean getAutoSavePrefs() const { return m_bAutoSavePrefs; }
    void setAutoSavePrefs(UT_Boolean b) { m_bAutoSavePrefs = b; }
    UT_Boolean getUseEnvLocale() const { return m_bUseEnvLocale; }
    void setUseEnvLocale(UT_Boolean b) { m_bUseEnvLocale = b; }
    UT_uint32 getMaxRecent() const { return m_iMaxRecent; }
    // At most 9.
    void setMaxRecent(UT_uint32 k);

    // Recent files count from 1, the most recent first.
    UT_uint32 getRecentCount() const;
    const char* getRecent(UT_uint32 k) const;
    void addRecent(const char* name);
    void removeRecent(UT_uint32 k);

    XAP_PrefsScheme* getNthScheme(UT_uint32 n) const;
    // Matched ignoring case.
    XAP_PrefsScheme* getScheme(const char* name) const;
    // Takes the scheme over; one named like the built-in scheme becomes it.
    UT_Boolean addScheme(XAP_PrefsScheme* scheme);
    UT_Boolean setCurrentScheme(const char* name);
    // With create, a current "_builtin_" scheme gives way to "_custom_",
    // made when missing.
    XAP_PrefsScheme* getCurrentScheme(UT_Boolean create = UT_FALSE);

    // The current scheme's value, else the built-in one's; a key beginning
    // with "DeBuG" always has one ("" or false).  UT_FALSE without both a
    // current and a built-in scheme.
    UT_Boolean getPrefsValue(const char* key, const char** value) const;
    UT_Boolean getPrefsValueBool(const char* key, UT_Boolean* value) const;

    void addListener(PrefsListener fn, void* data);
    // Every record of fn with this data, or with any data when data is null.
    void removeListener(PrefsListener fn, void* data);
    // Changes inside a block are told together at its end.
    void startBlockChange();
    void endBlockChange();

    // What reading a file may cost, in bytes of estimated memory: what it
    // adds (schemes, values, recent names) and what expat keeps on the way
    // (every distinct element and attribute name, the open elements, the
    // unfinished token).  A file past it, or with a DOCTYPE (which the file
    // never has, and whose declarations expat would keep beyond any count),
    // fails to load; what was read before stays.
    static constexpr uint64_t kReadBudget = uint64_t(256) << 20;

    UT_Boolean loadPrefsFile();
    // UT_FALSE also when the file could not be written whole, and when
    // loadPrefsFile, with this object's budget, would not read the file:
    // such a file is not written, and the old one stays as it was.
    UT_Boolean savePrefsFile();
    // Sets the attributes of every SystemDefaults element into the built-in
    // scheme, which must exist.
    UT_Boolean loadSystemDefaultPrefsFile(const char* path);

    // Called by XAP_PrefsScheme::setValue.
    void _markPrefChange(const char* key);

    // Reader's element handlers.
    void _startElement(const char* name, const char** atts);
    void _endElement(const char* name);
    void _charData(const char* s, int len);
    void _startElement_SystemDefaultFile(const char* name, const char** atts);
    // Reached from the parser's callbacks before the handlers above: false
    // when the element passes the budget.
    UT_Boolean _countElementStart(const char* name, const char** atts);
    void _countElementEnd(const char* name);
    void _refuseRead();

protected:
    void _pruneRecent();
    void _sendPrefsSignal(UT_AlphaHashTable* changedKeys);
    // What the last file read cost expat.
    const UT_XMLFeedCounts& _lastReadCounts() const { return m_parserState.m_feedCounts; }
    // The budget of the reads to come, and what the last read counted.
    void _setReadBudget(uint64_t bytes) { m_iReadBudget = bytes; }
    uint64_t _lastReadCost() const { return m_parserState.m_iUsed; }
    // Scheme names compared with a name looked up, over the object's life.
    uint64_t _schemeNamesCompared() const { return m_iSchemeNamesCompared; }
    // Schemes put into or taken out of the name index, over the object's
    // life.
    uint64_t _schemeIndexChanges() const { return m_iSchemeIndexChanges; }

private:
    struct ListenerRecord
    {
        PrefsListener m_pFunc;
        void* m_pData;
    };

    friend class XAP_PrefsScheme;
    // A listed scheme leaves the name index before its name changes and
    // comes back under the new one.
    void _indexScheme(const XAP_PrefsScheme* scheme);
    void _unindexScheme(const XAP_PrefsScheme* scheme);

    void _resetParserState();
    // Counts bytes of the read; false, with the read stopped, once past the
    // budget.
    UT_Boolean _chargeRead(uint64_t bytes);
    UT_Boolean _readXML(const char* path, bool systemDefaults);
    // Takes the stream over; null when it could not be opened.
    UT_Boolean _readXMLFrom(FILE* file, bool systemDefaults);
    UT_Boolean _loadPrefs(FILE* file);
    // Whether the text, as a preferences file, loads and holds what the
    // writer put into it.
    UT_Boolean _readsBack(const std::string& text, const XAP_PrefsSavedText& saved) const;
    void _startRoot(const char** atts);
    void _startSelect(const char** atts);
    void _startScheme(const char** atts);
    void _startRecent(const char** atts);
    const char* _appName() const;
    void _writeHeader(std::string& out) const;
    // Each writer also notes in saved what a load of its text is to give.
    void _writeScheme(std::string& out, const XAP_PrefsScheme* scheme, XAP_PrefsSavedText& saved) const;
    void _writeRecent(std::string& out, XAP_PrefsSavedText& saved) const;

    XAP_App* m_pApp;
    UT_Boolean m_bAutoSavePrefs;
    UT_Boolean m_bUseEnvLocale;
    UT_Vector m_vecSchemes;
    // The places of the schemes of each name, by the name with ASCII
    // letters in lower case: a file of many schemes checks each new name
    // against all the earlier ones, and a rename moves one place from one
    // name to another.  The lowest place is the first of a name, the one
    // found.
    std::unordered_map<std::string, std::set<uint32_t>> m_schemesByName;
    mutable uint64_t m_iSchemeNamesCompared = 0;
    uint64_t m_iSchemeIndexChanges = 0;
    XAP_PrefsScheme* m_currentScheme;
    XAP_PrefsScheme* m_builtinScheme;
    UT_uint32 m_iMaxRecent;
    UT_Vector m_vecRecent;
    UT_Vector m_vecPrefsListeners;
    UT_AlphaHashTable m_ahashChanges;
    UT_Boolean m_bInChangeBlock;

    struct
    {
        UT_Boolean m_parserStatus;
        UT_Boolean m_bFoundQelPreferences;
        UT_Boolean m_bFoundSelect;
        UT_Boolean m_bFoundRecent;
        char* m_szSelectedSchemeName;
        UT_XMLFeedCounts m_feedCounts;
        XML_Parser m_parser;
        uint64_t m_iUsed;
        std::unique_ptr<UT_XMLKept> m_kept;
    } m_parserState;
    uint64_t m_iReadBudget = kReadBudget;
};

#endif
