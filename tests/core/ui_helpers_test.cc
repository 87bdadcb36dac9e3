/*
 * Tests small UI helpers: scaling a size from 96 ppi with halves rounded to even and results
 * clamped to the int range, the luminance of BBGGRR colours and the dark-theme decision built on
 * it, centring a child rectangle on a parent, and the fixed table of 100 colour names that
 * clipboard document names are drawn from. ClipboardDocumentName takes an optional draw function,
 * so tests can choose the colour and still check the bound it asks for.
 */
#include "core/ui_helpers.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <string>

namespace core {
namespace {

// The value is scaled by ppi / 96. For example, 22 at 120 ppi is 27.5, which rounds to the even
// 28, while 10 at 120 ppi is 12.5, which rounds down to 12. A ppi of 0 gives 0.
TEST(UiHelpersTest, ScaleToDPIRoundsHalvesToEven) {
  struct Case {
    int value, ppi, expected;
  };
  const Case cases[] = {
      {22, 96, 22},   {22, 120, 28},  // 27.5 -> 28
      {10, 120, 12},                  // 12.5 -> 12
      {398, 144, 597}, {180, 192, 360}, {96, 96, 96},  {96, 144, 144},
      {1, 144, 2},                    // 1.5 -> 2
      {3, 144, 4},                    // 4.5 -> 4
      {5, 120, 6},                    // 6.25 -> 6
      {-10, 120, -12},                // -12.5 -> -12
      {0, 300, 0},     {28, 0, 0},
      {INT_MAX, 192, INT_MAX},        // clamped instead of overflowing
      {INT_MIN, 192, INT_MIN},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ScaleToDPI(c.value, c.ppi), c.expected) << c.value << " at " << c.ppi;
  }
}

// The weights are 0.3 for red in the low byte, 0.59 for green and 0.11 for blue. Bits above the
// low 24 are masked off.
TEST(UiHelpersTest, LuminanceWeighsChannelsOfBBGGRR) {
  EXPECT_DOUBLE_EQ(ColorLuminance(0x000000), 0.0);
  EXPECT_NEAR(ColorLuminance(0xFFFFFF), 255.0, 1e-9);
  EXPECT_NEAR(ColorLuminance(0x0000FF), 0.3 * 255, 1e-9);   // red is the low byte
  EXPECT_NEAR(ColorLuminance(0x00FF00), 0.59 * 255, 1e-9);
  EXPECT_NEAR(ColorLuminance(0xFF0000), 0.11 * 255, 1e-9);  // blue the high one
  EXPECT_NEAR(ColorLuminance(0x80FFFFFF), 255.0, 1e-9);     // flag bits above 24 ignored
}

// A dark theme requires text strictly brighter than the window: equal luminance counts as light.
TEST(UiHelpersTest, DarkThemeWhenTextIsLighterThanTheWindow) {
  struct Case {
    const char* name;
    TColor text, window;
    bool dark;
  };
  const Case cases[] = {
      {"black on white", 0x000000, 0xFFFFFF, false},
      {"white on dark grey", 0xFFFFFF, 0x2D2D2D, true},
      {"equal is light", 0x808080, 0x808080, false},
      // Same sum of channels, different weights: pure green text on pure red ground is dark.
      {"green on red", 0x00FF00, 0x0000FF, true},
      {"red on green", 0x0000FF, 0x00FF00, false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsDarkTheme(c.text, c.window), c.dark) << c.name;
}

// The child keeps its size, and its old position is ignored. For example, x = 100 + (801 - 200) /
// 2 = 400 and y = 50 + (601 - 100) / 2 = 300, with integer division truncating toward zero.
TEST(UiHelpersTest, CenterFormTruncatesHalves) {
  struct Case {
    FormBounds parent, child, expected;
  };
  const Case cases[] = {
      {{100, 50, 801, 601}, {0, 0, 200, 100}, {400, 300, 200, 100}},
      {{0, 0, 100, 100}, {7, 9, 101, 99}, {0, 1, 101, 99}},  // 50 - 50, 50 - 49
      {{10, 10, 100, 100}, {0, 0, 300, 300}, {-90, -90, 300, 300}},  // bigger child: off the parent
      {{-1920, 0, 1920, 1080}, {5, 5, 0, 0}, {-960, 540, 0, 0}},
      {{0, 0, -3, -3}, {0, 0, 1, 1}, {-1, -1, 1, 1}},  // -3 / 2 is -1, toward zero
  };
  for (const Case& c : cases) EXPECT_EQ(CenterForm(c.parent, c.child), c.expected);
}

TEST(UiHelpersTest, ColourTableIsTheFixedHundred) {
  ASSERT_EQ(kClipboardColorNames.size(), 100u);
  EXPECT_EQ(kClipboardColorNames[0], "Red");
  EXPECT_EQ(kClipboardColorNames[14], "Teal");
  EXPECT_EQ(kClipboardColorNames[33], "Chartreuse");
  EXPECT_EQ(kClipboardColorNames[49], "Mauve");
  EXPECT_EQ(kClipboardColorNames[64], "Bistre");
  EXPECT_EQ(kClipboardColorNames[99], "Thistle");
  // The set checks that no name appears twice in the table.
  std::set<std::string_view> distinct(kClipboardColorNames.begin(), kClipboardColorNames.end());
  EXPECT_EQ(distinct.size(), 100u);
}

TEST(UiHelpersTest, ClipboardNameUsesTheDrawnColour) {
  struct Case {
    size_t draw;
    const char* expected;
  };
  for (Case c : {Case{0, "Clipboard (Red)"}, Case{14, "Clipboard (Teal)"}, Case{99, "Clipboard (Thistle)"},
                 Case{100, "Clipboard (Red)"}}) {
    size_t asked_bound = 0;
    // The draw function is asked for a bound of 100 and its answer picks the name. A draw of 100
    // wraps round to index 0, "Red".
    std::string name = ClipboardDocumentName([&](size_t bound) {
      asked_bound = bound;
      return c.draw;
    });
    EXPECT_EQ(name, c.expected);
    EXPECT_EQ(asked_bound, 100u);
  }
}

TEST(UiHelpersTest, RandomClipboardNamesComeFromTheTableAndVary) {
  std::set<std::string> seen;
  std::set<std::string> allowed;
  for (std::string_view colour : kClipboardColorNames) allowed.insert("Clipboard (" + std::string(colour) + ")");
  for (int i = 0; i < 2000; ++i) {
    // Without an argument the helper draws on its own, so this checks that every result is in the
    // table and that all 100 names turn up.
    std::string name = ClipboardDocumentName();
    ASSERT_TRUE(allowed.count(name)) << name;
    seen.insert(name);
  }
  // 2000 draws from 100 names miss one with probability about 100 x 0.99^2000, below 1e-6.
  EXPECT_EQ(seen.size(), 100u);
}

}  // namespace
}  // namespace core
