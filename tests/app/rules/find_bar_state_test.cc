// The find bar's outputs for a search state: buttons, label, colour and status text.
#include "app/rules/find_bar_state.h"

#include <gtest/gtest.h>

namespace app {
namespace {

// Report fields are positional. The cases show the conversions: a zero-based index of 41 out of
// 1500 reads "42/1,500", with the count grouped by commas. A capped search appends "+". The
// elapsed value is in hundredths of a millisecond, so 250 gives "2.5ms" and 123456 gives
// "1234.56ms". Progress 0.4 gives "40.0%" while the search is still running. The last report flag
// chooses between the two counts: the "displayed count advanced by the timer" case shows 700, and
// the batch case shows 300.
TEST(FindBarViewTest, ButtonsLabelAndStatusFollowTheReport) {
  const struct {
    const char* what;
    FindReport report;
    FindBarContext context;
    FindBarView expected;
  } cases[] = {
      {"empty find box",
       {0, 0, 0, -1, false, false, 0, false},
       {true, false},
       {false, false, "0/0", false, std::nullopt, ""}},
      {"one match, search ended",
       {1, 1, 1, 0, false, false, 250, false},
       {false, false},
       {false, false, "1/1", true, std::nullopt, "Find: 2.5ms  "}},
      {"1,500 matches, still running",
       {1500, 1500, 0.4, 0, false, false, 0, false},
       {false, false},
       {true, false, "1/1,500", true, std::nullopt, "Find: 40.0%  "}},
      {"1,500 matches, ended",
       {1500, 1500, 1, 41, false, false, 123456, false},
       {false, false},
       {true, true, "42/1,500", true, std::nullopt, "Find: 1234.56ms  "}},
      {"displayed count advanced by the timer",
       {300, 700, 0.2, 0, false, false, 0, true},
       {false, false},
       {true, false, "1/700", true, std::nullopt, "Find: 20.0%  "}},
      {"real count shown on a batch",
       {300, 700, 0.2, 0, false, false, 0, false},
       {false, false},
       {true, false, "1/300", true, std::nullopt, "Find: 20.0%  "}},
      {"capped search",
       {1000000, 1000000, 1, 0, false, true, 100, false},
       {false, false},
       {true, true, "1/1,000,000+", true, std::nullopt, "Find: 1ms  "}},
      {"invalid regular expression",
       {0, 0, 1, -1, true, false, 0, false},
       {false, false},
       {false, false, "0/0", true, kInvalidFindColor, "Find: 0ms  "}},
      {"a report of the broken expression once the box was emptied",
       {0, 0, 1, -1, true, false, 0, false},
       {true, false},
       {false, false, "0/0", false, std::nullopt, ""}},
      {"spin box open hides the label",
       {5, 5, 1, 2, false, false, 0, false},
       {false, true},
       {true, true, "3/5", false, std::nullopt, "Find: 0ms  "}},
  };
  // Compares the whole view at once: both buttons, label, visibility, colour and status text.
  for (const auto& c : cases) {
    EXPECT_EQ(FindBarViewFor(c.report, c.context), c.expected) << c.what;
  }
}

// Pins the colour value used for an invalid expression, so a change to it is deliberate.
TEST(FindBarViewTest, InvalidColourIsLightRed) { EXPECT_EQ(kInvalidFindColor, 0xE1E1FFu); }

// Only the case and regex toggles map to option bits, and both off gives zero. The placeholder
// mentions RegEx only when the regex bit is set; the case bit does not change it.
TEST(FindBarOptionsTest, TogglesGiveOnlyCaseAndRegex) {
  EXPECT_EQ(FindOptionsFor(false, false), 0u);
  EXPECT_EQ(FindOptionsFor(true, false), core::vsfoCaseSensitive);
  EXPECT_EQ(FindOptionsFor(false, true), core::vsfoRegex);
  EXPECT_EQ(FindOptionsFor(true, true), core::vsfoCaseSensitive | core::vsfoRegex);
  EXPECT_STREQ(FindPlaceholderFor(core::vsfoRegex | core::vsfoCaseSensitive), "Find RegEx");
  EXPECT_STREQ(FindPlaceholderFor(core::vsfoCaseSensitive), "Find");
}

// Values of zero or less map to the last match, values above the count wrap to the first, and
// values in range stay unchanged. With no matches there is nothing to select, so the result is
// nullopt.
TEST(WrapFindResultValueTest, ZeroIsTheLastMatchAndBeyondIsTheFirst) {
  const struct {
    int64_t value, count;
    std::optional<int64_t> expected;
  } cases[] = {
      {0, 10, 10}, {-5, 10, 10}, {1, 10, 1},        {10, 10, 10},
      {11, 10, 1}, {7, 10, 7},   {0, 0, std::nullopt}, {3, 0, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WrapFindResultValue(c.value, c.count), c.expected) << c.value << " of " << c.count;
  }
}

}  // namespace
}  // namespace app
