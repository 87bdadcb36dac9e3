// The desktop theme's window and window-text colours, from which the dark-theme test is made.
// Read from the GTK style of a text view (the colours of a white page and its text in a light
// theme), cached and refreshed when the theme name changes. Main thread only.
#pragma once

#include <optional>

#include "widgets/color.h"

namespace widgets {

struct ThemeColors {
  ColorValue window;       // background of text areas and lists
  ColorValue window_text;  // text drawn on it
};

ThemeColors SystemThemeColors();
// True when the theme's text is lighter than its window (equal luminances are light).
bool IsDarkTheme();

// Makes SystemThemeColors() return `colors` (nullopt: back to the theme). For tests.
void SetThemeColorsForTesting(std::optional<ThemeColors> colors);

}  // namespace widgets
