// Where a main window goes: the stored placement when it fits, the fallback otherwise, centring
// on a monitor, and the cascade of a new window. Pure geometry over a list of monitors, so the
// rules are tested with any monitor layout (Xvfb shows GTK 2 only one).
#pragma once

#include <vector>

#include "widgets/geometry.h"

namespace app {

struct PlacementMonitor {
  widgets::Rect Bounds;
  widgets::Rect WorkArea;  // the bounds less panels and docks
  int PixelsPerInch = 96;
};

// Smallest width and height of a stored placement, and the fallback placement: also the
// settings' defaults, which stand in Config.json until a window saves its own placement. Its
// size is in design pixels (at 96 pixels per inch); a stored placement is in the screen's.
inline constexpr int kMinPlacementSize = 400;
inline constexpr widgets::Rect kFallbackPlacement{150, 150, 600, 800};

// Index of the first monitor whose bounds hold (x, y), or -1.
int MonitorIndexAt(const std::vector<PlacementMonitor>& monitors, int x, int y);

// A stored placement is valid when a monitor holds its top-left corner, the window is at least
// kMinPlacementSize in both directions and no larger than that monitor. A window that overhangs
// the monitor's right or bottom edge stays valid: the user put it there, and its size is kept.
bool PlacementIsValid(const widgets::Rect& bounds, const std::vector<PlacementMonitor>& monitors);

// The fallback placement on the monitor holding its top-left corner (the first monitor when
// none does): its size scaled to that monitor's density, then clamped into its work area (no
// larger than the work area, moved inside it).
widgets::Rect FallbackPlacement(const std::vector<PlacementMonitor>& monitors);

// `bounds` moved to the centre of the work area of the monitor holding its top-left corner (the
// first monitor when none does); the size is kept.
widgets::Rect CenteredPlacement(const widgets::Rect& bounds,
                                const std::vector<PlacementMonitor>& monitors);

// True when `stored` is a window's own placement, which RestoredPlacement keeps as it is: valid,
// and not the settings' defaults.
bool PlacementIsOwn(const widgets::Rect& stored, const std::vector<PlacementMonitor>& monitors);

// The whole rule of a window being shown: `stored` when valid and not the settings' defaults,
// else the fallback; centred on its monitor when the settings file could not be read
// (`centered`).
widgets::Rect RestoredPlacement(const widgets::Rect& stored, bool centered,
                                const std::vector<PlacementMonitor>& monitors);

// A placement the program chose, `placed` (the frame's corner and the client's size), moved and
// shrunk so that the window with its frame, `frame_width` and `frame_height` pixels larger than
// the client, lies inside `work_area`. The fallback is clamped before a frame is known; a window
// manager's title bar would push its bottom edge off the screen.
widgets::Rect FitFrameIntoWorkArea(const widgets::Rect& placed, int frame_width, int frame_height,
                                   const widgets::Rect& work_area);

// A new window cascaded from the previous one: `window` (its size kept) moved to `previous`'s
// corner plus 24 pixels scaled to the density of `previous`'s monitor, right and down.
widgets::Rect CascadedPlacement(const widgets::Rect& previous, const widgets::Rect& window,
                                int previous_pixels_per_inch);

// The screen's monitors (widgets::Monitors, fake ones in tests) with their work areas. Needs a
// display; main thread only.
std::vector<PlacementMonitor> PlacementMonitors();

}  // namespace app
