/*
 * Turns plain bytes into document text, either appended to a loading document from a file or
 * inserted at a paste position from a buffer. The file path opens the file in text mode, appends a
 * section mark, then reads a byte at a time, widening each byte into a growable line of UCS-2
 * characters. Each line end appends a paragraph mark and then flushes the line's text after it. An
 * optional decoder rewrites lines that hold high bytes, which lets the UTF-8 importer share this
 * reader; pasting never decodes.
 */
#include "ie_imp_Text.h"

#include <cstdio>

#include "pd_Document.h"
#include "plat_textmode.h"
#include "ut_growbuf.h"

namespace {

constexpr unsigned int kLineChunk = 1024;
constexpr unsigned char CR = 0x0D;
constexpr unsigned char LF = 0x0A;

// One section mark with no attributes.
StatusCode _writeHeader(PD_Document* pDocument)
{
    return pDocument->appendStrux(STRUX_SECTION, nullptr) ? STATUS_OK : STATUS_OUT_OF_MEMORY;
}

// The line so far becomes the text of the paragraph just appended.
StatusCode flushLine(PD_Document* pDocument, UT_GrowBuf* pLine, bool bHigh,
                     IE_Imp_LineDecoder pfnDecode)
{
    // An empty line appends no span, so a blank line is a paragraph mark alone.
    if (pLine->getLength() == 0)
        return STATUS_OK;
    // Lines of bytes below 0x80 already hold their right character codes, so only lines with a
    // high byte are decoded.
    if (bHigh && pfnDecode)
        pfnDecode(pLine);
    const UT_Boolean bOK = pDocument->appendSpan(pLine->getPointer(0), pLine->getLength());
    // Emptied even when the append failed, so the next line starts from nothing.
    pLine->truncate(0);
    return bOK ? STATUS_OK : STATUS_OUT_OF_MEMORY;
}

// The UTF-8 byte-order mark, held one byte per character.
bool isByteOrderMark(const UT_GrowBuf& line)
{
    static const UT_UCS2Char kMark[] = {0xEF, 0xBB, 0xBF};
    if (line.getLength() != 3)
        return false;
    for (unsigned int k = 0; k < 3; k++)
        if (*line.getPointer(k) != kMark[k])
            return false;
    return true;
}

// Each line becomes a paragraph mark followed by its text; CR, LF and CR LF
// end a line, so LF CR is two line ends.
StatusCode _parseFile(PD_Document* pDocument, FILE* fp, IE_Imp_LineDecoder pfnDecode)
{
    UT_GrowBuf line(kLineChunk);
    bool bLastWasCR = false;
    bool bNoLineEndYet = true;
    bool bHigh = false; // the line holds a byte from 0x80 upwards
    unsigned int nRead = 0; // bytes of text read, while they may be a byte-order mark
    unsigned char b;
    while (fread(&b, 1, 1, fp) == 1)
    {
        if (b != CR && b != LF)
        {
            bLastWasCR = false;
            const UT_UCS2Char c = b;
            if (!line.append(&c, 1))
                return STATUS_OUT_OF_MEMORY;
            bHigh = bHigh || b >= 0x80;
            // Counted only when decoding: when the third non-line-end byte arrives and the line is
            // exactly those three bytes, they are dropped as a byte-order mark, as with
            // "\xEF\xBB\xBFhi", which reads as "hi".
            if (pfnDecode && ++nRead == 3 && isByteOrderMark(line))
            {
                line.truncate(0);
                // The mark's bytes were high, but the emptied line holds none.
                bHigh = false;
            }
            continue;
        }
        // The LF of a CR LF pair: the CR already ended the line.
        if (b == LF && bLastWasCR)
        {
            bLastWasCR = false;
            continue;
        }
        bLastWasCR = (b == CR);
        // The mark goes before the line's text, so "ab\r\ncd" gives section, paragraph, "ab",
        // paragraph, "cd".
        if (!pDocument->appendStrux(STRUX_BLOCK, nullptr))
            return STATUS_OUT_OF_MEMORY;
        bNoLineEndYet = false;
        const StatusCode status = flushLine(pDocument, &line, bHigh, pfnDecode);
        if (status != STATUS_OK)
            return status;
        bHigh = false;
    }
    // A read error is not the end of the text.
    if (ferror(fp))
        return STATUS_INPUT_UNREADABLE;
    // Text that ends in a line end adds no trailing empty paragraph ("ab\n" is one paragraph), but
    // an empty file still gets one empty paragraph, and text after the last line end gets its own.
    if (line.getLength() == 0 && !bNoLineEndYet)
        return STATUS_OK;
    if (!pDocument->appendStrux(STRUX_BLOCK, nullptr))
        return STATUS_OUT_OF_MEMORY;
    return flushLine(pDocument, &line, bHigh, pfnDecode);
}

} // namespace

StatusCode IE_Imp_Text_importLines(PD_Document* pDocument, const char* szFilename,
                                   IE_Imp_LineDecoder pfnDecode)
{
    // Text mode through plat_fopen; a null name counts as unreadable.
    FILE* fp = szFilename ? plat_fopen(szFilename, "r") : nullptr;
    if (!fp)
        return STATUS_INPUT_UNREADABLE;
    // The section mark must come first so that every paragraph mark follows it.
    StatusCode status = _writeHeader(pDocument);
    if (status == STATUS_OK)
        status = _parseFile(pDocument, fp, pfnDecode);
    fclose(fp);
    return status;
}

StatusCode IE_Imp_Text_pasteLines(PD_Document* pDocument, PD_DocumentRange* pDocRange,
                                  const unsigned char* pData, unsigned int lenData)
{
    DocPos pos = 0;
    if (!pDocument || !pDocRange || (!pData && lenData) ||
        !pDocument->getPastePosition(pDocRange->m_pos1, &pos))
        return STATUS_FAILED;
    UT_GrowBuf line(kLineChunk);
    bool bLastWasCR = false;
    // A paragraph mark is inserted only before the first text byte of a line after the first text,
    // so empty lines vanish: "a\n\n\nb" inserts "a", one mark, "b".
    bool bAtLineStart = true;
    bool bFirstChar = true;
    auto flush = [&]() {
        if (line.getLength() == 0)
            return true;
        const UT_Boolean bOK = pDocument->insertSpan(pos, line.getPointer(0), line.getLength());
        // The position moves past the inserted text so the next insert follows it.
        pos += line.getLength();
        line.truncate(0);
        return bOK == UT_TRUE;
    };
    for (unsigned int k = 0; k < lenData; k++)
    {
        const unsigned char b = pData[k];
        if (b == LF && bLastWasCR)
        {
            bLastWasCR = false;
            continue;
        }
        if (b == CR || b == LF)
        {
            bLastWasCR = (b == CR);
            if (!flush())
                return STATUS_OUT_OF_MEMORY;
            bAtLineStart = true;
            continue;
        }
        bLastWasCR = false;
        if (bAtLineStart && !bFirstChar)
        {
            if (!pDocument->insertStrux(pos, STRUX_BLOCK))
                return STATUS_OUT_OF_MEMORY;
            pos++;
        }
        const UT_UCS2Char c = b;
        if (!line.append(&c, 1))
            return STATUS_OUT_OF_MEMORY;
        bAtLineStart = false;
        bFirstChar = false;
    }
    return flush() ? STATUS_OK : STATUS_OUT_OF_MEMORY;
}

// ---------------------------------------------------------------------------
// The importer and its registry row

IE_Imp_Text::IE_Imp_Text(PD_Document* pDocument) : IE_Imp(pDocument) {}

IE_Imp_Text::~IE_Imp_Text() {}

StatusCode IE_Imp_Text::importFile(const char* szFilename)
{
    // No decoder: every byte stays the character of its code, and no byte-order mark is dropped.
    return IE_Imp_Text_importLines(m_pDocument, szFilename, nullptr);
}

StatusCode IE_Imp_Text::pasteFromBuffer(PD_DocumentRange* pDocRange, unsigned char* pData,
                                        unsigned int lenData)
{
    return IE_Imp_Text_pasteLines(m_pDocument, pDocRange, pData, lenData);
}
