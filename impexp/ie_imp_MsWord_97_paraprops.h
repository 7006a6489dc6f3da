// Paragraph and run formatting of a Word 97 file as the file holds it,
// where the Word library's records fall short: indents written with the
// later codes (which LibreOffice writes alone), the alignment of tab stops,
// and paragraphs and runs whose style lies deeper in its chain of bases
// than the library follows (it then hands over a zeroed record).  Read from
// the style sheet and the paragraphs' and runs' format pages; where these
// are missing or damaged, the library's records stand.
#ifndef LEKVANO_IE_IMP_MSWORD_97_PARAPROPS_H
#define LEKVANO_IE_IMP_MSWORD_97_PARAPROPS_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ie_imp_MsWord_97_styles.h"

struct _wvParseStruct;
struct _PAP;
struct _CHP;

class IE_Imp_MsWord_97_ParaProps
{
public:
    // Reads the style sheet and the format pages of a Word 97 file; for
    // any other file it holds nothing and changes no record.
    void read(_wvParseStruct* ps);

    // The library's record of the paragraph that begins at character
    // position cp, or pap holding it mended.
    const _PAP& mendParagraph(_wvParseStruct* ps, uint32_t cp, const _PAP& library, _PAP& pap);

    // The library's record of the run that begins at cp, in the paragraph
    // last mended, or chp holding it mended.
    const _CHP& mendRun(_wvParseStruct* ps, uint32_t cp, const _CHP& library, _CHP& chp);

private:
    // A run of a format page: the file offsets it covers, and its
    // modifiers in m_bytes.
    struct Run
    {
        uint32_t start;
        uint32_t end;
        int style;
        size_t at;
        size_t length;
    };
    enum Kind
    {
        kParagraphs,
        kCharacters
    };

    void _readPages(_wvParseStruct* ps, Kind kind, std::vector<Run>& runs);
    void _readPage(const std::vector<unsigned char>& page, Kind kind, std::vector<Run>& runs);
    const Run* _runAt(_wvParseStruct* ps, const std::vector<Run>& runs, uint32_t cp) const;

    IE_Imp_MsWord_97_Styles m_styles;
    std::vector<Run> m_paragraphs;
    std::vector<Run> m_characters;
    std::vector<unsigned char> m_bytes;
    // The style of the paragraph last mended, and the same when the library
    // gave up its chain, else -1.
    int m_paragraphStyle = -1;
    int m_deepStyle = -1;
    // The runs' pages are read when a run first needs them.
    bool m_charactersRead = false;
};

#endif
