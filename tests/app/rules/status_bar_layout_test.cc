// Status panel widths and the panel under the mouse.
#include "app/rules/status_bar_layout.h"

#include <gtest/gtest.h>

namespace app {
namespace {

TEST(StatusBarLayoutTest, OuterPanelsFitTheirTextsAndTheMiddleTakesTheRest) {
  EXPECT_EQ(LayoutStatusPanelWidths({30, 999, 100}, 600, 24), (TStatusPanelWidths{54, 422, 124}));
  // Empty texts still keep the margin.
  EXPECT_EQ(LayoutStatusPanelWidths({0, 0, 0}, 600, 24), (TStatusPanelWidths{24, 552, 24}));
  // A bar too narrow for both outer texts leaves the middle at 0, not negative.
  EXPECT_EQ(LayoutStatusPanelWidths({300, 0, 400}, 600, 30), (TStatusPanelWidths{330, 0, 430}));
}

TEST(StatusBarLayoutTest, HitTestStopsAtTheFirstSumBeyondX) {
  const TStatusPanelWidths widths{50, 400, 150};
  const struct {
    int x, panel;
  } cases[] = {{-3, 0}, {0, 0}, {49, 0}, {50, 1}, {449, 1}, {450, 2}, {599, 2}, {600, 2}, {5000, 2}};
  for (const auto& c : cases) EXPECT_EQ(StatusPanelAt(widths, c.x), c.panel) << c.x;
  // A zero-width middle panel is never hit.
  EXPECT_EQ(StatusPanelAt({50, 0, 150}, 50), 2);
}

}  // namespace
}  // namespace app
