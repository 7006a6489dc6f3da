// Cutting a Word 97 file's text into more pieces: its two streams are
// read and the compound file written again with libgsf, the library the
// Word library reads such files with.

#include "word_pieces.h"

#include <algorithm>
#include <map>
#include <memory>

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>

namespace wordPieces
{
namespace
{

// Where the information block keeps what is changed.
const size_t kFlagsAt = 0x0A;
const uint16_t kComplex = 0x0004;
const uint16_t kTableOne = 0x0200;
const size_t kClxAt = 0x1A2;
const uint16_t kWord97Magic = 0xA5EC;

// The piece table's entries: a property run (1, its length in 2 bytes,
// its bytes) or the table of pieces (2, its length in 4 bytes, then one
// more position than pieces and 8 bytes of each piece's descriptor).
const unsigned char kPropertyRun = 1;
const unsigned char kPieces = 2;
const size_t kPieceDescriptorBytes = 8;

struct Unref
{
    void operator()(void* object) const { g_object_unref(object); }
};
template <typename T>
using GsfPtr = std::unique_ptr<T, Unref>;

uint32_t le(const std::string& bytes, size_t at, size_t size)
{
    uint32_t value = 0;
    for (size_t i = 0; i < size; i++)
        value |= uint32_t((unsigned char)bytes[at + i]) << (8 * i);
    return value;
}

void putLe(std::string& bytes, size_t at, uint32_t value, size_t size)
{
    for (size_t i = 0; i < size; i++)
        bytes[at + i] = char(value >> (8 * i) & 0xFF);
}

void appendLe(std::string& bytes, uint32_t value, size_t size)
{
    bytes.append(size, '\0');
    putLe(bytes, bytes.size() - size, value, size);
}

// The streams of a compound file by name, storages left out (a Word file
// of LibreOffice's has none).
std::map<std::string, std::string> readStreams(const std::string& file)
{
    std::map<std::string, std::string> streams;
    GsfPtr<GsfInput> input(gsf_input_memory_new(reinterpret_cast<const guint8*>(file.data()),
                                                 gsf_off_t(file.size()), FALSE));
    GsfPtr<GsfInfile> storage(gsf_infile_msole_new(input.get(), nullptr));
    if (!storage)
        return streams;
    for (int i = 0; i < gsf_infile_num_children(storage.get()); i++)
    {
        GsfPtr<GsfInput> child(gsf_infile_child_by_index(storage.get(), i));
        std::string& bytes = streams[gsf_infile_name_by_index(storage.get(), i)];
        bytes.resize(size_t(gsf_input_size(child.get())));
        if (!bytes.empty() &&
            !gsf_input_read(child.get(), bytes.size(), reinterpret_cast<guint8*>(&bytes[0])))
            return {};
    }
    return streams;
}

std::string writeStreams(const std::map<std::string, std::string>& streams)
{
    GsfPtr<GsfOutput> sink(gsf_output_memory_new());
    {
        GsfPtr<GsfOutfile> storage(gsf_outfile_msole_new(sink.get()));
        for (const auto& stream : streams)
        {
            GsfPtr<GsfOutput> child(gsf_outfile_new_child(storage.get(), stream.first.c_str(), FALSE));
            gsf_output_write(child.get(), stream.second.size(),
                             reinterpret_cast<const guint8*>(stream.second.data()));
            gsf_output_close(child.get());
        }
        gsf_output_close(GSF_OUTPUT(storage.get()));
    }
    const guint8* bytes = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(sink.get()));
    return std::string(reinterpret_cast<const char*>(bytes), size_t(gsf_output_size(sink.get())));
}

struct Piece
{
    uint32_t start;
    std::string descriptor;
};

// The pieces of a piece table and what stands before them; false when it
// cannot be read.
bool readPieces(const std::string& clx, std::string& before, std::vector<Piece>& pieces, uint32_t& end)
{
    size_t at = 0;
    while (at < clx.size() && (unsigned char)clx[at] == kPropertyRun && at + 3 <= clx.size())
        at += 3 + le(clx, at + 1, 2);
    if (at + 5 > clx.size() || (unsigned char)clx[at] != kPieces)
        return false;
    const size_t length = le(clx, at + 1, 4);
    const size_t count = length >= 4 ? (length - 4) / (4 + kPieceDescriptorBytes) : 0;
    if (count == 0 || at + 5 + length > clx.size())
        return false;
    before = clx.substr(0, at);
    const size_t positions = at + 5;
    const size_t descriptors = positions + 4 * (count + 1);
    for (size_t i = 0; i < count; i++)
        pieces.push_back({le(clx, positions + 4 * i, 4),
                          clx.substr(descriptors + kPieceDescriptorBytes * i, kPieceDescriptorBytes)});
    end = le(clx, positions + 4 * count, 4);
    return true;
}

struct Word97
{
    std::map<std::string, std::string> streams;
    std::string* document = nullptr;
    std::string* table = nullptr;
    std::string before;
    std::vector<Piece> pieces;
    uint32_t end = 0;
};

bool readWord97(const std::string& file, Word97& word)
{
    word.streams = readStreams(file);
    const auto document = word.streams.find("WordDocument");
    if (document == word.streams.end() || document->second.size() < kClxAt + 8 ||
        le(document->second, 0, 2) != kWord97Magic)
        return false;
    word.document = &document->second;
    const bool one = le(*word.document, kFlagsAt, 2) & kTableOne;
    const auto table = word.streams.find(one ? "1Table" : "0Table");
    if (table == word.streams.end())
        return false;
    word.table = &table->second;
    const uint32_t clxAt = le(*word.document, kClxAt, 4);
    const uint32_t clxLength = le(*word.document, kClxAt + 4, 4);
    if (clxAt > word.table->size() || clxLength > word.table->size() - clxAt)
        return false;
    return readPieces(word.table->substr(clxAt, clxLength), word.before, word.pieces, word.end);
}

} // namespace

std::string cutPieces(const std::string& file, const std::vector<uint32_t>& cuts)
{
    Word97 word;
    if (!readWord97(file, word))
        return std::string();
    std::vector<Piece> pieces;
    for (size_t i = 0; i < word.pieces.size(); i++)
    {
        const Piece& piece = word.pieces[i];
        const uint32_t end = i + 1 < word.pieces.size() ? word.pieces[i + 1].start : word.end;
        pieces.push_back(piece);
        std::vector<uint32_t> inside;
        for (uint32_t cut : cuts)
            if (cut > piece.start && cut < end)
                inside.push_back(cut);
        std::sort(inside.begin(), inside.end());
        inside.erase(std::unique(inside.begin(), inside.end()), inside.end());
        // A piece's file position, in either of its codes, grows by two for
        // each character: 16-bit text is at it, 8-bit text at its half.
        const uint32_t fc = le(piece.descriptor, 2, 4);
        for (uint32_t cut : inside)
        {
            Piece part = {cut, piece.descriptor};
            putLe(part.descriptor, 2, fc + 2 * (cut - piece.start), 4);
            pieces.push_back(part);
        }
    }
    std::string clx = word.before;
    clx += char(kPieces);
    appendLe(clx, uint32_t(4 + (4 + kPieceDescriptorBytes) * pieces.size()), 4);
    for (const Piece& piece : pieces)
        appendLe(clx, piece.start, 4);
    appendLe(clx, word.end, 4);
    for (const Piece& piece : pieces)
        clx += piece.descriptor;

    putLe(*word.document, kClxAt, uint32_t(word.table->size()), 4);
    putLe(*word.document, kClxAt + 4, uint32_t(clx.size()), 4);
    putLe(*word.document, kFlagsAt, le(*word.document, kFlagsAt, 2) | kComplex, 2);
    *word.table += clx;
    return writeStreams(word.streams);
}

size_t pieceCount(const std::string& file)
{
    Word97 word;
    return readWord97(file, word) ? word.pieces.size() : 0;
}

} // namespace wordPieces
