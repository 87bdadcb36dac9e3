/*
 * Builds form bodies by joining name=value pairs, with each value encoded byte by byte.
 */
#include "online/form_body.h"

namespace online {
namespace {

void AppendEncodedValue(std::string& out, const std::string& value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (const char ch : value) {
    const auto c = static_cast<unsigned char>(ch);
    // The first NUL ends the value, and the bytes after it are dropped.
    if (c == 0) break;
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                       (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_';
    if (plain) {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      // Example: '/' (0x2F) gives '%', kHex[2] and kHex[15], that is "%2F".
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
}

}  // namespace

std::string EncodeFormBody(const std::vector<std::string>& names,
                           const std::vector<std::string>& values) {
  std::string body;
  if (names.size() != values.size()) return body;
  for (size_t i = 0; i < names.size(); ++i) {
    // An empty value drops its name too, and no '&' is added for it, so no separator is doubled.
    if (values[i].empty()) continue;
    if (!body.empty()) body += '&';
    body += names[i];
    body += '=';
    AppendEncodedValue(body, values[i]);
  }
  return body;
}

}  // namespace online
