// Picture importers: they turn the bytes of a picture file into a document
// picture, or into the bytes documents keep for pictures (PNG or SVG).  The
// constant registry has one row per picture format: PNG, Windows bitmap and
// SVG.  IE_Imp_GraphicAsDocument reads one picture file as a document.
#ifndef LEKVANO_IE_IMPGRAPHIC_H
#define LEKVANO_IE_IMPGRAPHIC_H

#include <memory>

#include "ie_formats.h"
#include "ie_imp.h"
#include "ie_types.h"
#include "ut_types.h"

class UT_ByteBuf;
class FG_Graphic;

class IE_ImpGraphic
{
public:
    virtual ~IE_ImpGraphic();

    // Who owns the bytes, for every picture importer:
    // - importGraphic(pBB, ppfg) takes pBB whatever the result: the bytes end
    //   up owned by the picture or released.  The picture stored through
    //   ppfg belongs to the caller.
    // - convertGraphic(pBB, ppBB) takes pBB only when it succeeds; *ppBB
    //   then belongs to the caller (it may be pBB itself, handed back).  When
    //   it fails, pBB is still the caller's and nothing is stored.

    // Makes a document picture from the bytes.
    virtual StatusCode importGraphic(UT_ByteBuf* pBB, FG_Graphic** ppfg) = 0;
    // Reads the whole file and hands it to the buffer form.
    virtual StatusCode importGraphic(const char* szFilename, FG_Graphic** ppfg);
    // Yields the bytes in the form documents keep (PNG or SVG).
    virtual StatusCode convertGraphic(UT_ByteBuf* pBB, UT_ByteBuf** ppBB) = 0;

    static _IEGraphicFileType fileTypeForSuffix(const char* szSuffix);
    static _IEGraphicFileType fileTypeForContents(const char* szBuf, unsigned int iNumbytes);
    // A type other than GRAPHICTYPE_NONE is used without opening the file.
    // The importer stored through ppieg belongs to the caller.
    static StatusCode constructImporter(const char* szFilename, _IEGraphicFileType ft,
                                        IE_ImpGraphic** ppieg);
    static UT_Boolean enumerateDlgLabels(unsigned int ndx, const char** pszDesc,
                                         const char** pszSuffixList, _IEGraphicFileType* ft);
    static unsigned int getImporterCount();
};

// The registry functions of a picture importer class Self of a format
// described in ie_formats.h: RecognizeSuffix, GetDlgLabels, SupportsFileType
// and StaticConstructor.  The class adds RecognizeContents, and its row goes
// in the table of ie_impGraphic.cpp.
template <class Self, const IE_FileFormat<_IEGraphicFileType>& Format>
struct IE_ImpGraphicRow : IE_FormatRow<Format>
{
    // The importer stored through ppieg belongs to the caller.
    static StatusCode StaticConstructor(IE_ImpGraphic** ppieg)
    {
        *ppieg = new Self();
        return STATUS_OK;
    }
};

// PNG bytes are kept as they are.
class IE_ImpGraphic_PNG : public IE_ImpGraphic,
                          public IE_ImpGraphicRow<IE_ImpGraphic_PNG, IE_Format_PNG>
{
public:
    using IE_ImpGraphic::importGraphic;
    StatusCode importGraphic(UT_ByteBuf* pBB, FG_Graphic** ppfg) override;
    // Hands the same buffer back as the result.
    StatusCode convertGraphic(UT_ByteBuf* pBB, UT_ByteBuf** ppBB) override;

    static UT_Boolean RecognizeContents(const char* szBuf, unsigned int iNumbytes);
};

// SVG bytes are kept as they are.
class IE_ImpGraphic_SVG : public IE_ImpGraphic,
                          public IE_ImpGraphicRow<IE_ImpGraphic_SVG, IE_Format_SVG>
{
public:
    using IE_ImpGraphic::importGraphic;
    StatusCode importGraphic(UT_ByteBuf* pBB, FG_Graphic** ppfg) override;
    // Hands the same buffer back as the result.
    StatusCode convertGraphic(UT_ByteBuf* pBB, UT_ByteBuf** ppBB) override;

    static UT_Boolean RecognizeContents(const char* szBuf, unsigned int iNumbytes);
};

// A picture file read as a document: one section, one paragraph and one
// image object whose data item "image_0" holds the picture.
class IE_Imp_GraphicAsDocument : public IE_Imp
{
public:
    explicit IE_Imp_GraphicAsDocument(PD_Document* pDocument);
    ~IE_Imp_GraphicAsDocument() override;

    StatusCode importFile(const char* szFilename) override;
    StatusCode pasteFromBuffer(PD_DocumentRange* pDocRange, unsigned char* pData,
                               unsigned int lenData) override;

    // Deletes the picture importer held before and takes this one.
    void setGraphicImporter(IE_ImpGraphic* pieg);

private:
    std::unique_ptr<IE_ImpGraphic> m_pGraphicImporter;
};

#endif
