// Small pure routines that the tree control, the provider and the shell's forms share: scaling
// sizes to the screen's density, telling a dark theme from a light one, centring one form over
// another, and naming a document pasted from the clipboard.
//
// They know nothing of GTK: callers pass resolved colours, rectangles and pixels per inch.
// Threads: any (the clipboard name's generator locks itself).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace core {

// A 24-bit colour as the settings and forms store it: $BBGGRR, red in the low byte. Bits above
// the 24th are ignored.
using TColor = uint32_t;

// `value` x pixels_per_inch / 96, rounded to the nearest integer with halves to even:
// (22, 120) is 28, (10, 120) is 12. Results beyond the int range are clamped to it.
int ScaleToDPI(int value, int pixels_per_inch);

// 0.3 x red + 0.59 x green + 0.11 x blue, each channel 0..255.
double ColorLuminance(TColor color);

// True when the window text is lighter than the window background (the theme is dark); equal
// luminances count as light.
bool IsDarkTheme(TColor window_text, TColor window);

// A form's outer rectangle in screen pixels.
struct FormBounds {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
  bool operator==(const FormBounds&) const = default;
};

// Where `child` goes to be centred over `parent`: its size is kept, its corner becomes
// parent.Left + parent.Width / 2 - child.Width / 2 (and the same for Top), halves truncated
// toward zero. The result may lie partly off-screen; placing it on a monitor is the caller's.
FormBounds CenterForm(const FormBounds& parent, const FormBounds& child);

// The colour names that clipboard documents are named after, in their fixed order.
inline constexpr size_t kClipboardColorCount = 100;
extern const std::array<std::string_view, kClipboardColorCount> kClipboardColorNames;

// Draws an integer in [0, bound) with equal chance for each.
using RandomIndexSource = std::function<size_t(size_t bound)>;

// "Clipboard (%s)" with a colour name drawn at random, e.g. "Clipboard (Teal)". The process-wide
// generator is seeded once, so quick successive calls still differ in practice.
std::string ClipboardDocumentName();
// The same with the draw taken from `random` (tests); an out-of-range draw wraps around.
std::string ClipboardDocumentName(const RandomIndexSource& random);

}  // namespace core
