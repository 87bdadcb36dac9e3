// The two character codes every reader of escapes in the program shares: the value of a
// hexadecimal digit ("%2F", "\x41", "\u00E9") and the UTF-8 bytes of a code point. Written once
// here for the settings, .po and JSON readers, the URL and form decoders and the regex parser.
//
// Both are inline: the JSON reader decodes \u escapes with them in its scan. Pure; any thread.
#pragma once

#include <cstdint>
#include <string>

namespace base {

// 0 to 15 for '0' to '9', 'a' to 'f' and 'A' to 'F'; -1 for every other byte.
constexpr int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Writes `code` (at most 0x10FFFF) as UTF-8 into `out`, which has room for four bytes, and
// returns the number written (1 to 4). Callers decide what a surrogate becomes before they call:
// one passed in is written as the three bytes of its value.
inline int EncodeUtf8(uint32_t code, char* out) {
  if (code < 0x80) {
    out[0] = static_cast<char>(code);
    return 1;
  }
  if (code < 0x800) {
    out[0] = static_cast<char>(0xC0 | (code >> 6));
    out[1] = static_cast<char>(0x80 | (code & 0x3F));
    return 2;
  }
  if (code < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (code >> 12));
    out[1] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (code & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (code >> 18));
  out[1] = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (code & 0x3F));
  return 4;
}

// Appends `code` to `out` as EncodeUtf8 writes it.
void AppendUtf8(std::string& out, uint32_t code);

}  // namespace base
