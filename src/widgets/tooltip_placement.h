// Where a tooltip window goes: beside, above or below the pointer, never under it. A tip under
// the pointer takes the pointer from the widget that asked for it, so GTK hides the tip, the
// pointer is back on the widget, the tip shows again and is hidden again, about once a second,
// never painted. A window as large as the work area cannot both fit and stay clear of the
// pointer, so the room decides the tip's size: the tip is laid out again for the room it gets.
// Pure; any thread.
#pragma once

#include "widgets/geometry.h"

namespace widgets {

// The part of `area` (a work area) where a tip of `width` x `height` pixels goes for the pointer
// at (x, y) whose cursor image is `cursor` pixels square (its hot spot at the image's top left,
// as the arrow's): below the cursor image, else above the pointer, else right of the cursor
// image, else left of the pointer, the first that holds the whole tip; when none does, the one
// that shows most of it. Never contains the pointer; empty only when the pointer leaves no room
// on any side.
Rect TooltipRoom(const Rect& area, int x, int y, int cursor, int width, int height);

// The window of `width` x `height` in `room` (from TooltipRoom with the same pointer): against
// the room's edge next to the pointer, and along that edge as near the pointer as the room
// allows (centred on its column below or above it, on its row beside it). A tip larger than the
// room overflows it away from the pointer, never over it.
Rect PlaceTooltip(const Rect& room, int x, int y, int width, int height);

}  // namespace widgets
