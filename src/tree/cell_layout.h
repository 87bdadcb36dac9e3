// One cell of the JSON tree as it is drawn: the whole cell text in one piece, or a label followed
// by a value in another colour. Each piece is cut and decoded by the rules of cell_text.h, handed
// to Pango as plain text with invalid UTF-8 shown as `?` (byte for byte, so byte offsets hold),
// and laid out once: the same layout places the match highlights (MatchGeometry) and draws the
// text, since laying out (shaping) a 2 KB text is most of what a row costs.
//
// Only what can be seen is shaped: a long piece is laid out by growing prefixes until one reaches
// past the visible width, and the rest stays unshaped. Its full width (which sizes the horizontal
// scroll range) is then extrapolated from the shaped prefix, and becomes exact once the user
// scrolls far enough for all of it to be shaped. Where a byte beyond the prefix lies (a match off
// the screen) is extrapolated the same way, or found exactly by shaping the whole piece when the
// caller needs it exact (the current match, which the tree scrolls to).
//
// The layouts are reused from row to row. Main thread only.
#pragma once

#include <cairo.h>
#include <pango/pango.h>

#include <cstdint>
#include <string>

#include "core/match_painter.h"
#include "core/node_texts.h"
#include "widgets/color.h"
#include "widgets/geometry.h"

namespace tree {

class CellLayout : public core::MatchGeometry {
 public:
  // `context` (the tree's Pango context, not owned) names the font; it must outlive the layout.
  explicit CellLayout(PangoContext* context);
  ~CellLayout() override;
  // Owns Pango layouts.
  CellLayout(const CellLayout&) = delete;
  CellLayout& operator=(const CellLayout&) = delete;

  // Lays out the cell of `texts`: the whole text in one piece, or with `split` the label and,
  // when `show_value`, the value after it (a cut label ends the cell). `decode`: \u escapes are
  // shown decoded where the cut leaves them whole. `visible_width`: pixels from the cell's left
  // edge to the right edge of what can be seen.
  void Set(const core::NodeTexts& texts, bool split, bool show_value, bool decode,
           int visible_width);

  // MatchGeometry over the pieces set last.
  int XAt(uint64_t position, bool exact) override;
  int EllipsisWidth() override;

  // Draws the pieces with their left edge at `x`, vertically centred in `clip` and clipped to it:
  // the first piece in `first`, the second in `second`. Returns the right edge of the text (as
  // estimated while a piece is shaped only in part).
  int Draw(cairo_t* cr, const widgets::Rect& clip, int x, widgets::ColorValue first,
           widgets::ColorValue second);

 private:
  struct Piece {
    PangoLayout* layout = nullptr;
    std::string raw;          // the piece's first bytes (at most kMaxCellBytes)
    uint64_t start = 0;       // its first byte's position in the cell
    uint64_t length = 0;      // its true length
    bool cut = false;
    bool decode = false;
    std::string shown;        // as drawn, sanitised
    size_t shaped = 0;        // bytes of `shown` laid out in `layout`
    int shaped_width = 0;     // their width
    int width = 0;            // the whole piece's width (extrapolated while shaped in part)
    int x = 0;                // its left edge, from the cell's left edge
    bool partial() const { return shaped < shown.size(); }
  };
  void SetPiece(Piece& piece, std::string raw, uint64_t start, uint64_t length, bool decode,
                int visible_width);
  static void Shape(Piece& piece, size_t bytes);
  static int Extrapolate(const Piece& piece, uint64_t index);
  // Shapes all of a piece shaped in part, and places the value after an exact label.
  void ShapeAll(int index);
  // Where byte `index` of a piece's shown text begins, in pixels from the piece's left edge
  // (extrapolated past the shaped prefix).
  static int IndexX(const Piece& piece, uint64_t index);

  Piece pieces_[2];
  int count_ = 0;
  int ellipsis_width_ = -1;
  PangoLayout* ellipsis_layout_;
};

}  // namespace tree
