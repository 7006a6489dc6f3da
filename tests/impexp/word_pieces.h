// Word 97 files whose text is cut into more pieces, as a Word fast save
// leaves them: the same characters at the same places of the document
// stream, only the piece table tells them in more pieces.  LibreOffice
// saves the text as one piece and no saving program at hand makes more,
// so the tests make the pieces from LibreOffice's files.
#ifndef LEKVANO_TESTS_WORD_PIECES_H
#define LEKVANO_TESTS_WORD_PIECES_H

#include <cstdint>
#include <string>
#include <vector>

namespace wordPieces
{

// The bytes of a Word 97 file whose pieces are also cut at each of the
// character positions cuts: the new piece table is written after the
// table stream's end, the information block points to it and flags the
// file as fast-saved, and the compound file is written anew with its
// streams otherwise unchanged.  Empty when the file is not one of Word 97
// with a piece table that can be read.
std::string cutPieces(const std::string& file, const std::vector<uint32_t>& cuts);

// The number of pieces of a Word 97 file's text; 0 when it has no
// readable piece table.
size_t pieceCount(const std::string& file);

} // namespace wordPieces

#endif
