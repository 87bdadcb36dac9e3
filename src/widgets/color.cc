/*
 * Converts stored colour values to GDK's 16-bit channels, back again, and to cairo's 0..1 source
 * colour.
 */
#include "widgets/color.h"

namespace widgets {

GdkColor ColorToGdk(ColorValue c) {
  GdkColor g;
  g.pixel = 0;
  g.red = static_cast<guint16>(Red(c) * 257);
  g.green = static_cast<guint16>(Green(c) * 257);
  g.blue = static_cast<guint16>(Blue(c) * 257);
  return g;
}

ColorValue ColorFromGdk(const GdkColor& c) {
  // Taking the high byte undoes ColorToGdk: 0x80 x 257 = 0x8080, and 0x8080 >> 8 = 0x80.
  return ColorFromRGB(static_cast<uint8_t>(c.red >> 8), static_cast<uint8_t>(c.green >> 8),
                      static_cast<uint8_t>(c.blue >> 8));
}

void SetSourceColor(cairo_t* cr, ColorValue c) {
  cairo_set_source_rgb(cr, Red(c) / 255.0, Green(c) / 255.0, Blue(c) / 255.0);
}

}  // namespace widgets
