// Colour values as the settings and the tree's colour properties store them: 24-bit $BBGGRR with
// red in the low byte, plus two marker values above 24 bits. Conversions to GDK and cairo live
// here so no other file repeats the byte order.
#pragma once

#include <cairo.h>
#include <gdk/gdk.h>

#include <cstdint>

#include "core/ui_helpers.h"

namespace widgets {

using ColorValue = int32_t;

// "No colour": callers leave the area as the platform would draw it.
inline constexpr ColorValue kNoColor = 0x1FFFFFFF;
// "The platform's own colour" for text and selection.
inline constexpr ColorValue kDefaultColor = 0x20000000;

constexpr ColorValue ColorFromRGB(uint8_t r, uint8_t g, uint8_t b) {
  return static_cast<ColorValue>(r | (g << 8) | (b << 16));
}
constexpr uint8_t Red(ColorValue c) { return static_cast<uint8_t>(c & 0xFF); }
constexpr uint8_t Green(ColorValue c) { return static_cast<uint8_t>((c >> 8) & 0xFF); }
constexpr uint8_t Blue(ColorValue c) { return static_cast<uint8_t>((c >> 16) & 0xFF); }

// GdkColor channels are 16-bit: byte x 257 maps 0xFF to 0xFFFF exactly. The pixel field is 0.
GdkColor ColorToGdk(ColorValue c);
// The high byte of each 16-bit channel.
ColorValue ColorFromGdk(const GdkColor& c);
// 0.3 x red + 0.59 x green + 0.11 x blue, each channel 0..255 (the core's rule).
inline double ColorLuminance(ColorValue c) {
  return core::ColorLuminance(static_cast<uint32_t>(c));
}
// Sets the cairo source to `c` (opaque). Marker values (kNoColor, kDefaultColor) are the caller's
// business; passing one paints its low 24 bits.
void SetSourceColor(cairo_t* cr, ColorValue c);

}  // namespace widgets
