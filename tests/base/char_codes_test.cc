#include "base/char_codes.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace base {
namespace {

// Every byte against the C library's idea of a hexadecimal digit.
TEST(CharCodesTest, HexValueOfEveryByte) {
  for (int byte = 0; byte < 256; ++byte) {
    const char c = static_cast<char>(byte);
    if (!std::isxdigit(byte)) {
      EXPECT_EQ(HexValue(c), -1) << byte;
      continue;
    }
    const int expected = std::isdigit(byte) ? byte - '0' : std::tolower(byte) - 'a' + 10;
    EXPECT_EQ(HexValue(c), expected) << byte;
  }
}

// Every code point, the surrogates included (as their three bytes), against GLib's encoder.
TEST(CharCodesTest, EncodeUtf8OfEveryCodePoint) {
  std::string appended;
  for (uint32_t code = 0; code <= 0x10FFFF; ++code) {
    char ours[4];
    gchar theirs[6];
    const int length = EncodeUtf8(code, ours);
    const gint their_length = g_unichar_to_utf8(code, theirs);
    ASSERT_EQ(std::string(ours, length), std::string(theirs, their_length)) << code;
    if (code % 4099 == 0) {
      AppendUtf8(appended, code);
      ASSERT_EQ(appended.substr(appended.size() - length), std::string(ours, length)) << code;
    }
  }
}

}  // namespace
}  // namespace base
