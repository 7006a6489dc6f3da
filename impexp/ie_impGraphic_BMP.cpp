/*
 * Converts the bytes of a Windows bitmap into PNG bytes with libpng. _convertGraphic resets all
 * parse state and reads the file header and information header, field by field, into members. It
 * then creates the libpng write structures and either builds a palette or picks a direct-colour
 * header, and writes the rows into m_pBB through the _write_png callback. Every libpng object and
 * buffer a conversion allocates lives in a member, so _releaseConversion can free them after a
 * libpng error jumps back to _convertSteps. importGraphic passes the finished PNG to the PNG
 * importer; convertGraphic gives it to the caller.
 */
#include "ie_impGraphic_BMP.h"

#include <cstring>

#include "ut_bytebuf.h"

namespace
{
const UT_uint16 kBitmapSignature = 0x4D42; // "BM" read little-endian
// Signature 2 bytes, file size 4, two hotspots of 2 each, pixel offset 4: 14 bytes come before the
// information header.
const UT_uint32 kFileHeaderSize = 14;

// Bit counts above the palette range and the PNG image header they get.
// Only 24 bits reach the pixels; the others are refused there.
struct DirectFormat
{
    UT_uint16 bitCount;
    int depth;
    int colorType;
};
const DirectFormat kDirectFormats[] = {
    {24, 8, PNG_COLOR_TYPE_RGB},
    {32, 8, PNG_COLOR_TYPE_RGB_ALPHA},
    {48, 16, PNG_COLOR_TYPE_RGB},
    {64, 16, PNG_COLOR_TYPE_RGB_ALPHA},
};
}

// The libpng pointers start null, so when no conversion has run, _releaseConversion in the
// destructor has nothing to free.
IE_ImpGraphic_BMP::IE_ImpGraphic_BMP()
    : m_pPNG(nullptr), m_pPNGInfo(nullptr), m_bAcceptHeaderless(UT_FALSE),
      m_pPalette(nullptr), m_pRow(nullptr)
{
    InitializePrivateClassData();
}

IE_ImpGraphic_BMP::~IE_ImpGraphic_BMP()
{
    _releaseConversion();
}

// ---------------------------------------------------------------------------
// Registry row

UT_Boolean IE_ImpGraphic_BMP::RecognizeContents(const char* szBuf, unsigned int iNumbytes)
{
    // Only the two signature bytes are checked, so a headerless bitmap is never recognized by its
    // contents.
    return iNumbytes >= 2 && szBuf[0] == 'B' && szBuf[1] == 'M';
}

UT_Boolean IE_ImpGraphic_BMP::SupportsFileType(_IEGraphicFileType ft)
{
    // GRAPHICTYPE_DIB also counts as this importer's type.
    return ft == GRAPHICTYPE_BMP || ft == GRAPHICTYPE_DIB;
}

// ---------------------------------------------------------------------------
// Public conversions

StatusCode IE_ImpGraphic_BMP::importGraphic(UT_ByteBuf* pBB, FG_Graphic** ppfg)
{
    // The bitmap is freed on return whatever the result, as importGraphic's ownership rule
    // requires. The conversion only reads it.
    const std::unique_ptr<UT_ByteBuf> bitmap(pBB);
    if (!bitmap || !ppfg)
        return STATUS_FAILED;
    StatusCode status = _convertGraphic(bitmap.get());
    if (status != STATUS_OK)
        return status;
    // What is left is a PNG picture, made the way the PNG importer makes one.
    return IE_ImpGraphic_PNG().importGraphic(m_pBB.release(), ppfg);
}

StatusCode IE_ImpGraphic_BMP::convertGraphic(UT_ByteBuf* pBB, UT_ByteBuf** ppBB)
{
    if (!ppBB || !pBB)
        return STATUS_FAILED;
    // On failure pBB stays with the caller. Only after success is it deleted and replaced by the
    // PNG buffer.
    StatusCode status = _convertGraphic(pBB);
    if (status != STATUS_OK)
        return status;
    delete pBB;
    *ppBB = m_pBB.release();
    return STATUS_OK;
}

// ---------------------------------------------------------------------------
// Conversion

StatusCode IE_ImpGraphic_BMP::_convertGraphic(UT_ByteBuf* pBB)
{
    // Releasing first lets one object convert several bitmaps in turn. The reset also clears the
    // read position and the header flags.
    _releaseConversion();
    InitializePrivateClassData();

    StatusCode status = Read_BMP_Header(pBB);
    if (status != STATUS_OK)
        return status;
    status = Initialize_PNG();
    if (status != STATUS_OK)
        return status;

    // A failure part way may leave libpng structures, a palette, a row buffer and partial PNG
    // output behind; all of it is released here.
    status = _convertSteps(pBB);
    if (status != STATUS_OK)
    {
        _releaseConversion();
        return status;
    }
    std::unique_ptr<UT_ByteBuf> png = std::move(m_pBB); // kept from the release below
    _releaseConversion();
    m_pBB = std::move(png);
    return STATUS_OK;
}

// Every library call of a conversion is made below this frame, so the
// recovery point stays valid for all of them.  Whatever must be released
// after a library error lives in members, never in locals of the frames
// that a jump back skips.
StatusCode IE_ImpGraphic_BMP::_convertSteps(UT_ByteBuf* pBB)
{
    // png_error, including the one raised by _write_png, long-jumps back here and makes setjmp
    // return nonzero. The caller then releases everything.
    if (setjmp(png_jmpbuf(m_pPNG)))
        return STATUS_FAILED;

    png_set_write_fn(m_pPNG, m_pBB.get(), _write_png, _write_flush);

    StatusCode status = STATUS_OK;
    // Up to 23 bits takes the palette path. From 24 up, the bit count must appear in
    // kDirectFormats: for example, 32 gives an 8-bit RGB-with-alpha header, while 40 matches no
    // entry and fails.
    if (m_iBitsPerPlane <= 23)
    {
        status = Convert_BMP_Pallet(pBB);
    }
    else
    {
        const DirectFormat* pFormat = nullptr;
        for (const DirectFormat& format : kDirectFormats)
            if (format.bitCount == m_iBitsPerPlane)
                pFormat = &format;
        if (!pFormat)
            return STATUS_FAILED;
        png_set_IHDR(m_pPNG, m_pPNGInfo, static_cast<png_uint_32>(m_iWidth),
                     static_cast<png_uint_32>(m_iHeight), pFormat->depth, pFormat->colorType,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    }
    if (status != STATUS_OK)
        return status;
    return Convert_BMP(pBB);
}

StatusCode IE_ImpGraphic_BMP::Read_BMP_Header(UT_ByteBuf* pBB)
{
    const UT_Byte* pData = pBB->getPointer(0);
    // A file header is required unless headerless input was allowed. Even then, a buffer that
    // starts with the signature is read as a full file.
    const UT_Boolean bFileHeader =
        !m_bAcceptHeaderless ||
        (pBB->getLength() >= 2 && pData[0] == 'B' && pData[1] == 'M');

    if (bFileHeader)
    {
        m_iHeaderStart = kFileHeaderSize;
        m_iFileType = Read2Bytes(pBB, m_iBytesRead);
        if (m_bOutOfData || m_iFileType != kBitmapSignature)
            return STATUS_MALFORMED_INPUT;
        m_iFileSize = Read4Bytes(pBB, m_iBytesRead);
        m_iXHotspot = Read2Bytes(pBB, m_iBytesRead);
        m_iYHotspot = Read2Bytes(pBB, m_iBytesRead);
        m_iOffset = Read4Bytes(pBB, m_iBytesRead);
    }
    else
    {
        m_iHeaderStart = 0;
    }
    // This is read at offset 14 after a file header, or at 0 without one. For the common 40-byte
    // header after a file header, _tableStart is then 14 + 40 = 54.
    m_iHeaderSize = Read4Bytes(pBB, m_iBytesRead);
    // The header and the colour table behind it must lie inside the data.
    if (m_bOutOfData || _tableStart() > pBB->getLength())
        return STATUS_MALFORMED_INPUT;
    // A header of at most 12 bytes has 16-bit width and height and 3-byte colour-table entries.
    m_bOldBMPFormat = m_iHeaderSize <= 12;

    StatusCode status = _readInfoHeader(pBB);
    if (status != STATUS_OK)
        return status;
    if (m_iWidth <= 0)
        return STATUS_MALFORMED_INPUT;

    if (!bFileHeader)
    {
        // The pixels follow the colour table, whose size the header gives.
        uint64_t colours = m_iClrUsed;
        // For example, an 8-bit headerless bitmap with a 40-byte header and no colour count has
        // 256 entries, so its pixels start at 40 + 256 × 4 = 1064.
        if (colours == 0 && m_iBitsPerPlane <= 8)
            colours = uint64_t(1) << m_iBitsPerPlane;
        const uint64_t offset = _tableStart() + colours * (m_bOldBMPFormat ? 3 : 4);
        // The sum is formed in 64 bits, so a large colour count cannot wrap before this check.
        if (offset > UINT32_MAX)
            return STATUS_MALFORMED_INPUT;
        m_iOffset = static_cast<UT_uint32>(offset);
    }
    return STATUS_OK;
}

StatusCode IE_ImpGraphic_BMP::_readInfoHeader(UT_ByteBuf* pBB)
{
    if (m_bOldBMPFormat)
    {
        m_iWidth = Read2Bytes(pBB, m_iBytesRead);
        m_iHeight = Read2Bytes(pBB, m_iBytesRead);
    }
    else
    {
        m_iWidth = static_cast<UT_sint32>(Read4Bytes(pBB, m_iBytesRead));
        m_iHeight = static_cast<UT_sint32>(Read4Bytes(pBB, m_iBytesRead));
    }
    // The header must reach past width and height to the planes and the bit count. A 12-byte
    // header after a file header ends at 14 + 12 = 26, which the bit count reaches exactly.
    if (m_bOutOfData || _headerDone())
        return STATUS_MALFORMED_INPUT;

    m_iPlanes = Read2Bytes(pBB, m_iBytesRead);
    if (m_bOutOfData || _headerDone() || m_iPlanes != 1)
        return STATUS_MALFORMED_INPUT;

    m_iBitsPerPlane = Read2Bytes(pBB, m_iBytesRead);
    if (m_bOutOfData)
        return STATUS_MALFORMED_INPUT;
    if (_headerDone())
        return STATUS_OK;

    // Only uncompressed bitmaps are converted.
    m_iCompression = Read4Bytes(pBB, m_iBytesRead);
    if (m_bOutOfData || m_iCompression != 0)
        return STATUS_MALFORMED_INPUT;
    if (_headerDone())
        return STATUS_OK;

    // The rest of the information header and the OS/2 2.x fields; reading
    // stops where the header ends.
    struct Field
    {
        UT_uint32 size;
        UT_uint16* p16;
        UT_uint32* p32;
    };
    // Fields are read in order until _headerDone is true. A 40-byte header stops after
    // m_iClrImportant (20 + 5 × 4 bytes); a 64-byte header reads all thirteen fields (40 + 4 × 2 +
    // 4 × 4). Any further bytes of a longer header are left unread.
    const Field tail[] = {
        {4, nullptr, &m_iImageSize},        {4, nullptr, &m_iXResolution},
        {4, nullptr, &m_iYResolution},      {4, nullptr, &m_iClrUsed},
        {4, nullptr, &m_iClrImportant},     {2, &m_iResolutionUnits, nullptr},
        {2, &m_iPadding, nullptr},          {2, &m_iOrigin, nullptr},
        {2, &m_iHalfToning, nullptr},       {4, nullptr, &m_iHalfToningParam1},
        {4, nullptr, &m_iHalfToningParam2}, {4, nullptr, &m_iClrEncoding},
        {4, nullptr, &m_iIdentifier},
    };
    for (const Field& field : tail)
    {
        const UT_uint32 value = ReadBytes(pBB, m_iBytesRead, field.size);
        if (m_bOutOfData)
            return STATUS_MALFORMED_INPUT;
        if (field.p16)
            *field.p16 = static_cast<UT_uint16>(value);
        else
            *field.p32 = value;
        if (_headerDone())
            return STATUS_OK;
    }
    return STATUS_OK;
}

StatusCode IE_ImpGraphic_BMP::Initialize_PNG()
{
    // No error functions are given, so libpng's default error handling long-jumps to the buffer
    // set in _convertSteps.
    m_pPNG = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!m_pPNG)
        return STATUS_FAILED;
    m_pPNGInfo = png_create_info_struct(m_pPNG);
    if (!m_pPNGInfo)
    {
        // Destroying the write struct also sets m_pPNG to null, so _releaseConversion has nothing
        // left to free.
        png_destroy_write_struct(&m_pPNG, nullptr);
        return STATUS_FAILED;
    }
    // The PNG output collects here through _write_png.
    m_pBB.reset(new UT_ByteBuf());
    return STATUS_OK;
}

StatusCode IE_ImpGraphic_BMP::Convert_BMP_Pallet(UT_ByteBuf* pBB)
{
    png_set_IHDR(m_pPNG, m_pPNGInfo, static_cast<png_uint_32>(m_iWidth),
                 static_cast<png_uint_32>(m_iHeight), m_iBitsPerPlane, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);

    const uint64_t tableStart = _tableStart();
    const UT_uint32 entrySize = m_bOldBMPFormat ? 3 : 4;
    uint64_t count = m_iClrUsed;
    if (count == 0)
    {
        // With no colour count, the table fills the gap up to the pixels: for example, (1078 − 54)
        // / 4 = 256 entries.
        if (m_iOffset < tableStart)
            return STATUS_MALFORMED_INPUT;
        count = (m_iOffset - tableStart) / entrySize;
    }
    const uint64_t tableEnd = tableStart + count * entrySize;
    if (tableEnd > m_iOffset || tableEnd > pBB->getLength())
        return STATUS_MALFORMED_INPUT;

    // count is bounded by the data length here, so it fits an int.
    if (count > 0)
    {
        // The palette is allocated through libpng into a member, so it is freed after an error
        // jump too. Bitmap entries are stored blue, green, red and are swapped into png_color
        // order.
        m_pPalette = static_cast<png_colorp>(png_malloc(m_pPNG, count * sizeof(png_color)));
        const UT_Byte* pEntry = pBB->getPointer(0) + tableStart;
        for (uint64_t i = 0; i < count; ++i, pEntry += entrySize)
        {
            m_pPalette[i].red = pEntry[2];
            m_pPalette[i].green = pEntry[1];
            m_pPalette[i].blue = pEntry[0];
        }
    }
    png_set_PLTE(m_pPNG, m_pPNGInfo, m_pPalette, static_cast<int>(count));
    return STATUS_OK;
}

StatusCode IE_ImpGraphic_BMP::Convert_BMP(UT_ByteBuf* pBB)
{
    // The PNG header must be written before any row.
    png_write_info(m_pPNG, m_pPNGInfo);

    const uint64_t bits = uint64_t(m_iBitsPerPlane) * static_cast<uint64_t>(m_iWidth);
    // Stored rows are padded to whole 4-byte words. For example, 24 bits × 10 pixels = 240 bits:
    // 30 bytes of pixels in a 32-byte stride.
    const uint64_t stride = ((bits + 31) / 32) * 4;
    const uint64_t rowBytes = (bits + 7) / 8;

    switch (m_iBitsPerPlane)
    {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
        break;
    default:
        return STATUS_MALFORMED_INPUT;
    }

    // Every row, padding included, must lie inside the data.
    if (m_iHeight > 0)
    {
        // With a positive height, the last padded row must end inside the buffer. The sum is
        // computed in 64 bits so the product cannot wrap.
        const uint64_t end = uint64_t(m_iOffset) + uint64_t(m_iHeight) * stride;
        if (end > pBB->getLength())
            return STATUS_MALFORMED_INPUT;
    }

    // Only 24-bit rows are copied, to turn blue-green-red into red-green-blue. The copy buffer is
    // a member, so an error jump cannot leak it.
    if (m_iBitsPerPlane == 24 && m_iHeight > 0)
        m_pRow = static_cast<png_bytep>(png_malloc(m_pPNG, rowBytes));
    // Stored row height − 1 is written first, turning the bitmap's bottom-up order into the PNG's
    // top-down order.
    for (UT_sint32 r = m_iHeight - 1; r >= 0; --r)
    {
        const UT_Byte* pStored = pBB->getPointer(0) + m_iOffset + uint64_t(r) * stride;
        png_bytep pRow = const_cast<png_bytep>(pStored); // the library only reads it
        if (m_pRow)
        {
            for (uint64_t x = 0; x + 2 < rowBytes; x += 3)
            {
                m_pRow[x] = pStored[x + 2];
                m_pRow[x + 1] = pStored[x + 1];
                m_pRow[x + 2] = pStored[x];
            }
            pRow = m_pRow;
        }
        png_write_rows(m_pPNG, &pRow, 1);
    }
    // Finishes the PNG stream; only after this is the output in m_pBB complete.
    png_write_end(m_pPNG, m_pPNGInfo);
    return STATUS_OK;
}

// ---------------------------------------------------------------------------
// Header reading

UT_Byte IE_ImpGraphic_BMP::ReadByte(UT_ByteBuf* pBB, UT_uint32 offset)
{
    return static_cast<UT_Byte>(ReadBytes(pBB, offset, 1));
}

UT_uint16 IE_ImpGraphic_BMP::Read2Bytes(UT_ByteBuf* pBB, UT_uint32 offset)
{
    return static_cast<UT_uint16>(ReadBytes(pBB, offset, 2));
}

UT_uint32 IE_ImpGraphic_BMP::Read4Bytes(UT_ByteBuf* pBB, UT_uint32 offset)
{
    return ReadBytes(pBB, offset, 4);
}

UT_uint32 IE_ImpGraphic_BMP::ReadBytes(UT_ByteBuf* pBB, UT_uint32 offset, UT_uint32 count)
{
    // The position advances even when the read fails, so callers can pass m_iBytesRead by value
    // and read consecutive fields. A failed read sets the sticky m_bOutOfData flag and gives 0.
    m_iBytesRead += count;
    if (uint64_t(offset) + count > pBB->getLength())
    {
        m_bOutOfData = UT_TRUE;
        return 0;
    }
    const UT_Byte* p = pBB->getPointer(offset);
    UT_uint32 value = 0;
    // Bytes are read little-endian: 01 02 gives 0x0201. count must not exceed 4 for the value to
    // fit.
    for (UT_uint32 i = count; i > 0; --i)
        value = (value << 8) | p[i - 1];
    return value;
}

UT_Boolean IE_ImpGraphic_BMP::_headerDone()
{
    // The flag is sticky: once the read position reaches the colour table, later calls stay true.
    if (uint64_t(m_iBytesRead) >= _tableStart())
        m_bHeaderDone = UT_TRUE;
    return m_bHeaderDone;
}

uint64_t IE_ImpGraphic_BMP::_tableStart() const
{
    // The sum is formed in 64 bits, so a header size near the 32-bit maximum cannot wrap it.
    return uint64_t(m_iHeaderStart) + m_iHeaderSize;
}

void IE_ImpGraphic_BMP::InitializePrivateClassData()
{
    m_iFileType = 0;
    m_iFileSize = 0;
    m_iXHotspot = 0;
    m_iYHotspot = 0;
    m_iOffset = 0;
    m_iHeaderSize = 0;
    m_iWidth = 0;
    m_iHeight = 0;
    m_iPlanes = 0;
    m_iBitsPerPlane = 0;
    m_iCompression = 0;
    m_iImageSize = 0;
    m_iXResolution = 0;
    m_iYResolution = 0;
    m_iClrUsed = 0;
    m_iClrImportant = 0;
    m_iResolutionUnits = 0;
    m_iPadding = 0;
    m_iOrigin = 0;
    m_iHalfToning = 0;
    m_iHalfToningParam1 = 0;
    m_iHalfToningParam2 = 0;
    m_iClrEncoding = 0;
    m_iIdentifier = 0;
    m_iBytesRead = 0;
    m_bOldBMPFormat = UT_FALSE;
    m_bHeaderDone = UT_FALSE;
    // Reading assumes a file header until Read_BMP_Header decides otherwise.
    m_iHeaderStart = kFileHeaderSize;
    m_bOutOfData = UT_FALSE;
}

// Releases the library structures, the palette, the row buffer and any
// output still held.
void IE_ImpGraphic_BMP::_releaseConversion()
{
    if (m_pPNG)
    {
        // png_free needs the write struct, so the palette and the row buffer are freed before the
        // struct is destroyed.
        png_free(m_pPNG, m_pPalette);
        png_free(m_pPNG, m_pRow);
        png_destroy_write_struct(&m_pPNG, &m_pPNGInfo);
    }
    m_pPNG = nullptr;
    m_pPNGInfo = nullptr;
    m_pPalette = nullptr;
    m_pRow = nullptr;
    // The PNG output is released too, so on success the caller must move m_pBB out first.
    m_pBB.reset();
}

// ---------------------------------------------------------------------------
// Library callbacks

void IE_ImpGraphic_BMP::_write_png(png_structp png_ptr, png_bytep data, png_size_t length)
{
    UT_ByteBuf* pBB = static_cast<UT_ByteBuf*>(png_get_io_ptr(png_ptr));
    // append takes an unsigned int length. A length beyond that, or a failed append, raises
    // png_error, which returns to _convertSteps as STATUS_FAILED.
    if (length > UINT32_MAX || !pBB->append(data, static_cast<unsigned int>(length)))
        png_error(png_ptr, "cannot store the PNG output");
}

// The output goes to memory, so there is nothing to flush.
void IE_ImpGraphic_BMP::_write_flush(png_structp png_ptr)
{
}
