// Base of every document exporter and the registry that chooses one.
//
// Every byte an exporter produces goes through write(); the first failed
// write sets a sticky flag, after which nothing more reaches the output and
// the export ends with STATUS_OUTPUT_FAILED.
#ifndef LEKVANO_IE_EXP_H
#define LEKVANO_IE_EXP_H

#include <cstdio>

#include "ie_formats.h"
#include "ie_types.h"
#include "pt_Types.h"
#include "ut_types.h"

class PD_Document;
class UT_ByteBuf;

class IE_Exp
{
public:
    // Registry: one constant row per output format, searched in row order.
    static _IEFileType fileTypeForSuffix(const char* szSuffix);
    static StatusCode constructExporter(PD_Document* pDocument, const char* szFilename,
                                        _IEFileType ieft, IE_Exp** ppie,
                                        _IEFileType* pieftUsed = nullptr);
    static UT_Boolean enumerateDlgLabels(unsigned int ndx, const char** pszDesc,
                                         const char** pszSuffixList, _IEFileType* ft);
    static unsigned int getExporterCount();

    explicit IE_Exp(PD_Document* pDocument);
    virtual ~IE_Exp();

    virtual StatusCode writeFile(const char* szFilename);
    // As writeFile, into fd, a descriptor open for writing, from its current
    // offset: no name is opened, so whatever was put in the place of the
    // file's name since the caller opened it is never followed.  fd stays
    // the caller's and open.  STATUS_OUTPUT_FAILED, with nothing written,
    // for a descriptor that cannot be written or a format that needs a name.
    StatusCode writeToDescriptor(int fd);
    virtual StatusCode copyToBuffer(PD_DocumentRange* pDocRange, UT_ByteBuf* pBuf);
    virtual void write(const char* sz);
    virtual void write(const char* sz, unsigned int length);

    IE_Exp(const IE_Exp&) = delete;
    IE_Exp& operator=(const IE_Exp&) = delete;

protected:
    virtual StatusCode _writeDocument() = 0;

    virtual UT_Boolean _openFile(const char* szFilename);
    virtual unsigned int _writeBytes(const unsigned char* pBytes, unsigned int length);
    virtual UT_Boolean _writeBytes(const unsigned char* sz);
    virtual UT_Boolean _closeFile();
    virtual void _abortFile();
    // Opens the output on a duplicate of fd (the stream owns the duplicate).
    virtual UT_Boolean _openDescriptor(int fd);
    // A duplicate of fd, closed on exec, when fd is open for writing; else -1.
    static int _duplicateForWriting(int fd);

    PD_Document* m_pDocument;
    PD_DocumentRange* m_pDocRange; // set only by copyToBuffer
    UT_ByteBuf* m_pByteBuf;        // set only by copyToBuffer; not owned
    UT_Boolean m_error;            // sticky: the first failed write
    FILE* m_fp;

private:
    // The document written into the output just opened, which is then
    // closed, or abandoned when the writing failed.
    StatusCode _writeOpenFile();
};

// The registry functions of an exporter class Self of a format described in
// ie_formats.h: RecognizeSuffix, GetDlgLabels, SupportsFileType and
// StaticConstructor.  Its row goes in the table of ie_exp.cpp:
//   class IE_Exp_X : public IE_Exp, public IE_ExpRow<IE_Exp_X, IE_Format_X>
template <class Self, const IE_FileFormat<_IEFileType>& Format>
using IE_ExpRow = IE_DocumentRow<Self, IE_Exp, Format>;

#endif
