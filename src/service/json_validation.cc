/*
 * Validates JSON with an explicit stack instead of recursion. IsJsonText alternates between
 * expecting a value and, once one ends, expecting a closer or a comma, while `closers` holds the
 * closing bracket of each open container. Scalars are checked by small scanners that advance the
 * shared index `i` past what they accept and return false at the first byte they do not, so no
 * token is copied.
 */
#include "service/json_validation.h"

#include <string>

#include "base/json_text.h"

namespace service {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

void SkipBlanks(std::string_view text, size_t& i) {
  while (i < text.size() && IsBlank(text[i])) ++i;
}

// The four hex digits of a \u escape at text[i] (just after "\u"), or -1.
int HexUnit(std::string_view text, size_t i) {
  // Needs four bytes left. Any byte that is not a hex digit gives -1, which no real unit can
  // equal, since units run from 0 to 0xFFFF.
  if (i + 4 > text.size()) return -1;
  int unit = 0;
  for (size_t k = i; k < i + 4; ++k) {
    const char c = text[k];
    const int digit = IsDigit(c)               ? c - '0'
                      : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                      : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                               : -1;
    if (digit < 0) return -1;
    unit = unit * 16 + digit;
  }
  return unit;
}

// A string starting at text[i]; on success `i` is just past its closing quote.
bool ScanString(std::string_view text, size_t& i) {
  if (i >= text.size() || text[i] != '"') return false;
  ++i;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '"') {
      ++i;
      return true;
    }
    if (c < 0x20) return false;
    if (c >= 0x80) {
      const size_t length = base::Utf8SequenceLength(text, i);
      if (length == 0) return false;
      i += length;
      continue;
    }
    if (c != '\\') {
      ++i;
      continue;
    }
    if (i + 1 >= text.size()) return false;
    const char escape = text[i + 1];
    if (escape != 'u') {
      if (std::string_view("\"\\/bfnrt").find(escape) == std::string_view::npos) return false;
      i += 2;
      continue;
    }
    const int unit = HexUnit(text, i + 2);
    if (unit < 0 || (unit >= 0xDC00 && unit <= 0xDFFF)) return false;
    i += 6;
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      if (i + 1 >= text.size() || text[i] != '\\' || text[i + 1] != 'u') return false;
      const int low = HexUnit(text, i + 2);
      if (low < 0xDC00 || low > 0xDFFF) return false;
      i += 6;
    }
  }
  return false;
}

bool ScanDigits(std::string_view text, size_t& i) {
  const size_t start = i;
  while (i < text.size() && IsDigit(text[i])) ++i;
  return i > start;
}

bool ScanNumber(std::string_view text, size_t& i) {
  // After a lone 0 the integer part ends, so in 012 the scan stops at 1, and IsJsonText then
  // rejects that 1 as an unexpected byte.
  if (text[i] == '-') ++i;
  if (i >= text.size()) return false;
  if (text[i] == '0') {
    ++i;
  } else if (!ScanDigits(text, i)) {
    return false;
  }
  // A dot or an exponent must be followed by at least one digit, so 1. and 1e fail.
  if (i < text.size() && text[i] == '.' && !ScanDigits(text, ++i)) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (!ScanDigits(text, i)) return false;
  }
  return true;
}

// A string, number, true, false or null at text[i] (not a blank).
bool ScanScalar(std::string_view text, size_t& i) {
  const char c = text[i];
  if (c == '"') return ScanString(text, i);
  if (c == '-' || IsDigit(c)) return ScanNumber(text, i);
  for (const std::string_view word : {"true", "false", "null"}) {
    if (text.substr(i, word.size()) == word) {
      i += word.size();
      return true;
    }
  }
  return false;
}

// A member's name and its colon, blanks around them.
bool ScanMemberName(std::string_view text, size_t& i) {
  SkipBlanks(text, i);
  if (!ScanString(text, i)) return false;
  SkipBlanks(text, i);
  if (i >= text.size() || text[i] != ':') return false;
  ++i;
  return true;
}

}  // namespace

bool IsJsonText(std::string_view text, int max_depth) {
  std::string closers;  // the bracket that closes each open container, innermost last
  size_t i = 0;
  for (;;) {
    // A value is due.
    SkipBlanks(text, i);
    if (i >= text.size()) return false;
    const char c = text[i];
    if (c == '{' || c == '[') {
      // The depth is the number of open containers and is checked before opening another, so a
      // max_depth of 1 takes [1] but not [[1]].
      if (static_cast<int>(closers.size()) >= max_depth) return false;
      closers += c == '{' ? '}' : ']';
      ++i;
      SkipBlanks(text, i);
      // An empty container closes at once and counts as a finished value. Otherwise an object
      // first needs a member name, and the loop goes back to read a value.
      if (i < text.size() && text[i] == closers.back()) {
        ++i;
        closers.pop_back();
      } else {
        if (c == '{' && !ScanMemberName(text, i)) return false;
        continue;
      }
    } else if (!ScanScalar(text, i)) {
      return false;
    }
    // A value has ended: close what it ends, or go on to the next item.
    for (;;) {
      SkipBlanks(text, i);
      // With no container open, the value was the whole text, so only blanks may follow it.
      if (closers.empty()) return i == text.size();
      if (i >= text.size()) return false;
      const char next = text[i++];
      if (next == closers.back()) {
        closers.pop_back();
        continue;
      }
      if (next != ',') return false;
      // After a comma in an object, the next member name is read here. A trailing comma, as in
      // [1,] or {"a":1,}, then fails on the missing value or name.
      if (closers.back() == '}' && !ScanMemberName(text, i)) return false;
      break;
    }
  }
}

}  // namespace service
