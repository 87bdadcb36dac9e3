// The comma-delimited form of a command line: the exact text of each list, and the list read back.
#include "base/delimited_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace base {
namespace {

using Items = std::vector<std::string>;

// Fields are joined by commas and quoted when they hold a space, comma, quote, tab, newline, NUL
// or 0x1f, with inner quotes doubled; 0x7f and UTF-8 bytes stay bare. An empty field is quoted
// only when it is the whole list, so the empty list is "" and a list of one empty field is "\"\"".
TEST(DelimitedText, JoinsExactlyAndSplitsBack) {
  const struct {
    Items items;
    std::string text;
  } cases[] = {
      {{}, ""},
      {{""}, "\"\""},
      {{"a"}, "a"},
      {{"/tmp/a.json", "/tmp/b.json"}, "/tmp/a.json,/tmp/b.json"},
      {{"a b"}, "\"a b\""},
      {{"a,b"}, "\"a,b\""},
      {{"say \"hi\""}, "\"say \"\"hi\"\"\""},
      {{"\""}, "\"\"\"\""},
      {{"tab\there", "nl\nhere"}, "\"tab\there\",\"nl\nhere\""},
      {{std::string("nul\0x", 5)}, std::string("\"nul\0x\"", 7)},
      {{"\x1f", "\x7f"}, "\"\x1f\",\x7f"},
      {{"caf\xC3\xA9.json", "\xE6\x97\xA5\xE6\x9C\xAC"}, "caf\xC3\xA9.json,\xE6\x97\xA5\xE6\x9C\xAC"},
      {{"", ""}, ","},
      {{"a", ""}, "a,"},
      {{"", "a"}, ",a"},
      {{"a", "", "b"}, "a,,b"},
      {{" lead", "trail "}, "\" lead\",\"trail \""},
      {{"/x/my file, \"v2\".json"}, "\"/x/my file, \"\"v2\"\".json\""},
      {{"-l", "de", "--lang=fr"}, "-l,de,--lang=fr"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(JoinDelimited(c.items), c.text);
    EXPECT_EQ(SplitDelimited(c.text), c.items) << c.text;
  }
}

// Texts that JoinDelimited never writes: unquoted blanks are dropped and separate fields, a
// closing quote ends its field, an unterminated quote runs to the end, and a trailing comma adds
// an empty field.
TEST(DelimitedText, SplitsOtherTextsLeniently) {
  const struct {
    std::string text;
    Items items;
  } cases[] = {
      {"  \t ", {}},
      {" a , b ", {"a", "b"}},
      {"a b", {"a", "b"}},
      {"\"a\"b", {"a", "b"}},
      {"\"unterminated", {"unterminated"}},
      {"\"a\"\"", {"a\""}},
      {"a,\"\",b", {"a", "", "b"}},
      {"a, ", {"a", ""}},
      {",,", {"", "", ""}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitDelimited(c.text), c.items) << c.text;
}

// Every short list over an alphabet of the bytes that matter comes back unchanged.
TEST(DelimitedText, EverySmallListRoundTrips) {
  // The alphabet holds the bytes that decide quoting: a plain letter, comma, quote, space, a
  // control byte and NUL. The NUL is appended on its own.
  const std::string alphabet = std::string("a,\" \x01", 5) + std::string(1, '\0');
  std::vector<std::string> pieces = {""};
  for (const char c : alphabet) pieces.push_back(std::string(1, c));
  for (const char c : alphabet)
    for (const char d : alphabet) pieces.push_back(std::string{c, d});
  // The pieces are the empty string, every single byte and every pair, 1 + 6 + 36 = 43, so 43 × 43
  // one- and two-item lists are joined and split back.
  for (const std::string& first : pieces) {
    for (const std::string& second : pieces) {
      const Items one = {first};
      const Items two = {first, second};
      EXPECT_EQ(SplitDelimited(JoinDelimited(one)), one);
      EXPECT_EQ(SplitDelimited(JoinDelimited(two)), two);
    }
  }
}

}  // namespace
}  // namespace base
