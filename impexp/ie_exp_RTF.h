// RTF exporter: a first walk collects the colour and font tables, then the
// header is written, a second walk writes the body, and the trailer closes
// the file's group.
#ifndef LEKVANO_IE_EXP_RTF_H
#define LEKVANO_IE_EXP_RTF_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <unordered_map>

#include "ie_exp.h"
#include "ie_exp_Listener.h"
#include "ut_vector.h"

class PP_AttrProp;
class s_RTF_ListenerWriteDoc;
class s_RTF_ListenerGetProps;

// A font entry is keyed by the identity of the three formatting sets that
// decide a run's font, not by the font's name.
struct _rtf_font_info
{
    const PP_AttrProp* m_pSpanAP;
    const PP_AttrProp* m_pBlockAP;
    const PP_AttrProp* m_pSectionAP;
};

// Lets the font table find an entry by its key without a search.
struct _rtf_font_info_hash
{
    size_t operator()(const _rtf_font_info& fi) const;
};
struct _rtf_font_info_equal
{
    bool operator()(const _rtf_font_info& a, const _rtf_font_info& b) const;
};

// Colour values are keyed in lower case, as they are matched ignoring case.
// Counts the keys it compares, so that a lookup's cost can be seen.
struct _rtf_color_key_equal
{
    uint64_t* pCompares;
    bool operator()(const std::string& a, const std::string& b) const;
};

// Formatting set indexes of one walk as a key: the walks look one up at
// every run, so a hash rather than an ordered search.
struct _rtf_api_hash
{
    template <size_t N>
    size_t operator()(const std::array<APIndex, N>& key) const
    {
        size_t h = 0;
        for (const APIndex api : key)
            h = h * 0x9e3779b97f4a7c15ULL + api;
        return h;
    }
};

class IE_Exp_RTF : public IE_Exp, public IE_ExpRow<IE_Exp_RTF, IE_Format_RTF>
{
public:
    IE_Exp_RTF(PD_Document* pDocument);
    ~IE_Exp_RTF() override;

    // The clock behind the picture tags. Null restores time(); tests that
    // compare output byte for byte install a fixed one.
    typedef time_t (*TimeSource)();
    static void setTimeSource(TimeSource source);
    static time_t currentTime();

    // While a capture is set, everything written goes into it instead of the
    // output, so that keywords worked out once can be written again as they
    // are; null ends the capture.
    void write(const char* sz) override;
    void write(const char* sz, unsigned int length) override;
    void _rtf_capture(std::string* pText);

    int _findColor(const char* szColor) const;
    // Colour keys compared by the lookups so far.
    uint64_t _colorKeyCompares() const { return m_iColorKeyCompares; }
    void _addColor(const char* szColor);
    int _findFont(const _rtf_font_info* pfi) const;
    void _addFont(const _rtf_font_info* pfi);
    void _rtf_compute_font_properties(const _rtf_font_info* pfi, const char** pszName,
                                      const char** pszFamily, int* pPitch,
                                      UT_Boolean* pTrueType) const;
    // The character set a font entry declares for a font of this name:
    // kCyrillicCharset when the name needs the Cyrillic code page, else 0.
    static constexpr int kCyrillicCharset = 204;
    static int _rtf_font_charset(const char* szFontName);

    // Writing primitives: every byte of RTF goes through these.
    void _rtf_open_brace();
    void _rtf_close_brace();
    void _rtf_keyword(const char* szKey);
    void _rtf_keyword(const char* szKey, int d);
    void _rtf_keyword_hex2(const char* szKey, int d);
    void _rtf_keyword_ifnotdefault(const char* szKey, const char* szValue, int defaultValue);
    void _rtf_keyword_ifnotdefault_twips(const char* szKey, const char* szValue,
                                         int defaultValue);
    void _rtf_nonascii_hex2(int d);
    void _rtf_semi();
    void _rtf_fontname(const char* szFontName);
    void _rtf_chardata(const char* pbuf, unsigned int buflen);
    void _rtf_nl();
    // A control symbol such as \~ ends itself: text after it needs no blank.
    void _rtf_control_symbol(char c);
    // Writes RTF assembled elsewhere; bEndsWithKeyword: it ends in a control
    // word, so text that follows needs a blank.  Nothing is written, and the
    // blank rule is unchanged, when the text is empty.
    void _rtf_prepared(const char* pbuf, unsigned int buflen, UT_Boolean bEndsWithKeyword);
    UT_Boolean _rtf_last_was_keyword() const;

    UT_Boolean _write_rtf_header();
    UT_Boolean _write_rtf_trailer();

protected:
    StatusCode _writeDocument() override;

private:
    s_RTF_ListenerWriteDoc* m_pListenerWriteDoc;
    s_RTF_ListenerGetProps* m_pListenerGetProps;
    UT_Vector m_vecColors; // of owned char*; entry 0 is always black
    UT_Vector m_vecFonts;  // of owned _rtf_font_info*
    // The index in m_vecFonts of each key, the first entry of a key when it was added twice.
    std::unordered_map<_rtf_font_info, int, _rtf_font_info_hash, _rtf_font_info_equal> m_fontIndex;
    uint64_t m_iColorKeyCompares;
    // The index in m_vecColors of each lower-cased colour value, the first
    // entry of a value when it was added twice.
    std::unordered_map<std::string, int, std::hash<std::string>, _rtf_color_key_equal> m_colorIndex;
    UT_Boolean m_bLastWasKeyword;
    std::string* m_pCapture; // not owned
    // While a document is written, its bytes gather here and reach the
    // base's write in large blocks: a stream call for every keyword and
    // piece of text costs more than the copy.  Null at other times, and
    // when it could not be had; then every write goes straight through.
    std::unique_ptr<char[]> m_pOutput;
    unsigned int m_iOutputUsed;
    // Hands what is gathered to the base's write.
    void _rtf_flush_output();
    // The header, the body's walk and the trailer.
    StatusCode _rtf_write_output();

    static TimeSource s_timeSource;
};

#endif
