// Exporters of the native document format: plain XML (text-mode file) and
// the same bytes through a gzip stream.  The listener of
// ie_exp_Scrivox_listener.h does the writing during one document walk.
#ifndef LEKVANO_IE_EXP_SCRIVOX_H
#define LEKVANO_IE_EXP_SCRIVOX_H

#include <zlib.h>

#include "ie_exp.h"
#include "ie_exp_Listener.h"

class s_Scrivox_1_Listener;

class IE_Exp_Scrivox_1 : public IE_Exp_Walker<s_Scrivox_1_Listener>,
                         public IE_ExpRow<IE_Exp_Scrivox_1, IE_Format_Scrivox>
{
public:
    // Made and destroyed where the listener's class is complete.
    explicit IE_Exp_Scrivox_1(PD_Document* pDocument);
    ~IE_Exp_Scrivox_1() override;

protected:
    // A walk the document refuses ends at once with STATUS_FAILED and
    // without the closing part of the file.
    StatusCode _writeDocument() override;
};

class IE_Exp_GZipScrivox : public IE_Exp_Scrivox_1,
                           public IE_ExpRow<IE_Exp_GZipScrivox, IE_Format_GZipScrivox>
{
    using Row = IE_ExpRow<IE_Exp_GZipScrivox, IE_Format_GZipScrivox>;

public:
    explicit IE_Exp_GZipScrivox(PD_Document* pDocument);
    ~IE_Exp_GZipScrivox() override;

    // Its own row's functions, not the plain format's.
    using Row::GetDlgLabels;
    using Row::RecognizeSuffix;
    using Row::StaticConstructor;
    using Row::SupportsFileType;

protected:
    // Binary: line feeds are stored as written.  Closing fails when the
    // compressed rest cannot be flushed.  The base's text overload writes
    // through the counted one.
    UT_Boolean _openFile(const char* szFilename) override;
    UT_Boolean _openDescriptor(int fd) override;
    using IE_Exp_Scrivox_1::_writeBytes;
    unsigned int _writeBytes(const unsigned char* pBytes, unsigned int length) override;
    UT_Boolean _closeFile() override;

private:
    gzFile m_gzfp;
};

#endif
