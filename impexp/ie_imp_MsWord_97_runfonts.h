// Fonts of the runs of a Word 6 or Word 7 file.  The Word library applies no
// font modifier of such a file, neither a run's own nor a style's, and so
// gives every run font 0; yet the font's character set names the code page
// of the run's 8-bit text.  Read here from the runs' formats and the style
// sheet: the run's own font, else its character style's, else its
// paragraph style's, else the style sheet's standard font.
#ifndef LEKVANO_IE_IMP_MSWORD_97_RUNFONTS_H
#define LEKVANO_IE_IMP_MSWORD_97_RUNFONTS_H

#include <cstddef>
#include <cstdint>
#include <vector>

struct _wvParseStruct;

class IE_Imp_MsWord_97_RunFonts
{
public:
    // What a format (a run's or a style's) says: -1 where it says nothing.
    struct Format
    {
        int font = -1;
        int style = -1;
    };

    // Reads the runs' formats and the styles' fonts of a Word 6 or 7 file;
    // for any other file it holds nothing and every answer is -1.
    void read(_wvParseStruct* ps);

    // The font of the run that begins at character position cp in a
    // paragraph of style paragraphStyle; -1 for none.
    int fontOf(_wvParseStruct* ps, uint32_t cp, int paragraphStyle) const;

    // What Word 6 character modifiers say of font and style.
    static Format readFormat(const unsigned char* grpprl, size_t length);

private:
    struct Run
    {
        uint32_t start;
        uint32_t end;
        Format format;
    };

    void _readRuns(_wvParseStruct* ps);
    void _readStyles(_wvParseStruct* ps);
    void _resolveStyleFonts();
    int _styleFont(int style) const;

    // Sorted by start.
    std::vector<Run> m_runs;
    // Each style's own character format and base style.
    std::vector<Format> m_styleFormats;
    std::vector<int> m_styleBases;
    // The font each style gives its runs, -1 for none.
    std::vector<int> m_styleFonts;
    int m_standardFont = -1;
};

#endif
