#include "widgets/canvas.h"

#include <glib.h>
#include <pango/pangocairo.h>

#include <algorithm>

namespace widgets {

const std::string& SanitizeUtf8(std::string_view text, std::string& out) {
  out.assign(text.data(), text.size());
  const char* p = out.data();
  const char* end = p + out.size();
  while (p < end) {
    const char* bad = nullptr;
    if (g_utf8_validate(p, end - p, &bad)) break;
    // `bad` is at a NUL or at the first byte of an invalid sequence: replace that byte only and
    // validate again from the next, so one broken byte never eats a valid character after it.
    out[static_cast<size_t>(bad - out.data())] = '?';
    p = bad + 1;
  }
  return out;
}

Canvas::Canvas(cairo_t* cr, PangoContext* context) : cr_(cr) {
  layout_ = pango_layout_new(context);
  pango_layout_set_single_paragraph_mode(layout_, TRUE);
}

Canvas::~Canvas() { g_object_unref(layout_); }

void Canvas::SetFont(const PangoFontDescription* font) { pango_layout_set_font_description(layout_, font); }

void Canvas::FillRect(const Rect& r, ColorValue color) {
  if (r.empty()) return;
  SetSourceColor(cr_, color);
  cairo_rectangle(cr_, r.left, r.top, r.width, r.height);
  cairo_fill(cr_);
}

void Canvas::Line(int x1, int y1, int x2, int y2, ColorValue color, int width) {
  SetSourceColor(cr_, color);
  cairo_set_line_width(cr_, width);
  cairo_set_line_cap(cr_, CAIRO_LINE_CAP_SQUARE);
  // Pixel centres, so a 1-pixel line covers exactly one row or column of pixels.
  const double off = (width % 2) ? 0.5 : 0.0;
  cairo_move_to(cr_, x1 + off, y1 + off);
  cairo_line_to(cr_, x2 + off, y2 + off);
  cairo_stroke(cr_);
}

void Canvas::DottedLine(int x1, int y1, int x2, int y2, ColorValue color) {
  if (x1 != x2 && y1 != y2) {
    Line(x1, y1, x2, y2, color);
    return;
  }
  // One dashed stroke along pixel centres: a pixel on, a pixel off, from the first end.
  const double dash = 1.0;
  SetSourceColor(cr_, color);
  cairo_save(cr_);
  cairo_set_line_width(cr_, 1);
  cairo_set_line_cap(cr_, CAIRO_LINE_CAP_BUTT);
  cairo_set_dash(cr_, &dash, 1, 0);
  if (y1 == y2) {
    cairo_move_to(cr_, std::min(x1, x2), y1 + 0.5);
    cairo_line_to(cr_, std::max(x1, x2) + 1, y1 + 0.5);
  } else {
    cairo_move_to(cr_, x1 + 0.5, std::min(y1, y2));
    cairo_line_to(cr_, x1 + 0.5, std::max(y1, y2) + 1);
  }
  cairo_stroke(cr_);
  cairo_restore(cr_);
}

void Canvas::Rectangle(const Rect& r, ColorValue color) {
  if (r.empty()) return;
  SetSourceColor(cr_, color);
  cairo_set_line_width(cr_, 1);
  cairo_rectangle(cr_, r.left + 0.5, r.top + 0.5, r.width - 1, r.height - 1);
  cairo_stroke(cr_);
}

void Canvas::SetLayoutText(std::string_view text) {
  SanitizeUtf8(text, scratch_);
  pango_layout_set_attributes(layout_, nullptr);
  pango_layout_set_text(layout_, scratch_.data(), static_cast<int>(scratch_.size()));
}

int Canvas::TextOut(const Rect& clip, int x, std::string_view text, ColorValue color) {
  if (text.empty()) return 0;
  SetLayoutText(text);
  int w = 0, h = 0;
  pango_layout_get_pixel_size(layout_, &w, &h);
  if (clip.empty()) return w;
  cairo_save(cr_);
  cairo_rectangle(cr_, clip.left, clip.top, clip.width, clip.height);
  cairo_clip(cr_);
  SetSourceColor(cr_, color);
  cairo_move_to(cr_, x, clip.top + (clip.height - h) / 2);
  pango_cairo_show_layout(cr_, layout_);
  cairo_restore(cr_);
  return w;
}

void Canvas::TextOutFitted(const Rect& clip, int x, std::string_view text, ColorValue color) {
  const int room = clip.right() - x;
  if (text.empty() || clip.empty() || room <= 0) return;
  pango_layout_set_width(layout_, room * PANGO_SCALE);
  pango_layout_set_ellipsize(layout_, PANGO_ELLIPSIZE_END);
  TextOut(clip, x, text, color);
  // The layout serves every later call of this paint.
  pango_layout_set_ellipsize(layout_, PANGO_ELLIPSIZE_NONE);
  pango_layout_set_width(layout_, -1);
}

int Canvas::TextWidth(std::string_view text) {
  if (text.empty()) return 0;
  SetLayoutText(text);
  int w = 0, h = 0;
  pango_layout_get_pixel_size(layout_, &w, &h);
  return w;
}

int Canvas::TextHeight() {
  SetLayoutText("Ag");
  int w = 0, h = 0;
  pango_layout_get_pixel_size(layout_, &w, &h);
  return h;
}

}  // namespace widgets
