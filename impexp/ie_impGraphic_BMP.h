// Windows bitmaps converted to PNG in memory.  Uncompressed bitmaps with the
// Windows information header, the 12-byte OS/2 core header or the OS/2 2.x
// header; 1-, 4- and 8-bit palette bitmaps and 24-bit bitmaps.  A converter
// made for GRAPHICTYPE_DIB also takes a bitmap without its 14-byte file
// header, as Word documents keep their bitmap pictures.
#ifndef LEKVANO_IE_IMPGRAPHIC_BMP_H
#define LEKVANO_IE_IMPGRAPHIC_BMP_H

#include <png.h>

#include <memory>

#include "ie_impGraphic.h"
#include "ut_types.h"

class IE_ImpGraphic_BMP : public IE_ImpGraphic,
                          public IE_ImpGraphicRow<IE_ImpGraphic_BMP, IE_Format_BMP>
{
public:
    IE_ImpGraphic_BMP();
    ~IE_ImpGraphic_BMP() override;

    using IE_ImpGraphic::importGraphic;
    // Who owns the bytes follows the rule of every picture importer
    // (ie_impGraphic.h).
    // Converts and wraps the PNG in an FG_GraphicRaster.  The bytes are
    // taken whatever the result.
    StatusCode importGraphic(UT_ByteBuf* pBB, FG_Graphic** ppfg) override;
    // On success the input buffer is released and *ppBB receives a new PNG
    // buffer that the caller owns; on failure the input is still the
    // caller's and nothing is stored.
    StatusCode convertGraphic(UT_ByteBuf* pBB, UT_ByteBuf** ppBB) override;

    // Also accept bitmap data that lacks the file header.
    void setAcceptHeaderless(UT_Boolean bAccept) { m_bAcceptHeaderless = bAccept; }

    static UT_Boolean RecognizeContents(const char* szBuf, unsigned int iNumbytes);
    // Bitmaps with and without the file header.
    static UT_Boolean SupportsFileType(_IEGraphicFileType ft);

    IE_ImpGraphic_BMP(const IE_ImpGraphic_BMP&) = delete;
    IE_ImpGraphic_BMP& operator=(const IE_ImpGraphic_BMP&) = delete;

private:
    StatusCode _convertGraphic(UT_ByteBuf* pBB);
    StatusCode _convertSteps(UT_ByteBuf* pBB);
    StatusCode Read_BMP_Header(UT_ByteBuf* pBB);
    StatusCode _readInfoHeader(UT_ByteBuf* pBB);
    StatusCode Initialize_PNG();
    StatusCode Convert_BMP_Pallet(UT_ByteBuf* pBB);
    StatusCode Convert_BMP(UT_ByteBuf* pBB);

    UT_Byte ReadByte(UT_ByteBuf* pBB, UT_uint32 offset);
    UT_uint16 Read2Bytes(UT_ByteBuf* pBB, UT_uint32 offset);
    UT_uint32 Read4Bytes(UT_ByteBuf* pBB, UT_uint32 offset);
    // The little-endian value of count bytes at offset; adds count to the
    // bytes read.  Past the end of the data it reads nothing, gives 0 and
    // marks the data as too short.
    UT_uint32 ReadBytes(UT_ByteBuf* pBB, UT_uint32 offset, UT_uint32 count);
    void InitializePrivateClassData();
    void _releaseConversion();
    UT_Boolean _headerDone();
    uint64_t _tableStart() const;

    static void _write_png(png_structp png_ptr, png_bytep data, png_size_t length);
    static void _write_flush(png_structp png_ptr);

    png_structp m_pPNG;
    png_infop m_pPNGInfo;

    // File header.
    UT_uint16 m_iFileType;
    UT_uint32 m_iFileSize;
    UT_uint16 m_iXHotspot;
    UT_uint16 m_iYHotspot;
    UT_uint32 m_iOffset;

    // Information header.
    UT_uint32 m_iHeaderSize;
    UT_sint32 m_iWidth;
    UT_sint32 m_iHeight;
    UT_uint16 m_iPlanes;
    UT_uint16 m_iBitsPerPlane;
    UT_uint32 m_iCompression;
    UT_uint32 m_iImageSize;
    UT_uint32 m_iXResolution;
    UT_uint32 m_iYResolution;
    UT_uint32 m_iClrUsed;
    UT_uint32 m_iClrImportant;
    UT_uint16 m_iResolutionUnits;
    UT_uint16 m_iPadding;
    UT_uint16 m_iOrigin;
    UT_uint16 m_iHalfToning;
    UT_uint32 m_iHalfToningParam1;
    UT_uint32 m_iHalfToningParam2;
    UT_uint32 m_iClrEncoding;
    UT_uint32 m_iIdentifier;

    UT_uint32 m_iBytesRead;
    UT_Boolean m_bOldBMPFormat; // core header
    UT_Boolean m_bHeaderDone;

    std::unique_ptr<UT_ByteBuf> m_pBB; // PNG output

    UT_Boolean m_bAcceptHeaderless;
    UT_uint32 m_iHeaderStart;  // 14, or 0 for data without the file header
    UT_Boolean m_bOutOfData;   // a read reached past the data
    png_colorp m_pPalette;
    png_bytep m_pRow;          // one row with red and blue exchanged
};

#endif
