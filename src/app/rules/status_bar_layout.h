// Widths of the main window's three status panels and the panel under the mouse.
//
// Panel 0 (the format) and panel 2 (progress and status) fit their texts plus a margin; panel 1
// (sizes and counts) takes what is left, so it grows and shrinks with the window. A bar too
// narrow for the three texts cuts panel 2 first: panel 1 keeps room for its own text and margin
// as long as the bar has it, so the sizes and counts stay readable beside a long status text.
// The mouse test adds the widths up from panel 0 and stops at the first running sum beyond x, or
// at the last panel.
//
// Pure functions; any thread.
#pragma once

#include <array>

namespace app {

inline constexpr int kStatusPanelCount = 3;
using StatusPanelWidths = std::array<int, kStatusPanelCount>;

// Panel widths for the texts' measured widths, the bar's width and the margin (ScaleToDPI of 24
// at the window's density). No panel goes below 0.
StatusPanelWidths LayoutStatusPanelWidths(const StatusPanelWidths& text_widths, int bar_width,
                                          int margin);

// The panel under x for `widths`.
int StatusPanelAt(const StatusPanelWidths& widths, int x);

// The margin before scaling.
inline constexpr int kStatusPanelMargin = 24;

// The height of the window's two bottom bars (the status bar and the node-path bar) and where
// their texts start, before scaling.
inline constexpr int kStatusBarHeight = 24;
inline constexpr int kStatusTextLeft = 2;

}  // namespace app
