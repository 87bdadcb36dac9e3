#include "widgets/tooltip_placement.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace widgets {
namespace {

// Room left between the pointer and a tip above it or left of it.
int Gap(int cursor) { return std::max(2, cursor / 4); }

// The four rooms in the order they are preferred.
std::array<Rect, 4> Rooms(const Rect& area, int x, int y, int cursor) {
  const auto span = [](int from, int to) { return std::max(0, to - from); };
  cursor = std::max(1, cursor);
  const int below = std::max(area.top, y + cursor);
  const int above = std::min(area.bottom(), y - Gap(cursor));
  const int right = std::max(area.left, x + cursor);
  const int left = std::min(area.right(), x - Gap(cursor));
  return {{
      {area.left, below, area.width, span(below, area.bottom())},
      {area.left, area.top, area.width, span(area.top, above)},
      {right, area.top, span(right, area.right()), area.height},
      {area.left, area.top, span(area.left, left), area.height},
  }};
}

}  // namespace

Rect TooltipRoom(const Rect& area, int x, int y, int cursor, int width, int height) {
  const std::array<Rect, 4> rooms = Rooms(area, x, y, cursor);
  for (const Rect& room : rooms)
    if (width <= room.width && height <= room.height) return room;
  // The room that shows most of the tip; of equals the one preferred first.
  const auto shown = [&](const Rect& r) {
    return int64_t{std::min(width, r.width)} * std::min(height, r.height);
  };
  return *std::max_element(rooms.begin(), rooms.end(),
                           [&](const Rect& a, const Rect& b) { return shown(a) < shown(b); });
}

Rect PlaceTooltip(const Rect& room, int x, int y, int width, int height) {
  // Along the side: as near the pointer as the room allows. A tip larger than its room keeps
  // the room's top or left edge.
  const auto along = [](int v, int lo, int hi) { return std::max(lo, std::min(v, hi)); };
  Rect r{0, 0, width, height};
  // Across the side: against the edge next to the pointer, so that what does not fit lies
  // away from the pointer, never over it.
  if (room.top > y) {  // below
    r.top = room.top;
    r.left = along(x - width / 2, room.left, room.right() - width);
  } else if (room.bottom() <= y) {  // above
    r.top = room.bottom() - height;
    r.left = along(x - width / 2, room.left, room.right() - width);
  } else if (room.left > x) {  // right
    r.left = room.left;
    r.top = along(y - height / 2, room.top, room.bottom() - height);
  } else {  // left
    r.left = room.right() - width;
    r.top = along(y - height / 2, room.top, room.bottom() - height);
  }
  return r;
}

}  // namespace widgets
