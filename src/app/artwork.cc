/*
 * Draws the viewer's emblem and the About logo with cairo and turns them into GDK pixbufs.
 * DrawEmblem paints into any cairo context. EmblemPixbuf and AboutLogoPixbuf each make an ARGB32
 * image surface, draw on it and destroy their context. They then hand the surface to
 * PixbufFromSurface, which copies the pixels out as straight RGBA and destroys the surface.
 * InstallApplicationIcon renders the emblem at seven sizes and installs them as the default window
 * icon; every emblem coordinate is a fraction of its size, so one drawing serves all sizes.
 */
#include "app/artwork.h"

#include <gtk/gtk.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace app {
namespace {

void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
  cairo_new_sub_path(cr);
  // Four quarter arcs go clockwise from the top-right corner, and cairo joins each to the next
  // with a straight edge. r must not exceed half of w or h; the emblem uses r = 0.2 s on a side of
  // 0.92 s.
  cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
  cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

// One brace in the box x0..x1 (the tip at x0 when `left`, else at x1), y0..y1.
void Brace(cairo_t* cr, double x0, double x1, double y0, double y1, bool left) {
  const double tip = left ? x0 : x1;
  const double back = left ? x1 : x0;
  // Example for the left brace at s = 100: x 16..30 and y 22..78 give mid 23, q 7 and ym 50. The
  // path runs from (30,22) round to (23,29), down to (23,43), out to the tip (16,50), back to
  // (23,57), down to (23,71) and round to (30,78).
  const double mid = (x0 + x1) / 2;
  const double q = (x1 - x0) / 2;
  const double ym = (y0 + y1) / 2;
  cairo_move_to(cr, back, y0);
  cairo_curve_to(cr, mid, y0, mid, y0, mid, y0 + q);
  cairo_line_to(cr, mid, ym - q);
  cairo_curve_to(cr, mid, ym, mid, ym, tip, ym);
  cairo_curve_to(cr, mid, ym, mid, ym, mid, ym + q);
  cairo_line_to(cr, mid, y1 - q);
  cairo_curve_to(cr, mid, y1, mid, y1, back, y1);
}

}  // namespace

void DrawEmblem(cairo_t* cr, double x, double y, double s, bool dark) {
  // Saving, translating and restoring leave the caller's context as it was, so the emblem can be
  // drawn at any (x, y).
  cairo_save(cr);
  cairo_translate(cr, x, y);

  // The tile: a blue gradient, lighter at the top.
  cairo_pattern_t* fill = cairo_pattern_create_linear(0, 0, 0, s);
  if (dark) {
    cairo_pattern_add_color_stop_rgb(fill, 0, 0.36, 0.55, 0.95);
    cairo_pattern_add_color_stop_rgb(fill, 1, 0.24, 0.40, 0.82);
  } else {
    cairo_pattern_add_color_stop_rgb(fill, 0, 0.25, 0.45, 0.90);
    cairo_pattern_add_color_stop_rgb(fill, 1, 0.16, 0.30, 0.70);
  }
  RoundedRect(cr, s * 0.04, s * 0.04, s * 0.92, s * 0.92, s * 0.2);
  cairo_set_source(cr, fill);
  cairo_fill(cr);
  cairo_pattern_destroy(fill);

  // The braces.
  cairo_set_source_rgb(cr, 1, 1, 1);
  // Line widths never fall below one pixel. At s = 16 the factor gives 1.04, but at s = 12 it
  // gives 0.78 and is raised to 1; the dot radius is clamped the same way.
  cairo_set_line_width(cr, std::max(1.0, s * 0.065));
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  Brace(cr, s * 0.16, s * 0.30, s * 0.22, s * 0.78, true);
  Brace(cr, s * 0.70, s * 0.84, s * 0.22, s * 0.78, false);
  cairo_stroke(cr);

  // A small tree between them: a node with two children, amber dots and white rows.
  const double dot = std::max(1.0, s * 0.045);
  const double rows[3][2] = {{0.40, 0.35}, {0.46, 0.50}, {0.46, 0.65}};  // x of the dot, y
  cairo_set_line_width(cr, std::max(1.0, s * 0.05));
  // The trunk runs down the first dot's x from the first row to the last. Branches at the second
  // and third rows reach out to those dots' x.
  cairo_move_to(cr, s * 0.40, s * 0.35);
  cairo_line_to(cr, s * 0.40, s * 0.65);
  cairo_line_to(cr, s * 0.46, s * 0.65);
  cairo_move_to(cr, s * 0.40, s * 0.50);
  cairo_line_to(cr, s * 0.46, s * 0.50);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.55);
  cairo_stroke(cr);
  for (const auto& r : rows) {
    // The colour is set on every pass because each row switches from amber for the dot to white
    // for its line.
    cairo_set_source_rgb(cr, 1.0, 0.73, 0.0);
    cairo_arc(cr, s * r[0], s * r[1], dot, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_move_to(cr, s * r[0] + dot * 2.2, s * r[1]);
    cairo_line_to(cr, s * 0.62, s * r[1]);
    cairo_stroke(cr);
  }
  cairo_restore(cr);
}

namespace {

// The pixels of an ARGB32 surface as a new pixbuf; frees the surface.
GdkPixbuf* PixbufFromSurface(cairo_surface_t* surface) {
  // Flushing makes any pending drawing land in the surface's memory before it is read.
  cairo_surface_flush(surface);
  const int width = cairo_image_surface_get_width(surface);
  const int height = cairo_image_surface_get_height(surface);

  // cairo keeps premultiplied native-endian ARGB; a pixbuf wants straight RGBA bytes.
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, width, height);
  const unsigned char* src = cairo_image_surface_get_data(surface);
  const int src_stride = cairo_image_surface_get_stride(surface);
  unsigned char* dst = gdk_pixbuf_get_pixels(pixbuf);
  const int dst_stride = gdk_pixbuf_get_rowstride(pixbuf);
  for (int y = 0; y < height; ++y) {
    // Each pixel is read as a native-endian 32-bit word, so alpha is the top byte whatever the
    // byte order.
    const auto* in = reinterpret_cast<const uint32_t*>(src + y * src_stride);
    unsigned char* out = dst + y * dst_stride;
    for (int x = 0; x < width; ++x) {
      const uint32_t p = in[x];
      const unsigned a = p >> 24;
      // This undoes the premultiplication with rounding. Alpha 128 and a stored channel of 64 give
      // (64 * 255 + 64) / 128 = 128. A fully transparent pixel gets 0 in every channel.
      auto unpremultiply = [a](unsigned c) { return a ? (c * 255 + a / 2) / a : 0; };
      out[4 * x + 0] = static_cast<unsigned char>(unpremultiply((p >> 16) & 0xFF));
      out[4 * x + 1] = static_cast<unsigned char>(unpremultiply((p >> 8) & 0xFF));
      out[4 * x + 2] = static_cast<unsigned char>(unpremultiply(p & 0xFF));
      out[4 * x + 3] = static_cast<unsigned char>(a);
    }
  }
  cairo_surface_destroy(surface);
  return pixbuf;
}

}  // namespace

GdkPixbuf* EmblemPixbuf(int size, bool dark) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
  cairo_t* cr = cairo_create(surface);
  DrawEmblem(cr, 0, 0, size, dark);
  cairo_destroy(cr);
  return PixbufFromSurface(surface);
}

GdkPixbuf* AboutLogoPixbuf(bool dark, bool twice) {
  const int scale = twice ? 2 : 1;
  const int width = 87 * scale;
  const int height = 73 * scale;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(surface);
  // The emblem on top, centred; the name below it.
  const double emblem = 46.0 * scale;
  // At the plain size the 46-wide emblem starts at x = (87 - 46) / 2 = 20.5, touching the top
  // edge.
  DrawEmblem(cr, (width - emblem) / 2, 0, emblem, dark);
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* font = pango_font_description_from_string("Sans Bold");
  pango_font_description_set_absolute_size(font, 15.0 * scale * PANGO_SCALE);
  pango_layout_set_font_description(layout, font);
  pango_font_description_free(font);
  pango_layout_set_text(layout, "Vantrel", -1);
  int text_width = 0, text_height = 0;
  pango_layout_get_pixel_size(layout, &text_width, &text_height);
  // Narrower fonts keep their size; a wide one is squeezed to the logo's width.
  const double squeeze = text_width > width ? static_cast<double>(width) / text_width : 1.0;
  cairo_save(cr);
  // The text's top is placed text_height above the bottom edge, so the name rests on the logo's
  // bottom.
  cairo_translate(cr, (width - text_width * squeeze) / 2, height - text_height);
  cairo_scale(cr, squeeze, 1.0);
  if (dark)
    cairo_set_source_rgb(cr, 0.95, 0.95, 0.97);
  else
    cairo_set_source_rgb(cr, 0.16, 0.17, 0.20);
  pango_cairo_show_layout(cr, layout);
  cairo_restore(cr);
  g_object_unref(layout);
  cairo_destroy(cr);
  return PixbufFromSurface(surface);
}

void InstallApplicationIcon() {
  GList* icons = nullptr;
  // Each size is drawn in the light variant, since dark defaults to false.
  for (int size : {16, 24, 32, 48, 64, 128, 256}) icons = g_list_append(icons, EmblemPixbuf(size));
  gtk_window_set_default_icon_list(icons);
  g_list_free_full(icons, g_object_unref);
}

}  // namespace app
