/*
 * Orders dotted version texts: CompareVersions walks both texts one dot-separated component at a
 * time and stops at the first pair CompareComponents ranks apart. A text that has run out gives
 * empty components. Each component splits into a leading digit run, compared by length and then
 * digit by digit, and the text after it, compared byte by byte without regard to case.
 */
#include "online/version_compare.h"

#include <algorithm>

namespace online {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

char Fold(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// The next component of `text` from `pos` (up to the next '.'), advancing `pos` past it.
std::string_view NextComponent(std::string_view text, size_t& pos) {
  if (pos >= text.size()) return {};
  const size_t dot = std::min(text.find('.', pos), text.size());
  const std::string_view component = text.substr(pos, dot - pos);
  // This may step one past the end; the check above then yields empty components, which compare
  // like "0".
  pos = dot + 1;
  return component;
}

int CompareComponents(std::string_view left, std::string_view right) {
  auto split = [](std::string_view c) {
    size_t digits = 0;
    while (digits < c.size() && IsDigit(c[digits])) ++digits;
    std::string_view number = c.substr(0, digits);
    while (!number.empty() && number.front() == '0') number.remove_prefix(1);
    return std::pair(number, c.substr(digits));
  };
  const auto [left_number, left_rest] = split(left);
  const auto [right_number, right_rest] = split(right);
  // Without leading zeros, the longer digit run is the larger number.
  if (left_number.size() != right_number.size())
    return left_number.size() < right_number.size() ? -1 : 1;
  if (const int c = left_number.compare(right_number); c != 0) return c < 0 ? -1 : 1;
  for (size_t i = 0; i < std::min(left_rest.size(), right_rest.size()); ++i) {
    // Fold makes lowercase letters uppercase, so "3.3Beta" ties with "3.3beta"; the unsigned
    // compare puts bytes above 127 after ASCII.
    const auto a = static_cast<unsigned char>(Fold(left_rest[i]));
    const auto b = static_cast<unsigned char>(Fold(right_rest[i]));
    if (a != b) return a < b ? -1 : 1;
  }
  if (left_rest.size() != right_rest.size()) return left_rest.size() < right_rest.size() ? -1 : 1;
  return 0;
}

}  // namespace

int CompareVersions(std::string_view left, std::string_view right) {
  size_t left_pos = 0;
  size_t right_pos = 0;
  // Each pass advances every position not yet at its end, so the loop ends; "3.10" against "3.9"
  // stops at 10 versus 9, digit runs of length 2 and 1.
  while (left_pos < left.size() || right_pos < right.size()) {
    const int c = CompareComponents(NextComponent(left, left_pos), NextComponent(right, right_pos));
    if (c != 0) return c;
  }
  return 0;
}

}  // namespace online
