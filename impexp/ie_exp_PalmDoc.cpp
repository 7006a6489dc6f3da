#include "ie_exp_PalmDoc.h"

#include <algorithm>
#include <cstring>

#include <unistd.h>

#include "ut_string.h"

namespace {

const unsigned char kFixedDate[4] = {0x06, 0xD1, 0x44, 0xAE};
constexpr unsigned int kNameSize = 32;
constexpr UT_uint32 kFirstEntryWord = 0x406F8000; // attribute 0x40, unique ID 0x6F8000

// Back-references reach this far back and copy 3 to 10 bytes.
constexpr long kMaxDistance = 2047;
constexpr long kMaxMatch = 10;

} // namespace

IE_Exp_PalmDoc::IE_Exp_PalmDoc(PD_Document* pDocument)
    : IE_Exp_Text(pDocument), m_pdfp(nullptr), m_index(kFirstEntryWord),
      m_recOffset(kRecordSize), m_numRecords(0), m_fileSize(0), m_buf(new buffer),
      m_littlendian(UT_FALSE)
{
    _zero_fill(reinterpret_cast<char*>(m_header), kHeaderSize);
    _zero_fill(reinterpret_cast<char*>(m_rec0), kRecord0Size);
    m_buf->len = kRecordSize;
    m_buf->position = 0;
    _selectSwap();
}

IE_Exp_PalmDoc::~IE_Exp_PalmDoc()
{
    if (m_pdfp)
        fclose(m_pdfp);
}

// ---------------------------------------------------------------------------
// Byte order: numbers are stored one field at a time, most significant byte
// first, whatever the host's order.

void IE_Exp_PalmDoc::_selectSwap()
{
    const unsigned char probe[2] = {0x01, 0x02};
    unsigned short w;
    memcpy(&w, probe, sizeof(w));
    m_littlendian = (w == 0x0201) ? UT_TRUE : UT_FALSE;
}

unsigned short IE_Exp_PalmDoc::_swap_Word(unsigned short w) const
{
    if (!m_littlendian)
        return w;
    return static_cast<unsigned short>((w >> 8) | (w << 8));
}

unsigned int IE_Exp_PalmDoc::_swap_DWord(unsigned int d) const
{
    if (!m_littlendian)
        return d;
    return (d >> 24) | ((d >> 8) & 0xFF00u) | ((d << 8) & 0xFF0000u) | (d << 24);
}

void IE_Exp_PalmDoc::_zero_fill(char* p, int len)
{
    memset(p, 0, static_cast<size_t>(len));
}

void IE_Exp_PalmDoc::_putWord(unsigned char* p, unsigned short w) const
{
    const unsigned short be = _swap_Word(w);
    memcpy(p, &be, sizeof(be));
}

void IE_Exp_PalmDoc::_putDWord(unsigned char* p, unsigned int d) const
{
    const unsigned int be = _swap_DWord(d);
    memcpy(p, &be, sizeof(be));
}

// ---------------------------------------------------------------------------
// File primitives.  Any failed seek or write makes the operation fail, so
// that the export reports it.

UT_Boolean IE_Exp_PalmDoc::_writeAt(long offset, const unsigned char* p, unsigned int len)
{
    if (fseek(m_pdfp, offset, SEEK_SET) != 0)
        return UT_FALSE;
    if (len == 0)
        return UT_TRUE;
    return (fwrite(p, 1, len, m_pdfp) == len) ? UT_TRUE : UT_FALSE;
}

// The entry of the record that goes to the next record offset.
UT_Boolean IE_Exp_PalmDoc::_writeEntry()
{
    unsigned char entry[kEntrySize];
    _putDWord(entry, m_recOffset);
    _putDWord(entry + 4, m_index);
    m_index++;
    return _writeAt(static_cast<long>(kHeaderSize + kEntrySize * m_numRecords), entry,
                    kEntrySize);
}

// The next text record: its entry, then its bytes.
UT_Boolean IE_Exp_PalmDoc::_writeRecord(const unsigned char* p, unsigned int len)
{
    if (!_writeEntry() || !_writeAt(static_cast<long>(m_recOffset), p, len))
        return UT_FALSE;
    m_recOffset += len;
    m_numRecords++;
    m_fileSize += len;
    return UT_TRUE;
}

UT_Boolean IE_Exp_PalmDoc::_openFile(const char* szFilename)
{
    m_index = kFirstEntryWord;
    m_recOffset = kRecordSize;
    if (!szFilename)
        return UT_FALSE;
    m_pdfp = fopen(szFilename, "wb");
    if (!m_pdfp)
        return UT_FALSE;

    _zero_fill(reinterpret_cast<char*>(m_header), kHeaderSize);
    const size_t nameLength = strlen(szFilename);
    memcpy(m_header, szFilename, std::min<size_t>(nameLength, kNameSize - 1));
    if (nameLength > kNameSize - 1)
        memcpy(m_header + 28, "...", 3);
    memcpy(m_header + 36, kFixedDate, 4);
    memcpy(m_header + 40, kFixedDate, 4);
    memcpy(m_header + 60, "TEXt", 4);
    memcpy(m_header + 64, "REAd", 4);

    _zero_fill(reinterpret_cast<char*>(m_rec0), kRecord0Size);
    _putWord(m_rec0, 1); // uncompressed
    _putWord(m_rec0 + 10, static_cast<unsigned short>(kRecordSize));

    if (!_writeAt(0, m_header, kHeaderSize) || !_writeEntry() ||
        !_writeAt(static_cast<long>(kRecordSize), m_rec0, kRecord0Size))
        return UT_FALSE;
    m_recOffset = kRecordSize + kRecord0Size;
    m_numRecords = 1;
    return UT_TRUE;
}

UT_Boolean IE_Exp_PalmDoc::_openDescriptor(int)
{
    return UT_FALSE;
}

// Gathers text into records of kRecordSize bytes and writes each one when
// text beyond it arrives.  A short count means a failed write, or text beyond
// what the record list can index.
unsigned int IE_Exp_PalmDoc::_writeBytes(const unsigned char* pBytes, unsigned int length)
{
    if (!m_pdfp)
        return 0;
    unsigned int done = 0;
    for (;;)
    {
        const unsigned int take = std::min(length - done, m_buf->len - m_buf->position);
        memcpy(m_buf->buf + m_buf->position, pBytes + done, take);
        m_buf->position += take;
        done += take;
        if (done == length)
            return length;
        if (m_fileSize + kRecordSize >= kMaxTextLength)
            return done; // the full record is the last one there is an entry for
        if (!_writeRecord(m_buf->buf, m_buf->position))
            return done;
        m_buf.reset(new buffer);
        m_buf->len = kRecordSize;
        m_buf->position = 0;
    }
}

UT_Boolean IE_Exp_PalmDoc::_writeBytes(const unsigned char* sz)
{
    const unsigned int length = static_cast<unsigned int>(strlen(reinterpret_cast<const char*>(sz)));
    return (_writeBytes(sz, length) == length) ? UT_TRUE : UT_FALSE;
}

// Writes the last record, then the header and record 0 again with the final
// counts.
UT_Boolean IE_Exp_PalmDoc::_closeFile()
{
    if (!m_pdfp)
        return UT_TRUE;
    bool ok = _writeRecord(m_buf->buf, m_buf->position);
    m_buf->position = 0;

    _putWord(m_header + 76, static_cast<unsigned short>(m_numRecords));
    _putDWord(m_rec0 + 4, m_fileSize);
    _putWord(m_rec0 + 8, static_cast<unsigned short>(m_numRecords - 1));
    ok = ok && _writeAt(0, m_header, kHeaderSize) &&
         _writeAt(static_cast<long>(kRecordSize), m_rec0, kRecord0Size);
    ok = ok && fflush(m_pdfp) == 0 && !ferror(m_pdfp);
    if (fclose(m_pdfp) != 0)
        ok = false;
    m_pdfp = nullptr;
    return ok ? UT_TRUE : UT_FALSE;
}

// A failed export must not leave a database that looks complete: the records
// written so far would make a consistent but shortened book.  The file is
// emptied through the stream it was written by, never reopened by name.
void IE_Exp_PalmDoc::_abortFile()
{
    if (!m_pdfp)
        return;
    fflush(m_pdfp);
    // A device or a pipe cannot be emptied: there is no file to undo then.
    const int ignored = ftruncate(fileno(m_pdfp), 0);
    (void)ignored;
    fclose(m_pdfp);
    m_pdfp = nullptr;
}

// ---------------------------------------------------------------------------
// Record compression.  Codes: 0x00 and 0x09-0x7F a literal byte; 0x01-0x08
// that many literal bytes follow; 0x80-0xBF with the next byte a
// back-reference (0x8000 + distance * 8 + length - 3); 0xC0-0xFF a blank
// followed by the byte XOR 0x80.

namespace {

void putOut(IE_Exp_PalmDoc::buffer* pOut, unsigned char c)
{
    if (pOut->len < sizeof(pOut->buf))
        pOut->buf[pOut->len++] = c;
}

// Joins runs of single escaped bytes (0x01 c) into one escape of up to 8.
void mergeEscapes(const IE_Exp_PalmDoc::buffer& in, IE_Exp_PalmDoc::buffer* pOut)
{
    pOut->len = 0;
    UT_uint32 k = 0;
    while (k < in.len)
    {
        const unsigned char c = in.buf[k];
        if (c >= 0x80 && c <= 0xBF && k + 1 < in.len)
        {
            putOut(pOut, c);
            putOut(pOut, in.buf[k + 1]);
            k += 2;
            continue;
        }
        if (c != 0x01 || k + 1 >= in.len)
        {
            putOut(pOut, c);
            k++;
            continue;
        }
        unsigned int n = 0;
        while (n < 8 && k + 2 * n + 1 < in.len && in.buf[k + 2 * n] == 0x01)
            n++;
        putOut(pOut, static_cast<unsigned char>(n));
        for (unsigned int j = 0; j < n; j++)
            putOut(pOut, in.buf[k + 2 * j + 1]);
        k += 2 * n;
    }
}

} // namespace

void IE_Exp_PalmDoc::_put_byte(buffer* pOut, unsigned char c, unsigned char* pBlankPending)
{
    if (*pBlankPending)
    {
        *pBlankPending = 0;
        if (c >= 0x40 && c <= 0x7F)
        {
            putOut(pOut, static_cast<unsigned char>(c ^ 0x80));
            return;
        }
        putOut(pOut, ' ');
    }
    else if (c == ' ')
    {
        *pBlankPending = 1;
        return;
    }
    if ((c >= 0x01 && c <= 0x08) || c >= 0x80)
        putOut(pOut, 0x01);
    putOut(pOut, c);
}

std::unique_ptr<IE_Exp_PalmDoc::buffer> IE_Exp_PalmDoc::_compress(const buffer* pRecord) const
{
    if (pRecord->len > kRecordSize)
        return nullptr;
    std::unique_ptr<buffer> pass(new buffer);
    pass->len = 0;
    pass->position = 0;
    const unsigned char* const head = pRecord->buf;
    const long end = pRecord->len;
    long p = 0, q = 1, w = 0;
    unsigned char blank = 0;
    while (p < end)
    {
        if (p - w > kMaxDistance)
            w = p - kMaxDistance;
        const unsigned char* found =
            _mem_find(head + w, static_cast<int>(q - w), head + p, static_cast<int>(q - p));
        if (found && found < head + p && q - p <= kMaxMatch && q != end)
            w = found - head;
        else
        {
            if (q - p <= 3)
                _put_byte(pass.get(), head[p++], &blank);
            else
            {
                // The previous round's match: one byte shorter than [p, q).
                const long dist = p - w;
                const long len = q - p - 1;
                if (blank)
                {
                    putOut(pass.get(), ' ');
                    blank = 0;
                }
                if (dist > kMaxDistance || len - 3 > 7)
                    fprintf(stderr, "error: dist overflow\n");
                const unsigned int code = 0x8000u + static_cast<unsigned int>(dist << 3) +
                                          static_cast<unsigned int>(len - 3);
                putOut(pass.get(), static_cast<unsigned char>(code >> 8));
                putOut(pass.get(), static_cast<unsigned char>(code & 0xFF));
                p = q - 1;
            }
            w = 0;
        }
        if (q != end)
            q++;
    }
    if (blank)
        putOut(pass.get(), ' ');

    std::unique_ptr<buffer> out(new buffer);
    out->position = 0;
    mergeEscapes(*pass, out.get());
    return out;
}

void IE_Exp_PalmDoc::_remove_binary(buffer* pRecord)
{
    UT_uint32 out = 0;
    for (UT_uint32 k = 0; k < pRecord->len; k++)
    {
        const unsigned char c = pRecord->buf[k];
        if (c <= 0x08)
            continue;
        if (c == 0x0D && k + 1 < pRecord->len && pRecord->buf[k + 1] == 0x0A)
            continue;
        pRecord->buf[out++] = (c == 0x0C || c == 0x0D) ? 0x0A : c;
    }
    pRecord->len = out;
}

const unsigned char* IE_Exp_PalmDoc::_mem_find(const unsigned char* haystack, int haystackLength,
                                               const unsigned char* needle, int needleLength)
{
    for (int k = 0; k + needleLength <= haystackLength; k++)
        if (memcmp(haystack + k, needle, static_cast<size_t>(needleLength)) == 0)
            return haystack + k;
    return nullptr;
}
