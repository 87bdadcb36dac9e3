#include "service/log_line.h"

#include <cstdio>

namespace service {

std::string EscapeForLog(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == '\\') {
      out += "\\\\";
    } else if (byte >= 0x20 && byte < 0x7f) {
      out += c;
    } else {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xf];
    }
  }
  return out;
}

void PrintLogLine(std::string_view text) {
  const std::string line = "vantrel-service: " + EscapeForLog(text) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace service
