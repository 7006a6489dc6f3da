/*
 * Writes a document in the native XML format, either to a plain file or through a gzip stream. The
 * plain exporter hands one walk over the whole document to a new s_Scrivox_1_Listener. The gzip
 * exporter reuses that walk and replaces only the file hooks, so opening, writing and closing all
 * go through the one gzFile held in m_gzfp.
 */
#include "ie_exp_Scrivox.h"

#include <unistd.h>

#include "ie_exp_Scrivox_listener.h"
#include "pd_Document.h"

// ---------------------------------------------------------------------------
// Plain form

IE_Exp_Scrivox_1::IE_Exp_Scrivox_1(PD_Document* pDocument) : IE_Exp_Walker(pDocument) {}

IE_Exp_Scrivox_1::~IE_Exp_Scrivox_1() = default;

StatusCode IE_Exp_Scrivox_1::_writeDocument()
{
    return _walkWhole(new s_Scrivox_1_Listener(m_pDocument, this));
}

// ---------------------------------------------------------------------------
// gzip form

IE_Exp_GZipScrivox::IE_Exp_GZipScrivox(PD_Document* pDocument)
    : IE_Exp_Scrivox_1(pDocument), m_gzfp(nullptr)
{
}

IE_Exp_GZipScrivox::~IE_Exp_GZipScrivox()
{
    if (m_gzfp)
        gzclose(m_gzfp);
}

UT_Boolean IE_Exp_GZipScrivox::_openFile(const char* szFilename)
{
    if (!szFilename)
        return UT_FALSE;
    // Mode "wb6" opens the file for binary writing at zlib compression level 6.
    m_gzfp = gzopen(szFilename, "wb6");
    return m_gzfp ? UT_TRUE : UT_FALSE;
}

UT_Boolean IE_Exp_GZipScrivox::_openDescriptor(int fd)
{
    const int own = _duplicateForWriting(fd);
    if (own < 0)
        return UT_FALSE;
    m_gzfp = gzdopen(own, "wb6");
    if (!m_gzfp)
    {
        // No gzFile owns the duplicate yet, so it is closed here to keep it from staying open.
        close(own);
        return UT_FALSE;
    }
    return UT_TRUE;
}

unsigned int IE_Exp_GZipScrivox::_writeBytes(const unsigned char* pBytes, unsigned int length)
{
    if (!m_gzfp || length == 0)
        return 0;
    const int written = gzwrite(m_gzfp, pBytes, length);
    return written > 0 ? static_cast<unsigned int>(written) : 0;
}

UT_Boolean IE_Exp_GZipScrivox::_closeFile()
{
    if (!m_gzfp)
        return UT_TRUE;
    const int result = gzclose(m_gzfp);
    // Cleared even when gzclose reports an error, so the destructor never closes the same stream a
    // second time.
    m_gzfp = nullptr;
    return (result == Z_OK) ? UT_TRUE : UT_FALSE;
}
