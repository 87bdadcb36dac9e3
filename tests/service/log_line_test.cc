// What the service prints for its operator: client bytes never act on the terminal.
#include "service/log_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace service {
namespace {

TEST(LogLineTest, EscapesEveryByteThatIsNotPrintableAscii) {
  struct Case {
    std::string text;
    std::string escaped;
  };
  const std::vector<Case> cases = {
      {"GET /api/update 200", "GET /api/update 200"},
      {"/api/\x1b[31mred\nforged", "/api/\\x1b[31mred\\x0aforged"},
      {"a\rb\tc\x7f", "a\\x0db\\x09c\\x7f"},
      {std::string("nul\0byte", 8), "nul\\x00byte"},
      {"\xc2\x9b" "2J \xc3\xa9", "\\xc2\\x9b2J \\xc3\\xa9"},  // C1 controls as UTF-8, and é
      {"back\\x1b", "back\\\\x1b"},  // a literal backslash cannot pass for an escape
  };
  for (const Case& c : cases) EXPECT_EQ(EscapeForLog(c.text), c.escaped) << c.escaped;
}

TEST(LogLineTest, RequestLogStringsKeepTextAndEscapeWhatActsOnIt) {
  struct Case {
    std::string text;
    std::string json;
  };
  const std::vector<Case> cases = {
      {"plain \"quoted\" back\\slash", R"("plain \"quoted\" back\\slash")"},
      {"a\nb\x1b[2J\x7f", R"("a\u000ab\u001b[2J\u007f")"},
      {"\u0085next \u009b2J", R"("\u0085next \u009b2J")"},  // C1 controls
      {"\u202eevil \u2066x\u2069 \u200f\u061c",
       R"("\u202eevil \u2066x\u2069 \u200f\u061c")"},  // bidi
      {"zero\u200bwidth\ufeff soft\u00adhyphen", R"("zero\u200bwidth\ufeff soft\u00adhyphen")"},
      {"line\u2028para\u2029", R"("line\u2028para\u2029")"},
      {"tag\U000e0041", R"("tag\udb40\udc41")"},  // beyond the first plane: a surrogate pair
      // Text is kept: letters, a non-breaking space, emoji.
      {"\u00e9\u00a0\u4e2d\U0001f600", "\"\u00e9\u00a0\u4e2d\U0001f600\""},
      {std::string("nul\0", 4) + "\xff\xc3", R"("nul\u0000\ufffd\ufffd")"},  // not UTF-8
  };
  for (const Case& c : cases) {
    std::string out = "x";
    AppendLogJsonString(out, c.text);
    EXPECT_EQ(out, "x" + c.json) << c.json;
  }
}

}  // namespace
}  // namespace service
