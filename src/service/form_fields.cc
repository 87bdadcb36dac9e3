#include "service/form_fields.h"

#include <algorithm>

#include "base/json_text.h"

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
    if (value->find('\0') != std::string::npos || !base::IsValidUtf8(*value))
      return fail("form value is not UTF-8 text");
    if (!fields.emplace(*name, *value).second) return fail("repeated form field");
  }
  return fields;
}

}  // namespace service
