// Status panel widths and the panel under the mouse.
#include "app/rules/status_bar_layout.h"

#include <gtest/gtest.h>

namespace app {
namespace {

TEST(StatusBarLayoutTest, OuterPanelsFitTheirTextsAndTheMiddleTakesTheRest) {
  const struct {
    const char* what;
    StatusPanelWidths texts;
    int bar, margin;
    StatusPanelWidths widths;
  } cases[] = {
      {"room for all three", {30, 200, 100}, 600, 24, {54, 422, 124}},
      {"empty texts still keep the margin", {0, 0, 0}, 600, 24, {24, 552, 24}},
      // A long status text (auto-refresh off, and why) beside "Size: ...    Lines: ...": the
      // status text is cut, the sizes stay whole.
      {"the status text gives way to the sizes", {30, 300, 400}, 600, 24, {54, 324, 222}},
      {"narrower than the sizes: they take the rest", {30, 300, 400}, 200, 24, {54, 146, 0}},
      // The middle panel's margin is kept before the status text: this case showed no middle
      // panel at all, {330, 0, 430}, wider than the bar.
      {"an empty middle keeps its margin", {300, 0, 400}, 600, 30, {330, 30, 240}},
      {"narrower than the format panel", {300, 0, 400}, 200, 30, {330, 0, 0}},
  };
  for (const auto& c : cases) {
    const StatusPanelWidths widths = LayoutStatusPanelWidths(c.texts, c.bar, c.margin);
    EXPECT_EQ(widths, c.widths) << c.what;
    if (c.bar >= widths[0]) {
      EXPECT_EQ(widths[0] + widths[1] + widths[2], c.bar) << c.what;
    }
  }
}

TEST(StatusBarLayoutTest, HitTestStopsAtTheFirstSumBeyondX) {
  const StatusPanelWidths widths{50, 400, 150};
  const struct {
    int x, panel;
  } cases[] = {{-3, 0}, {0, 0}, {49, 0}, {50, 1}, {449, 1}, {450, 2}, {599, 2}, {600, 2}, {5000, 2}};
  for (const auto& c : cases) EXPECT_EQ(StatusPanelAt(widths, c.x), c.panel) << c.x;
  // A zero-width middle panel is never hit.
  EXPECT_EQ(StatusPanelAt({50, 0, 150}, 50), 2);
}

}  // namespace
}  // namespace app
