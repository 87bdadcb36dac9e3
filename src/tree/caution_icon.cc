#include "tree/caution_icon.h"

#include <cmath>

namespace tree {

void DrawCautionIcon(cairo_t* cr, double x, double y, double size) {
  cairo_save(cr);
  cairo_translate(cr, x, y);
  cairo_scale(cr, size / 64.0, size / 64.0);  // drawn on a 64-unit grid

  // Triangle with rounded corners: the same path stroked wide with round joins, first in the
  // outline colour, then a little narrower in the fill, then filled.
  auto triangle = [cr] {
    cairo_new_path(cr);
    cairo_move_to(cr, 32, 9);
    cairo_line_to(cr, 58, 54);
    cairo_line_to(cr, 6, 54);
    cairo_close_path(cr);
  };
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  triangle();
  cairo_set_source_rgb(cr, 0.72, 0.42, 0.0);
  cairo_set_line_width(cr, 10);
  cairo_stroke(cr);
  cairo_pattern_t* fill = cairo_pattern_create_linear(0, 4, 0, 59);
  cairo_pattern_add_color_stop_rgb(fill, 0, 1.0, 0.82, 0.25);
  cairo_pattern_add_color_stop_rgb(fill, 1, 0.96, 0.62, 0.05);
  cairo_set_source(cr, fill);
  triangle();
  cairo_set_line_width(cr, 7);
  cairo_stroke_preserve(cr);
  cairo_fill(cr);
  cairo_pattern_destroy(fill);

  // Exclamation mark: a tapered bar and a dot.
  cairo_set_source_rgb(cr, 0.16, 0.12, 0.08);
  cairo_move_to(cr, 28.5, 21);
  cairo_line_to(cr, 35.5, 21);
  cairo_line_to(cr, 34, 41);
  cairo_line_to(cr, 30, 41);
  cairo_close_path(cr);
  cairo_fill(cr);
  cairo_arc(cr, 32, 48.5, 3.6, 0, 2 * M_PI);
  cairo_fill(cr);
  cairo_restore(cr);
}

}  // namespace tree
