// What a tree cell draws of its text: the 2048-byte cap and the decoding of \u escapes.
//
// A cell text of more than kMaxCellBytes bytes is drawn as its first kMaxCellBytes - 1 bytes
// followed by `..."`, raw (escapes not decoded); a shorter one is drawn whole, with its \uXXXX
// escapes decoded when the view asks for it. A cell may be drawn in pieces (a label, then a value
// in another colour): each piece knows how many bytes of the cell came before it, so the cut falls
// at the same byte whatever the pieces. Only the drawn bytes are ever copied or decoded, so a
// 500 MB value draws as fast as a short one.
//
// Text handed on from here is raw bytes; the canvas replaces invalid UTF-8 byte by byte with `?`,
// which keeps every byte offset, so positions in the raw text stay positions in the drawn text
// (except across decoded escapes, which ShownPrefix accounts for).
// Headless (no GTK).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace core {

inline constexpr uint64_t kMaxCellBytes = 2048;
// What ends a cut cell, and the part of it a match beyond the cut is highlighted on.
inline constexpr std::string_view kCellCutMark = "...\"";
inline constexpr std::string_view kCutEllipsis = "...";

// A piece of `length` bytes drawn after `offset` bytes of the same cell is cut.
constexpr bool PieceIsCut(uint64_t length, uint64_t offset) {
  return length + offset > kMaxCellBytes;
}

// Raw bytes of a cut piece that are drawn before the mark: up to kMaxCellBytes - 1 - offset,
// ending at a character boundary of `raw` so no character is drawn half.
uint64_t CutPieceBytes(std::string_view raw, uint64_t offset);

// Bytes at the start of a cell text of `length` bytes that are drawn as text (the rest is behind
// the cut mark); a match starting after them is shown on the mark.
uint64_t VisibleCellBytes(std::string_view cell_text, uint64_t length);

// What a piece of a cell draws. `raw` is the piece's start (at least its first
// kMaxCellBytes bytes, or all of it), `length` its true length, `offset` the cell's bytes before
// it.
std::string ShownPiece(std::string_view raw, uint64_t length, uint64_t offset, bool decode);

// The drawn text of the piece's first `bytes` raw bytes (clamped to what is drawn before a cut
// mark): its width is where byte `bytes` of the piece begins on the screen.
std::string ShownPrefix(std::string_view raw, uint64_t length, uint64_t offset, uint64_t bytes,
                        bool decode);

}  // namespace core
