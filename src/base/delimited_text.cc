/*
 * Writes and reads the comma-delimited list form: JoinDelimited quotes only the items that need
 * it, and SplitDelimited walks the text once with one index, reading an item and then skipping the
 * blanks and the comma after it.
 */
#include "base/delimited_text.h"

namespace base {
namespace {

constexpr char kDelimiter = ',';
constexpr char kQuote = '"';

// Compared as unsigned, so bytes from 0x80 up count as ordinary item bytes.
bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= 0x20; }

bool NeedsQuotes(std::string_view item) {
  for (const char c : item)
    if (IsBlankOrControl(c) || c == kQuote || c == kDelimiter) return true;
  return false;
}

}  // namespace

std::string JoinDelimited(const std::vector<std::string>& items) {
  // Without this case one empty item would join to the empty text, which splits back to no items
  // at all.
  if (items.size() == 1 && items.front().empty()) return {kQuote, kQuote};
  std::string text;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text += kDelimiter;
    const std::string& item = items[i];
    if (!NeedsQuotes(item)) {
      text += item;
      continue;
    }
    text += kQuote;
    for (const char c : item) {
      // Each quote inside a quoted item is doubled, so "a"b" is written as "a""b".
      if (c == kQuote) text += kQuote;
      text += c;
    }
    text += kQuote;
  }
  return text;
}

std::vector<std::string> SplitDelimited(std::string_view text) {
  std::vector<std::string> items;
  size_t i = 0;
  const size_t n = text.size();
  auto skip_blanks = [&] {
    while (i < n && IsBlankOrControl(text[i])) ++i;
  };
  skip_blanks();
  // A text of nothing but blanks gives no items.
  if (i == n) return items;
  for (;;) {
    std::string item;
    // A quote that is never closed runs the item to the end of the text.
    if (i < n && text[i] == kQuote) {
      ++i;
      while (i < n) {
        if (text[i] == kQuote) {
          if (i + 1 < n && text[i + 1] == kQuote) {
            item += kQuote;
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        item += text[i++];
      }
    } else {
      const size_t start = i;
      while (i < n && text[i] != kDelimiter && !IsBlankOrControl(text[i])) ++i;
      item.assign(text.substr(start, i - start));
    }
    items.push_back(std::move(item));
    skip_blanks();
    if (i == n) return items;
    // A comma ends the item; any other byte starts the next one (blanks also separate items).
    if (text[i] == kDelimiter) {
      ++i;
      // After a comma the loop reads another item even at the end of the text, so "a," splits to
      // "a" and one empty item.
      skip_blanks();
    }
  }
}

}  // namespace base
