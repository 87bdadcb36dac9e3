// JSON strings for outgoing text: always valid JSON, whatever bytes went in.
#include "base/json_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace base {
namespace {

TEST(JsonTextTest, StringsAreEscapedAndBrokenUtf8Replaced) {
  struct Case {
    std::string in;
    std::string out;
    bool valid_utf8;
  };
  const std::vector<Case> cases = {
      {"", R"("")", true},
      {"a\"b\\c/", R"("a\"b\\c/")", true},
      {"\n\r\t\b\f", R"("\n\r\t\b\f")", true},
      {std::string("\x01\x1f\x7f", 3), "\"\\u0001\\u001f\x7f\"", true},
      {std::string("a\0b", 3), R"("a\u0000b")", true},
      {"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", "\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\"", true},
      {"\xc3", R"("\ufffd")", false},             // cut sequence
      {"\xc0\xaf", R"("\ufffd\ufffd")", false},   // overlong
      {"\xed\xa0\x80", R"("\ufffd\ufffd\ufffd")", false},  // surrogate
      {"\xf4\x90\x80\x80", R"("\ufffd\ufffd\ufffd\ufffd")", false},  // above U+10FFFF
      {"a\xffz", R"("a\ufffdz")", false},
  };
  for (const Case& c : cases) {
    // Fresh for each case so no earlier case's output carries into this comparison.
    std::string out;
    AppendJsonString(out, c.in);
    EXPECT_EQ(out, c.out) << c.in;
    EXPECT_EQ(IsValidUtf8(c.in), c.valid_utf8) << c.in;
  }
}

}  // namespace
}  // namespace base
