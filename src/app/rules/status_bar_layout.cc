// Status panel widths and the panel hit test.
#include "app/rules/status_bar_layout.h"

#include <algorithm>

namespace app {

StatusPanelWidths LayoutStatusPanelWidths(const StatusPanelWidths& text_widths, int bar_width,
                                          int margin) {
  StatusPanelWidths widths{};
  widths[0] = text_widths[0] + margin;
  widths[2] = text_widths[2] + margin;
  widths[1] = bar_width - widths[0] - widths[2];
  const int sizes = text_widths[1] + margin;
  // Bar 300 with panels 0 and 2 at 50 and 200 leaves panel 1 only 50. Its need of 80 then takes
  // 80, and panel 2 drops to 170.
  if (widths[1] < sizes) {
    widths[1] = std::min(sizes, std::max(0, bar_width - widths[0]));
    widths[2] = std::max(0, bar_width - widths[0] - widths[1]);
  }
  return widths;
}

int StatusPanelAt(const StatusPanelWidths& widths, int x) {
  int sum = 0;
  for (int i = 0; i < kStatusPanelCount; ++i) {
    sum += widths[i];
    // The test is strict, so an x exactly on a boundary belongs to the panel to its right.
    if (sum > x) return i;
  }
  return kStatusPanelCount - 1;
}

}  // namespace app
