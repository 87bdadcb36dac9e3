// Tooltip lines: breaks between tokens, the text's own breaks, the cut with "..." inside the box,
// and work bounded by the box whatever the text's size.
#include "core/tooltip_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace core {
namespace {

// One unit per character, two for the CJK ideographs (as a wide glyph).
int Units(char32_t c) { return c >= 0x4E00 && c <= 0x9FFF ? 2 : 1; }

// Measures with Units, one unit per character and two for the listed CJK range, in a box of width
// units by lines lines.
std::string Lay(std::string_view text, int width, int lines) {
  return LayOutTooltip(text, {width, lines}, Units);
}

struct LayCase {
  const char* what;
  std::string text;
  int width, lines;
  std::string shown;
};

// Each case is traced by its `what` text, so a failure names the rule that broke.
void ExpectLaidOut(const std::vector<LayCase>& cases) {
  for (const LayCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Lay(c.text, c.width, c.lines), c.shown);
  }
}

TEST(TooltipLines, BreaksBetweenTokensNeverInsideANumber) {
  ExpectLaidOut({
      {"fits as it is", "[1, 2]", 10, 3, "[1, 2]"},
      {"after commas", "[1,22,333,4444,55555]", 10, 3, "[1,22,333,\n4444,\n55555]"},
      {"coordinates stay whole", "[-122.4194155,37.7749295]", 14, 3,
       "[-122.4194155,\n37.7749295]"},
      {"exponents stay whole", "[1.5e+300,-2.25E-7]", 10, 3, "[1.5e+300,\n-2.25E-7]"},
      {"after a colon; a bracket stays with what it holds", R"({"name":{"k":[12345]}})", 8, 4,
       "{\"name\":\n{\"k\":\n[12345]}\n}"},
      {"blanks at a break are dropped", "aaa bbb   ccc", 8, 3, "aaa bbb\nccc"},
      {"a word wider than the box is cut where it must", "1234567890123", 5, 4,
       "12345\n67890\n123"},
      {"the text's own breaks, CR LF and CR included", "a\r\nb\rc\nd\n", 5, 5, "a\nb\nc\nd"},
      {"tabs show as four blanks", "{\n\t\"a\": 1\n}", 20, 3, "{\n    \"a\": 1\n}"},
      {"wide characters count their width", "\u4E00\u4E01\u4E02,\u4E03", 7, 3,
       "\u4E00\u4E01\u4E02,\n\u4E03"},
      {"a multi-byte character is never split", "\u00E9\u00E9\u00E9\u00E9", 3, 2,
       "\u00E9\u00E9\u00E9\n\u00E9"},
  });
}

TEST(TooltipLines, ATextLongerThanTheBoxEndsInDotsOnItsLastLine) {
  ExpectLaidOut({
      {"too many lines", "1,\n2,\n3,\n4", 6, 2, "1,\n2,..."},
      {"the dots take the last characters' room", "[1111,2222,3333]", 6, 2, "[1111,\n222..."},
      {"too long a line", "abcdefghij", 5, 1, "ab..."},
      {"the dots never split a character", "\u4E00\u4E01\u4E02\u4E03", 6, 1, "\u4E00..."},
      {"a box of one line shows the start", "{\"type\":\"FeatureCollection\"}", 12, 1,
       "{\"type\":\"..."},
  });
}

TEST(TooltipLines, InvalidBytesAreOneCharacterEach) {
  const std::string text = "a\xFF\xC3" "b\xE2\x82";
  int asked = 0;
  // Each of the four invalid bytes (\xFF, \xC3, \xE2 and \x82) is measured as '?' once but copied
  // through unchanged, so the shown text equals the input.
  const std::string shown = LayOutTooltip(text, {100, 1}, [&](char32_t c) {
    if (c == '?') ++asked;
    return 1;
  });
  EXPECT_EQ(shown, text);
  EXPECT_EQ(asked, 4);
}

// Whatever the text's size, the layout reads about what the box shows: a container of a
// 256 MB document costs what a screenful costs.
TEST(TooltipLines, WorkFollowsTheBoxNotTheText) {
  std::string compact = "[";
  while (compact.size() < (8 << 20)) compact += "[-122.4194155,37.7749295],";
  std::string tall = "[";
  while (tall.size() < (8 << 20)) tall += "\n  1,";
  for (const std::string* text : {&compact, &tall}) {
    int measured = 0;
    const std::string shown = LayOutTooltip(*text, {80, 40}, [&](char32_t) {
      ++measured;
      return 1;
    });
    // The texts are 8 MiB, yet the number of characters measured stays near twice the 80 x 40 box.
    // At most 39 breaks means at most 40 lines.
    EXPECT_LE(measured, 2 * 80 * 40 + 100);
    EXPECT_LE(std::count(shown.begin(), shown.end(), '\n'), 39);
    EXPECT_EQ(shown.substr(shown.size() - 3), "...");
    EXPECT_EQ(shown.compare(0, 20, *text, 0, 20), 0);
  }
}

}  // namespace
}  // namespace core
