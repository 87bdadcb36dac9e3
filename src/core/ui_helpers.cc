// Pure arithmetic for the forms and the tree. Rounding follows the rules the forms were laid out
// with: halves to even for scaling, truncation toward zero for centring.
#include "core/ui_helpers.h"

#include <chrono>
#include <climits>
#include <cmath>
#include <mutex>
#include <random>

namespace core {

const std::array<std::string_view, kClipboardColorCount> kClipboardColorNames = {
    "Red",        "Green",      "Blue",      "Yellow",     "Orange",     "Purple",    "Pink",
    "Brown",      "Black",      "White",     "Gray",       "Maroon",     "Olive",     "Navy",
    "Teal",       "Lime",       "Aqua",      "Fuchsia",    "Silver",     "Gold",      "Coral",
    "Salmon",     "Khaki",      "Lavender",  "Turquoise",  "Indigo",     "Violet",    "Magenta",
    "Cyan",       "Crimson",    "Beige",     "Mint",       "Peach",      "Chartreuse", "Ivory",
    "Azure",      "Rose",       "Amber",     "Chocolate",  "Cream",      "Emerald",   "Jade",
    "Ruby",       "Sapphire",   "Amethyst",  "Brass",      "Bronze",     "Copper",    "Platinum",
    "Mauve",      "Burgundy",   "Lilac",     "Periwinkle", "Moss",       "Ochre",     "Sand",
    "Sienna",     "Slate",      "Tangerine", "Terracotta", "Topaz",      "Wheat",     "Mustard",
    "Rust",       "Bistre",     "Carmine",   "Celeste",    "Cerise",     "Citrine",   "Claret",
    "Eggplant",   "Ecru",       "Feldgrau",  "Fulvous",    "Gamboge",    "Glaucous",  "Heliotrope",
    "Holly",      "Isabelline", "Lawn",      "Malachite",  "Mikado",     "Nacarat",   "Nadeshiko",
    "Naples",     "Obsidian",   "Orchid",    "Patina",     "Persimmon",  "Phlox",     "Prussian",
    "Puce",       "Razzmatazz", "Saffron",   "Sarcoline",  "Seashell",   "Sepia",     "Sinopia",
    "Tawny",      "Thistle",
};

int ScaleToDPI(int value, int pixels_per_inch) {
  // Factor first, then the product, in double precision; nearbyint rounds halves to even.
  const double scaled = std::nearbyint(value * (pixels_per_inch / 96.0));
  if (scaled >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (scaled <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(scaled);
}

double ColorLuminance(TColor color) {
  const long double red = color & 0xFF;
  const long double green = (color >> 8) & 0xFF;
  const long double blue = (color >> 16) & 0xFF;
  return static_cast<double>(0.3L * red + 0.59L * green + 0.11L * blue);
}

bool IsDarkTheme(TColor window_text, TColor window) {
  return ColorLuminance(window_text) > ColorLuminance(window);
}

FormBounds CenterForm(const FormBounds& parent, const FormBounds& child) {
  FormBounds centred = child;
  // Wide arithmetic: a corner computed from extreme rectangles must not overflow.
  centred.Left = static_cast<int>(int64_t{parent.Left} + parent.Width / 2 - child.Width / 2);
  centred.Top = static_cast<int>(int64_t{parent.Top} + parent.Height / 2 - child.Height / 2);
  return centred;
}

std::string ClipboardDocumentName() {
  static std::mutex mutex;
  // Seeded once from the clock (not per call), so two names asked for within one clock tick
  // still differ in practice.
  static std::mt19937_64 generator(
      static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
  return ClipboardDocumentName([](size_t bound) {
    std::lock_guard<std::mutex> lock(mutex);
    return static_cast<size_t>(std::uniform_int_distribution<size_t>(0, bound - 1)(generator));
  });
}

std::string ClipboardDocumentName(const RandomIndexSource& random) {
  const size_t index = random(kClipboardColorCount) % kClipboardColorCount;
  std::string name = "Clipboard (";
  name += kClipboardColorNames[index];
  name += ')';
  return name;
}

}  // namespace core
