// LinearRegex against RE2's match-by-match search on small patterns and texts: a pattern RE2
// accepts that LinearRegex refuses, or any difference in the successive matches, is a finding.
// The first byte picks case folding and whether pattern and text are spelled from lists of
// pieces (mostly valid syntax, letters that fold, commas, UTF-8 fragments) or taken raw; the next
// three pick a window; the rest is the pattern, a 0xFF byte (never part of valid UTF-8, so a raw
// pattern loses nothing) and the text. Patterns RE2 rejects are skipped.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "base/linear_regex.h"
#include "base/regex.h"

namespace {

const char* const kPieces[] = {
    "a",        "b",        "k",         "K",         "\xe2\x84\xaa",
    "s",        "\xc5\xbf", "\xc3\xa9",  ",",         "#",
    ".",        "*",        "+",         "?",         "*?",
    "+?",       "??",       "|",         "(",         ")",
    "(?:",      "[",        "[^",        "]",         "-",
    "^",        "$",        "\\b",       "\\B",       "\\A",
    "\\z",      "\\d",      "\\w",       "\\W",       "\\s",
    "{2}",      "{1,2}",    "{0,}",      "{2,}?",     "(?i)",
    "(?s)",     "(?m)",     "(?U)",      "(?-i)",     "[[:alpha:]]",
    "\\n",      "\n",       "\\x{212A}", "\\xff",     "[a-z]",
    "\\.",      " ",        "0",         "",          "(?P<n>",
    "\\Q",      "\\E",      "\\Qa*\\E",  "\\0",       "\\12",
    "\\101",    "\\C",      "\\pL",      "\\PL",      "\\p{Greek}",
    "\\p{^Lu}", "\\P{^Ll}", "\\pN",      "[\\pN\\d]", "{0}",
    "{3,5}",    "{9}",      "{01}",      "\xce\xa3",  "\xcf\x83",
    "\xcf\x82",
};
const char kTextBytes[] = {'a',    'b',    'k',    'K',    's',    ',',    '#',
                           ' ',    '\n',   '0',    '_',    '1',    'A',    '*',
                           '\xc3', '\xa9', '\xe2', '\x84', '\xaa', '\xc5', '\xbf',
                           '\xff', '\x80', '\xce', '\xa3', '\xcf', '\x83', '\x82'};

using Matches = std::vector<std::pair<size_t, size_t>>;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5) return 0;
  const bool case_sensitive = data[0] & 1;
  const bool spelled = data[0] & 2;
  std::string input(reinterpret_cast<const char*>(data + 4), size - 4);
  size_t split = input.find('\xff');
  if (split == std::string::npos || split > 64 || input.size() - split > 512) return 0;
  std::string pattern;
  if (spelled) {
    for (size_t i = 0; i < split; ++i)
      pattern += kPieces[static_cast<uint8_t>(input[i]) % (sizeof kPieces / sizeof *kPieces)];
  } else {
    pattern = input.substr(0, split);
  }
  std::string text;
  for (size_t i = split + 1; i < input.size(); ++i) {
    text += spelled ? kTextBytes[static_cast<uint8_t>(input[i]) % sizeof kTextBytes] : input[i];
  }
  // RE2 takes long over many large Unicode classes (seconds in the instrumented build), which
  // tells nothing more about the matches than a few of them do.
  size_t unicode_classes = 0;
  for (size_t at = pattern.find('\\'); at != std::string::npos; at = pattern.find('\\', at + 2))
    unicode_classes += at + 1 < pattern.size() && (pattern[at + 1] | 0x20) == 'p';
  if (unicode_classes > 4) return 0;
  base::Regex::Options options;
  options.case_sensitive = case_sensitive;
  const base::Regex regex(pattern, options);
  if (!regex.ok()) return 0;
  const base::LinearRegex linear(pattern, case_sensitive);
  if (!linear.ok()) std::abort();

  const size_t n = text.size();
  size_t start = data[1] % (n + 1);
  size_t end = start + data[2] % (n - start + 1);
  size_t limit = start + data[3] % (end - start + 1);
  for (int window = 0; window < 2; ++window) {
    if (window == 0) start = 0, limit = n, end = n;
    Matches expected;
    size_t pos = start, match_start = 0, match_length = 0;
    while (pos < limit &&
           regex.FindNextWithin(text.data(), n, pos, end, &match_start, &match_length) &&
           match_start < limit) {
      expected.emplace_back(match_start, match_length);
      pos = match_start + (match_length ? match_length : 1);
    }
    Matches found;
    linear.FindAll(text.data(), n, start, limit, end, [&](size_t s, size_t len) {
      found.emplace_back(s, len);
      return true;
    });
    if (found != expected) std::abort();
    start = data[1] % (n + 1);
    end = start + data[2] % (n - start + 1);
    limit = start + data[3] % (end - start + 1);
  }
  return 0;
}
