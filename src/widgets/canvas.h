// Drawing on cairo with Pango text, for the tree's rows and owner-drawn panels.
//
// Text is always plain: it is handed to Pango with pango_layout_set_text, never as markup, so
// document text cannot inject formatting. Bytes that are not valid UTF-8 (and NUL bytes) are
// drawn and measured as '?', one per byte. Text is a single line: line breaks show as glyphs.
// Coordinates are integer pixels; lines are drawn on pixel centres so 1-pixel lines stay sharp.
// A Canvas borrows its cairo context for one paint. Main thread only.
#pragma once

#include <cairo.h>
#include <pango/pango.h>

#include <string>
#include <string_view>

#include "widgets/color.h"
#include "widgets/geometry.h"

namespace widgets {

class Canvas {
 public:
  // Borrows `cr` (not owned, must outlive the canvas); `context` names the font map and
  // resolution to lay text out with (a widget's Pango context).
  Canvas(cairo_t* cr, PangoContext* context);
  ~Canvas();
  // Holds a Pango layout tied to this paint.
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  cairo_t* cairo() const { return cr_; }

  // Font of the following text calls; nullptr keeps the context's default font.
  void SetFont(const PangoFontDescription* font);

  void FillRect(const Rect& r, ColorValue color);
  // A straight line from (x1, y1) to (x2, y2) including both end pixels.
  void Line(int x1, int y1, int x2, int y2, ColorValue color, int width = 1);
  // Dotted line of single pixels, every other pixel from the start (tree lines); horizontal or
  // vertical.
  void DottedLine(int x1, int y1, int x2, int y2, ColorValue color);
  void Rectangle(const Rect& r, ColorValue color);

  // Draws one line of text with its left edge at x, vertically centred in `clip`, clipped to it.
  // Returns the text's full width (as TextWidth), drawn or not.
  int TextOut(const Rect& clip, int x, std::string_view text, ColorValue color);
  // Draws one line of text as TextOut does, but ended with an ellipsis where it would pass the
  // right edge of `clip`, so a cut text never runs into what stands beyond the edge.
  void TextOutFitted(const Rect& clip, int x, std::string_view text, ColorValue color);
  // Width in pixels of `text` as TextOut would draw it; trailing blanks count.
  int TextWidth(std::string_view text);
  // Height of one line of text in the current font.
  int TextHeight();

 private:
  void SetLayoutText(std::string_view text);

  cairo_t* cr_;
  PangoLayout* layout_;
  std::string scratch_;  // sanitised text, reused across calls
};

// Copies `text` into `out`, each invalid UTF-8 byte and each NUL replaced by '?'. Exposed for
// tests; returns `out`.
const std::string& SanitizeUtf8(std::string_view text, std::string& out);

}  // namespace widgets
