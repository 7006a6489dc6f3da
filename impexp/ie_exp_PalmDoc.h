// Palm document export: the plain text exporter's text stored as a Palm OS
// database of type "TEXt" and creator "REAd": a header, a list of record
// entries, record 0 describing the text, and the text in uncompressed
// records of 4096 bytes.  Every number in the file is big-endian.
#ifndef LEKVANO_IE_EXP_PALMDOC_H
#define LEKVANO_IE_EXP_PALMDOC_H

#include <cstdio>
#include <memory>

#include "ie_exp_Text.h"

class IE_Exp_PalmDoc : public IE_Exp_Text, public IE_ExpRow<IE_Exp_PalmDoc, IE_Format_PalmDoc>
{
    using Row = IE_ExpRow<IE_Exp_PalmDoc, IE_Format_PalmDoc>;

public:
    static constexpr unsigned int kRecordSize = 4096;
    // The record list must end before record 0 at offset 4096: 502 entries,
    // record 0 and 501 text records.
    static constexpr unsigned int kMaxTextRecords = 501;
    static constexpr unsigned int kMaxTextLength = kMaxTextRecords * kRecordSize;

    explicit IE_Exp_PalmDoc(PD_Document* pDocument);
    ~IE_Exp_PalmDoc() override;

    // Its own row's functions, not the text format's.
    using Row::GetDlgLabels;
    using Row::RecognizeSuffix;
    using Row::StaticConstructor;
    using Row::SupportsFileType;

    // A record's bytes.  While text is gathered, len is the capacity
    // (kRecordSize) and position the number of bytes gathered; for the
    // compressor, len is the number of data bytes.  Room for twice a record
    // holds the compressor's longest result.
    struct buffer
    {
        unsigned char buf[2 * kRecordSize];
        UT_uint32 len;
        UT_uint32 position;
    };

    // The record compressor.  No export uses it: records are always written
    // uncompressed.  _compress gives the compressed form of a record of at
    // most kRecordSize bytes in a new buffer, or null for a longer one.
    std::unique_ptr<buffer> _compress(const buffer* pRecord) const;
    static void _put_byte(buffer* pOut, unsigned char c, unsigned char* pBlankPending);
    static void _remove_binary(buffer* pRecord);
    static const unsigned char* _mem_find(const unsigned char* haystack, int haystackLength,
                                          const unsigned char* needle, int needleLength);

protected:
    UT_Boolean _openFile(const char* szFilename) override;
    // Refused: the database's header holds the file's name.
    UT_Boolean _openDescriptor(int fd) override;
    unsigned int _writeBytes(const unsigned char* pBytes, unsigned int length) override;
    UT_Boolean _writeBytes(const unsigned char* sz) override;
    UT_Boolean _closeFile() override;
    void _abortFile() override;

    void _selectSwap();
    unsigned short _swap_Word(unsigned short w) const;
    unsigned int _swap_DWord(unsigned int d) const;
    static void _zero_fill(char* p, int len);

private:
    static constexpr unsigned int kHeaderSize = 78;
    static constexpr unsigned int kEntrySize = 8;
    static constexpr unsigned int kRecord0Size = 16;

    void _putWord(unsigned char* p, unsigned short w) const;
    void _putDWord(unsigned char* p, unsigned int d) const;
    UT_Boolean _writeAt(long offset, const unsigned char* p, unsigned int len);
    UT_Boolean _writeEntry();
    UT_Boolean _writeRecord(const unsigned char* p, unsigned int len);

    FILE* m_pdfp;
    unsigned char m_header[kHeaderSize];
    unsigned char m_rec0[kRecord0Size];
    UT_uint32 m_index;      // attribute byte and unique ID of the next entry
    UT_uint32 m_recOffset;  // where the next record's data goes
    UT_uint32 m_numRecords; // entries written, record 0 included
    UT_uint32 m_fileSize;   // text bytes in the records written
    std::unique_ptr<buffer> m_buf;
    UT_Boolean m_littlendian;
};

#endif
