#include "ie_exp.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "ie_exp_HTML.h"
#include "ie_exp_LaTeX.h"
#include "ie_exp_PalmDoc.h"
#include "ie_exp_RTF.h"
#include "ie_exp_Scrivox.h"
#include "ie_exp_Text.h"
#include "ie_exp_UTF8.h"
#include "plat_textmode.h"
#include "ut_bytebuf.h"
#include "ut_misc.h"

namespace {

// One row of the registry: the four static functions of one exporter class.
struct ExporterRow
{
    UT_Boolean (*fpRecognizeSuffix)(const char* szSuffix);
    StatusCode (*fpStaticConstructor)(PD_Document* pDocument, IE_Exp** ppie);
    UT_Boolean (*fpGetDlgLabels)(const char** pszDesc, const char** pszSuffixList,
                                 _IEFileType* ft);
    UT_Boolean (*fpSupportsFileType)(_IEFileType ft);
};

// The row of an exporter class, from its static functions.
template <class Exporter>
constexpr ExporterRow exporterRow()
{
    return {Exporter::RecognizeSuffix, Exporter::StaticConstructor, Exporter::GetDlgLabels,
            Exporter::SupportsFileType};
}

// Searched in this order.  To add an exporter, derive its class from
// IE_ExpRow (ie_exp.h) and add exporterRow<TheClass>() here.
constexpr ExporterRow s_expTable[] = {
    exporterRow<IE_Exp_Scrivox_1>(), exporterRow<IE_Exp_GZipScrivox>(),
    exporterRow<IE_Exp_RTF>(),       exporterRow<IE_Exp_Text>(),
    exporterRow<IE_Exp_UTF8>(),      exporterRow<IE_Exp_HTML>(),
    exporterRow<IE_Exp_LaTeX>(),     exporterRow<IE_Exp_PalmDoc>(),
};

// The native format's row answers for every type no other row supports.
constexpr unsigned int kNativeRow = 0;

} // namespace

// ---------------------------------------------------------------------------
// Registry

_IEFileType IE_Exp::fileTypeForSuffix(const char* szSuffix)
{
    return IE_firstTypeOf(IE_rowForSuffix(s_expTable, szSuffix), FILETYPE_NATIVE);
}

StatusCode IE_Exp::constructExporter(PD_Document* pDocument, const char* szFilename,
                                     _IEFileType ieft, IE_Exp** ppie, _IEFileType* pieftUsed)
{
    if (ieft == FILETYPE_NONE)
        ieft = fileTypeForSuffix(UT_pathSuffix(szFilename));
    if (pieftUsed)
        *pieftUsed = ieft;

    if (const ExporterRow* row = IE_rowForType(s_expTable, ieft))
        return row->fpStaticConstructor(pDocument, ppie);

    // No row for this type (Word documents are only read): the native format.
    if (pieftUsed)
        *pieftUsed = FILETYPE_NATIVE;
    return s_expTable[kNativeRow].fpStaticConstructor(pDocument, ppie);
}

UT_Boolean IE_Exp::enumerateDlgLabels(unsigned int ndx, const char** pszDesc,
                                      const char** pszSuffixList, _IEFileType* ft)
{
    return IE_dlgLabelsOf(s_expTable, ndx, pszDesc, pszSuffixList, ft);
}

unsigned int IE_Exp::getExporterCount()
{
    return sizeof(s_expTable) / sizeof(s_expTable[0]);
}

// ---------------------------------------------------------------------------
// Exporter object

IE_Exp::IE_Exp(PD_Document* pDocument)
    : m_pDocument(pDocument), m_pDocRange(nullptr), m_pByteBuf(nullptr), m_error(UT_FALSE),
      m_fp(nullptr)
{
}

IE_Exp::~IE_Exp()
{
    if (m_fp)
        IE_Exp::_closeFile();
}

StatusCode IE_Exp::writeFile(const char* szFilename)
{
    if (!_openFile(szFilename))
        return STATUS_OUTPUT_FAILED;
    return _writeOpenFile();
}

StatusCode IE_Exp::writeToDescriptor(int fd)
{
    if (!_openDescriptor(fd))
        return STATUS_OUTPUT_FAILED;
    return _writeOpenFile();
}

StatusCode IE_Exp::_writeOpenFile()
{
    StatusCode status = _writeDocument();
    if (status != STATUS_OK)
    {
        _abortFile();
        return status;
    }
    // Buffered bytes that fail when the file is closed (a full disk) are a
    // failed write like any other.
    if (!_closeFile())
        return STATUS_OUTPUT_FAILED;
    return STATUS_OK;
}

StatusCode IE_Exp::copyToBuffer(PD_DocumentRange* pDocRange, UT_ByteBuf* pBuf)
{
    m_pDocRange = pDocRange;
    m_pByteBuf = pBuf;
    return _writeDocument();
}

void IE_Exp::write(const char* sz)
{
    if (m_error)
        return;
    if (m_pByteBuf)
    {
        const auto* p = reinterpret_cast<const unsigned char*>(sz);
        if (!m_pByteBuf->append(p, static_cast<unsigned int>(strlen(sz))))
            m_error = UT_TRUE;
        return;
    }
    if (!_writeBytes(reinterpret_cast<const unsigned char*>(sz)))
        m_error = UT_TRUE;
}

void IE_Exp::write(const char* sz, unsigned int length)
{
    if (m_error)
        return;
    const auto* p = reinterpret_cast<const unsigned char*>(sz);
    if (m_pByteBuf)
    {
        if (!m_pByteBuf->append(p, length))
            m_error = UT_TRUE;
        return;
    }
    if (_writeBytes(p, length) != length)
        m_error = UT_TRUE;
}

// ---------------------------------------------------------------------------
// File primitives: text mode, so each line feed reaches the file as CR LF.

UT_Boolean IE_Exp::_openFile(const char* szFilename)
{
    if (!szFilename)
        return UT_FALSE;
    m_fp = plat_fopen(szFilename, "w");
    return m_fp ? UT_TRUE : UT_FALSE;
}

int IE_Exp::_duplicateForWriting(int fd)
{
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY)
        return -1;
    return fcntl(fd, F_DUPFD_CLOEXEC, 0);
}

UT_Boolean IE_Exp::_openDescriptor(int fd)
{
    const int own = _duplicateForWriting(fd);
    if (own < 0)
        return UT_FALSE;
    m_fp = plat_fdopen(own, "w");
    if (!m_fp)
    {
        close(own);
        return UT_FALSE;
    }
    return UT_TRUE;
}

unsigned int IE_Exp::_writeBytes(const unsigned char* pBytes, unsigned int length)
{
    if (!m_fp)
        return 0;
    if (length == 0)
        return 0;
    // The stream is this exporter's alone: no locking per piece.
    return static_cast<unsigned int>(fwrite_unlocked(pBytes, 1, length, m_fp));
}

UT_Boolean IE_Exp::_writeBytes(const unsigned char* sz)
{
    unsigned int length = static_cast<unsigned int>(strlen(reinterpret_cast<const char*>(sz)));
    return (_writeBytes(sz, length) == length) ? UT_TRUE : UT_FALSE;
}

UT_Boolean IE_Exp::_closeFile()
{
    if (!m_fp)
        return UT_TRUE;
    bool ok = (fflush(m_fp) == 0) && !ferror(m_fp);
    if (fclose(m_fp) != 0)
        ok = false;
    m_fp = nullptr;
    return ok ? UT_TRUE : UT_FALSE;
}

void IE_Exp::_abortFile()
{
    _closeFile();
}
