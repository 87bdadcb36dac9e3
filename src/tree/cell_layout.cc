#include "tree/cell_layout.h"

#include <pango/pangocairo.h>

#include <algorithm>

#include "core/cell_text.h"
#include "core/json_reader.h"
#include "widgets/canvas.h"

namespace tree {

namespace {

// Fewer pixels than any text character but the rarest takes: the first prefix shaped of a long
// piece is its visible width over this, which covers the window for nearly every text.
constexpr int kMinCharWidth = 4;

size_t CountChars(std::string_view s) {
  return static_cast<size_t>(std::count_if(
      s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

}  // namespace

// Where byte `index` of the piece would begin, taking the characters after the shaped prefix to
// be as wide as those in it on average; never left of the prefix's end.
int CellLayout::Extrapolate(const Piece& piece, uint64_t index) {
  const std::string_view shown = piece.shown;
  const size_t shaped_chars = CountChars(shown.substr(0, piece.shaped));
  if (shaped_chars == 0 || index <= piece.shaped) return piece.shaped_width;
  const size_t more = CountChars(shown.substr(piece.shaped, index - piece.shaped));
  return piece.shaped_width +
         static_cast<int>(static_cast<double>(piece.shaped_width) * more / shaped_chars);
}

CellLayout::CellLayout(PangoContext* context) {
  for (Piece& piece : pieces_) {
    piece.layout = pango_layout_new(context);
    pango_layout_set_single_paragraph_mode(piece.layout, TRUE);
  }
  ellipsis_layout_ = pango_layout_new(context);
  pango_layout_set_text(ellipsis_layout_, core::kCutEllipsis.data(),
                        static_cast<int>(core::kCutEllipsis.size()));
}

CellLayout::~CellLayout() {
  for (Piece& piece : pieces_) g_object_unref(piece.layout);
  g_object_unref(ellipsis_layout_);
}

void CellLayout::Set(const core::NodeTexts& texts, bool split, bool show_value, bool decode,
                     int visible_width) {
  if (!split) {
    SetPiece(pieces_[0], texts.CellText(core::kMaxCellBytes), 0, texts.Length(), decode, visible_width);
    count_ = 1;
    return;
  }
  const uint64_t label = texts.LabelLength();
  SetPiece(pieces_[0], texts.Label(core::kMaxCellBytes), 0, label, decode, visible_width);
  count_ = 1;
  if (!show_value || pieces_[0].cut) return;
  pieces_[1].x = pieces_[0].width;
  SetPiece(pieces_[1], texts.Value(core::kMaxCellBytes), label, texts.Length() - label, decode,
           visible_width);
  count_ = 2;
}

void CellLayout::SetPiece(Piece& piece, std::string raw, uint64_t start, uint64_t length,
                          bool decode, int visible_width) {
  piece.raw = std::move(raw);
  piece.start = start;
  piece.length = length;
  piece.cut = core::PieceIsCut(length, start);
  piece.decode = decode && !piece.cut;
  widgets::SanitizeUtf8(core::ShownPiece(piece.raw, length, start, piece.decode), piece.shown);
  // Growing prefixes until one reaches past what can be seen: the first guesses a few pixels per
  // character, each further step shapes four times more, so the bytes shaped stay within a small
  // factor of those that show.
  size_t bytes = static_cast<size_t>(std::max(0, visible_width - piece.x)) / kMinCharWidth + 16;
  for (;;) {
    Shape(piece, bytes);
    if (!piece.partial() || piece.x + piece.shaped_width >= visible_width) break;
    bytes *= 4;
  }
  piece.width = piece.partial() ? Extrapolate(piece, piece.shown.size()) : piece.shaped_width;
}

void CellLayout::Shape(Piece& piece, size_t bytes) {
  bytes = std::min(bytes, piece.shown.size());
  // End the prefix on a character boundary (the text is valid UTF-8 by now).
  while (bytes < piece.shown.size() && bytes > 0 &&
         (static_cast<unsigned char>(piece.shown[bytes]) & 0xC0) == 0x80)
    --bytes;
  pango_layout_set_text(piece.layout, piece.shown.data(), static_cast<int>(bytes));
  int height = 0;
  pango_layout_get_pixel_size(piece.layout, &piece.shaped_width, &height);
  piece.shaped = bytes;
}

void CellLayout::ShapeAll(int index) {
  Piece& piece = pieces_[index];
  if (piece.partial()) {
    Shape(piece, piece.shown.size());
    piece.width = piece.shaped_width;
  }
  if (index == 0 && count_ == 2) pieces_[1].x = pieces_[0].width;
}

int CellLayout::IndexX(const Piece& piece, uint64_t index) {
  if (index >= piece.shaped) return Extrapolate(piece, index);
  PangoRectangle pos;
  pango_layout_index_to_pos(piece.layout, static_cast<int>(index), &pos);
  return PANGO_PIXELS(pos.x);
}

int CellLayout::XAt(uint64_t position, bool exact) {
  if (count_ == 0) return 0;
  const int i = count_ == 2 && position > pieces_[1].start ? 1 : 0;
  // A byte off the screen: its place is exact only once everything before it is shaped.
  if (exact && i == 1 && pieces_[0].partial()) ShapeAll(0);
  const Piece& piece = pieces_[i];
  const uint64_t raw = std::min(position - std::min(position, piece.start), piece.length);
  uint64_t index = raw;
  if (piece.cut)
    index = std::min(raw, core::CutPieceBytes(piece.raw, piece.start));
  else if (piece.decode)
    index = core::DecodeJsonUnicode(std::string_view(piece.raw).substr(0, raw)).size();
  if (exact && index > piece.shaped) ShapeAll(i);
  return piece.x + IndexX(piece, index);
}

int CellLayout::EllipsisWidth() {
  int width = 0, height = 0;
  pango_layout_get_pixel_size(ellipsis_layout_, &width, &height);
  return width;
}

int CellLayout::Draw(cairo_t* cr, const widgets::Rect& clip, int x, widgets::ColorValue first,
                     widgets::ColorValue second) {
  int right = x;
  for (int i = 0; i < count_; ++i) {
    const Piece& piece = pieces_[i];
    right = x + piece.x + piece.width;
    if (piece.shaped == 0 || clip.empty()) continue;
    int width = 0, height = 0;
    pango_layout_get_pixel_size(piece.layout, &width, &height);
    cairo_save(cr);
    cairo_rectangle(cr, clip.left, clip.top, clip.width, clip.height);
    cairo_clip(cr);
    widgets::SetSourceColor(cr, i == 0 ? first : second);
    cairo_move_to(cr, x + piece.x, clip.top + (clip.height - height) / 2);
    pango_cairo_show_layout(cr, piece.layout);
    cairo_restore(cr);
  }
  return right;
}

}  // namespace tree
