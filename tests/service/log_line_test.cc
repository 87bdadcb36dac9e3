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

}  // namespace
}  // namespace service
