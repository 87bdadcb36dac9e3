// The work area of a monitor: its bounds less the desktop's panels and docks, from the window
// manager's _NET_WORKAREA (the first desktop's) when one publishes it, else the monitor's bounds.
// Main thread only.
#pragma once

#include "widgets/geometry.h"

namespace widgets {

// `monitor_bounds` intersected with the published work area; the bounds themselves when no
// work area is published or the two do not overlap.
Rect WorkAreaOf(const Rect& monitor_bounds);

}  // namespace widgets
