#include "core/cell_text.h"

#include <algorithm>

#include "core/json_reader.h"

namespace core {

namespace {

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

uint64_t CutPieceBytes(std::string_view raw, uint64_t offset) {
  if (offset >= kMaxCellBytes - 1) return 0;
  uint64_t n = std::min<uint64_t>(kMaxCellBytes - 1 - offset, raw.size());
  // Step back over continuation bytes only when the next byte continues a character: a text that
  // is not UTF-8 at all keeps its full length (each stray byte shows as `?`).
  if (n < raw.size() && IsContinuationByte(raw[n])) {
    uint64_t start = n;
    while (start > 0 && n - start < 3 && IsContinuationByte(raw[start])) --start;
    const auto lead = static_cast<unsigned char>(raw[start]);
    if (lead >= 0xC0) n = start;
  }
  return n;
}

uint64_t VisibleCellBytes(std::string_view cell_text, uint64_t length) {
  return PieceIsCut(length, 0) ? CutPieceBytes(cell_text, 0) : length;
}

std::string ShownPiece(std::string_view raw, uint64_t length, uint64_t offset, bool decode) {
  if (PieceIsCut(length, offset)) {
    std::string out(raw.substr(0, CutPieceBytes(raw, offset)));
    out += kCellCutMark;
    return out;
  }
  raw = raw.substr(0, length);
  return decode ? DecodeJsonUnicode(raw) : std::string(raw);
}

std::string ShownPrefix(std::string_view raw, uint64_t length, uint64_t offset, uint64_t bytes,
                        bool decode) {
  if (PieceIsCut(length, offset))
    return std::string(raw.substr(0, std::min(bytes, CutPieceBytes(raw, offset))));
  raw = raw.substr(0, std::min(bytes, length));
  return decode ? DecodeJsonUnicode(raw) : std::string(raw);
}

}  // namespace core
