#include "service/form_fields.h"

#include <algorithm>

namespace service {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::optional<std::string> DecodeComponent(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%') {
      if (i + 2 >= text.size()) return std::nullopt;
      const int high = HexValue(text[i + 1]);
      const int low = HexValue(text[i + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      out += static_cast<char>(high * 16 + low);
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

bool IsValidUtf8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      ++i;
      continue;
    }
    int length;
    unsigned min;
    unsigned code;
    if ((b & 0xE0) == 0xC0) {
      length = 2, min = 0x80, code = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
      length = 3, min = 0x800, code = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
      length = 4, min = 0x10000, code = b & 0x07;
    } else {
      return false;
    }
    if (text.size() - i < static_cast<size_t>(length)) return false;
    for (int k = 1; k < length; ++k) {
      const auto c = static_cast<unsigned char>(text[i + k]);
      if ((c & 0xC0) != 0x80) return false;
      code = (code << 6) | (c & 0x3F);
    }
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

std::optional<FormFields> DecodeFormFields(std::string_view text,
                                           std::initializer_list<std::string_view> known,
                                           std::string* error) {
  FormFields fields;
  auto fail = [&](std::string reason) -> std::optional<FormFields> {
    *error = std::move(reason);
    return std::nullopt;
  };
  if (text.empty()) return fields;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t end = std::min(text.find('&', start), text.size());
    const std::string_view pair = text.substr(start, end - start);
    start = end + 1;
    if (pair.empty()) return fail("empty form field");
    const size_t equals = pair.find('=');
    if (equals == std::string_view::npos) return fail("form field without '='");
    const auto name = DecodeComponent(pair.substr(0, equals));
    const auto value = DecodeComponent(pair.substr(equals + 1));
    if (!name || !value) return fail("broken %-escape in the form");
    if (std::find(known.begin(), known.end(), *name) == known.end())
      return fail("unknown form field");
    if (value->find('\0') != std::string::npos || !IsValidUtf8(*value))
      return fail("form value is not UTF-8 text");
    if (!fields.emplace(*name, *value).second) return fail("repeated form field");
  }
  return fields;
}

}  // namespace service
