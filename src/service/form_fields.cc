/*
 * Decodes percent-escaped text: DecodeComponent copies plain runs whole and turns each %XX into
 * its byte, and '+' into a blank unless told not to; DecodeUrlPath keeps '+', and DecodeFormFields
 * splits on '&' and '=' and checks each decoded pair.
 */
#include "service/form_fields.h"

#include <algorithm>

#include "base/char_codes.h"
#include "base/json_text.h"

namespace service {
namespace {

// %XX is a byte; in form text '+' is a blank, in a path it stays itself. Runs of plain bytes
// are copied whole: a usage report's data is megabytes of them.
std::optional<std::string> DecodeComponent(std::string_view text, bool plus_is_blank = true) {
  std::string out;
  out.reserve(text.size());
  const auto special = [plus_is_blank](char c) { return c == '%' || (c == '+' && plus_is_blank); };
  for (size_t i = 0; i < text.size();) {
    const size_t run_end = std::find_if(text.begin() + i, text.end(), special) - text.begin();
    out.append(text.substr(i, run_end - i));
    i = run_end;
    if (i == text.size()) break;
    if (text[i] == '+') {
      out += ' ';
      ++i;
      continue;
    }
    // The escape needs two more characters: for "a%4", i is 1 and 1 + 2 >= 3, so it fails.
    if (i + 2 >= text.size()) return std::nullopt;
    const int high = base::HexValue(text[i + 1]);
    const int low = base::HexValue(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    // For "%4A", high is 4 and low is 10, giving byte 74.
    out += static_cast<char>(high * 16 + low);
    i += 3;
  }
  return out;
}

}  // namespace

std::optional<std::string> DecodeUrlPath(std::string_view path) {
  return DecodeComponent(path, false);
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
  // With <=, a trailing '&' gives one more, empty pair: in "a=1&", start reaches 4, the size, and
  // that pair fails as empty.
  while (start <= text.size()) {
    // npos, when no '&' is left, is clamped to the text's end.
    const size_t end = std::min(text.find('&', start), text.size());
    const std::string_view pair = text.substr(start, end - start);
    start = end + 1;
    if (pair.empty()) return fail("empty form field");
    const size_t equals = pair.find('=');
    if (equals == std::string_view::npos) return fail("form field without '='");
    // Only the first '=' splits the pair, so a value may itself hold '='.
    auto name = DecodeComponent(pair.substr(0, equals));
    auto value = DecodeComponent(pair.substr(equals + 1));
    if (!name || !value) return fail("broken %-escape in the form");
    if (std::find(known.begin(), known.end(), *name) == known.end())
      return fail("unknown form field");
    if (value->find('\0') != std::string::npos || !base::IsValidUtf8(*value))
      return fail("form value is not UTF-8 text");
    // emplace reports false when the name is already there.
    if (!fields.emplace(std::move(*name), std::move(*value)).second)
      return fail("repeated form field");
  }
  return fields;
}

}  // namespace service
