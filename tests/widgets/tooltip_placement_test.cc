// Where a tooltip goes: beside, above or below the pointer, never under it, in the work area
// when any side holds it, else on the side that shows most of it.
#include "widgets/tooltip_placement.h"

#include <gtest/gtest.h>

#include <ostream>

namespace widgets {

void PrintTo(const Rect& r, std::ostream* os) {
  *os << r.left << "," << r.top << " " << r.width << "x" << r.height;
}

namespace {

constexpr int kCursor = 20;  // the gap above and left of the pointer is then 5

TEST(TooltipPlacement, PrefersBelowThenAboveThenRightThenLeft) {
  const Rect screen{0, 0, 1280, 1024};
  const struct {
    const char* what;
    Rect area;
    int x, y, width, height;
    Rect room, placed;
  } cases[] = {
      {"small tip below, centred on the pointer", screen, 600, 500, 200, 50,
       {0, 520, 1280, 504}, {500, 520, 200, 50}},
      {"near the bottom: above", screen, 600, 1000, 200, 50, {0, 0, 1280, 995},
       {500, 945, 200, 50}},
      {"near the left edge: shifted right", screen, 2, 500, 200, 50, {0, 520, 1280, 504},
       {0, 520, 200, 50}},
      {"as tall as the screen: right of the pointer", screen, 100, 30, 900, 1000,
       {120, 0, 1160, 1024}, {120, 0, 900, 1000}},
      {"near the right edge: left of the pointer", screen, 1200, 500, 900, 1000,
       {0, 0, 1195, 1024}, {295, 0, 900, 1000}},
      {"fits nowhere: the side that shows most", screen, 640, 30, 1280, 1024,
       {0, 50, 1280, 974}, {0, 50, 1280, 1024}},
      {"pointer above the work area", {0, 100, 1280, 600}, 66, 60, 900, 600,
       {0, 100, 1280, 600}, {0, 100, 900, 600}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Rect room = TooltipRoom(c.area, c.x, c.y, kCursor, c.width, c.height);
    EXPECT_EQ(room, c.room);
    EXPECT_EQ(PlaceTooltip(room, c.x, c.y, c.width, c.height), c.placed);
  }
}

// Every pointer on a grid over the screen and over a work area that leaves panels around it,
// tips from a word to larger than the screen: the pointer is never under the tip, and a tip that
// some side holds lies inside the work area.
TEST(TooltipPlacement, NeverUnderThePointer) {
  const Rect areas[] = {{0, 0, 1280, 1024}, {40, 100, 1200, 600}};
  const struct {
    int width, height;
  } sizes[] = {{40, 18}, {964, 1011}, {1280, 400}, {300, 1024}, {1280, 1024}, {3000, 3000}};
  for (const Rect& area : areas) {
    for (int x = 0; x < 1280; x += 37) {
      for (int y = 0; y < 1024; y += 29) {
        for (const auto& s : sizes) {
          const Rect room = TooltipRoom(area, x, y, kCursor, s.width, s.height);
          const Rect r = PlaceTooltip(room, x, y, s.width, s.height);
          ASSERT_FALSE(r.Contains(x, y)) << x << "," << y << " " << s.width << "x" << s.height;
          if (s.width <= room.width && s.height <= room.height) {
            ASSERT_GE(r.left, area.left);
            ASSERT_GE(r.top, area.top);
            ASSERT_LE(r.right(), area.right());
            ASSERT_LE(r.bottom(), area.bottom());
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace widgets
