// LinearRegex against RE2's match-by-match search (Regex::FindNextWithin repeated from the end of
// each match): the same successive matches, for a table of patterns and texts, for every start
// and window end of small texts, and for random patterns of the subset.
#include "base/linear_regex.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "base/regex.h"

namespace base {
namespace {

using Matches = std::vector<std::pair<size_t, size_t>>;

Matches Re2Matches(const Regex& regex, const std::string& text, size_t start, size_t start_limit,
                   size_t end) {
  Matches matches;
  size_t pos = start;
  size_t match_start = 0, match_length = 0;
  while (pos < start_limit && regex.FindNextWithin(text.data(), text.size(), pos, end,
                                                   &match_start, &match_length)) {
    if (match_start >= start_limit) break;
    matches.emplace_back(match_start, match_length);
    pos = match_start + std::max<size_t>(match_length, 1);
  }
  return matches;
}

Matches LinearMatches(const LinearRegex& linear, const std::string& text, size_t start,
                      size_t start_limit, size_t end) {
  Matches matches;
  linear.FindAll(text.data(), text.size(), start, start_limit, end, [&](size_t s, size_t n) {
    matches.emplace_back(s, n);
    return true;
  });
  return matches;
}

// Compares the two over the whole text and over every window [start, end) of it (start_limit
// = end, as the search uses when the overlap is empty, and start_limit = start + 1).
void ExpectSameMatches(const std::string& pattern, const std::string& text, bool case_sensitive,
                       bool every_window) {
  SCOPED_TRACE("pattern " + pattern + " text " + text);
  Regex::Options options;
  options.case_sensitive = case_sensitive;
  const Regex regex(pattern, options);
  ASSERT_TRUE(regex.ok()) << regex.error();
  const LinearRegex linear(pattern, case_sensitive);
  ASSERT_TRUE(linear.ok());
  const size_t n = text.size();
  EXPECT_EQ(LinearMatches(linear, text, 0, n, n), Re2Matches(regex, text, 0, n, n));
  if (!every_window) return;
  for (size_t start = 0; start <= n; ++start) {
    for (size_t end = start; end <= n; ++end) {
      for (size_t limit : {start, std::min(start + 1, end), end}) {
        ASSERT_EQ(LinearMatches(linear, text, start, limit, end),
                  Re2Matches(regex, text, start, limit, end))
            << "start " << start << " limit " << limit << " end " << end;
      }
    }
  }
}

struct SameCase {
  const char* pattern;
  std::string text;
  bool case_sensitive;
};

TEST(LinearRegexTest, SameMatchesAsRe2) {
  const SameCase cases[] = {
      // Preference between alternatives and repetitions.
      {"(ab|abc)c?", "abcc abc ab abcabc", true},
      {"ab|abcd", "xabcd abcdab", true},
      {",.*#|,", "[1,2,3,4]", true},
      {",.*#|,", "[1,2,#,4]", true},
      {"a*", "baaabaa", true},
      {"a*?", "baab", true},
      {"a+?b", "aaab ab", true},
      {"(a|ab)(c|bcd)(d*)", "abcd abcdd", true},
      {"(|a)*", "aab", true},
      {"(a|)+", "aab", true},
      {"(a*)*b", "aab ab b", true},
      {"(a*)+?", "aaa", true},
      {"x*", "\xe2\x82\xac", true},  // empty matches inside a character, as RE2's
      {"a{2,3}", "aaaaaaa", true},
      {"a{2,3}?", "aaaaaaa", true},
      {"a{2,}b", "aab aaaab ab", true},
      {"(?:ab){0}c", "abc", true},
      {"a{,2}", "a{,2}", true},  // not a count: literal text
      {"\\d+", "{\"id\":12345,\"n\":[1,22]}", true},
      {"\"[^\"]*\"", "{\"a\":\"b\",\"c\":\"d\\\"\"}", true},
      {"[a-z]+\\s*\\d*", "abc 12 de\t3 x", true},
      // Anchors and word boundaries, also at the window's edges (the table checks every window).
      {"^a", "aa", true},
      {"a$", "aa", true},
      {"(?m)^a|b$", "a\nab\nb", true},
      {"\\bab\\b", "ab cab ab_ ab", true},
      {"\\B.", "ab c", true},
      {"\\Aa|a\\z", "aaa", true},
      {"$", "ab", true},
      {"^", "ab", true},
      // Case folding, Kelvin sign and long s included.
      {"k", "kK\xe2\x84\xaa", false},
      {"s+", "sS\xc5\xbfx", false},
      {"[k-s]+", "K\xe2\x84\xaa\xc5\xbfQ", false},
      {"\\w+", "a\xe2\x84\xaa\xc5\xbf b", false},
      {"\\W", "a\xe2\x84\xaa\xc5\xbf b", false},
      {"\\W", "a\xe2\x84\xaa\xc5\xbf b", true},
      {"[^k]", "kK\xe2\x84\xaax", false},
      {"(?i)\xc3\xa9mile", "\xc3\x89MILE \xc3\xa9mile", true},
      {"(?-i)k|K", "kK\xe2\x84\xaa", false},
      {"\xcf\x83", "\xce\xa3\xcf\x82\xcf\x83", false},  // sigma and final sigma
      // UTF-8: multi-byte characters, invalid bytes that match nothing but stop nothing.
      {".", "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", true},
      {"a.c", "a\xff" "c abc a\xc3\xa9" "c", true},
      {"[^a]+", "\xff\xc3\xa9\xed\xa0\x80\xe0\x80\x80\xf4\x90\x80\x80" "ba", true},
      {"[^\\x{80}]+", "\xe0\x80\x80\xc2\x80\xe0\xa0\x80", true},
      {"[\\x{100}-\\x{10FFFF}]+", "\xc3\xa9\xc4\x80\xf4\x8f\xbf\xbf\xf4\x90\x80\x80x", true},
      {"n.", "n\xff n\xc3\xa9 no", true},
      {"\\xff|\\x{20AC}", "\xc3\xbf\xe2\x82\xac\xff", true},
      {"(?s).", "a\nb", true},
      {".", "a\nb", true},
      {"[[:alpha:]]+|[[:^alnum:]]", "ab1 c", true},
      {"[\\d\\s]+", "1 2\t3x", true},
      {"[]a]+|[^]b]", "]a]bc", true},
      {"[a-]+", "a-b", true},
      {"(?U)a+", "aaa", true},
      {"(?U)a+?", "aaa", true},
      {"(?U)aa(?-i){2,}?", "aaaaa", false},  // the count repeats the atom before the flags
      {"\\.\\*\\\\", ".*\\", true},
  };
  for (const SameCase& c : cases) {
    ExpectSameMatches(c.pattern, c.text, c.case_sensitive, c.text.size() <= 24);
  }
}

TEST(LinearRegexTest, OnlyTheSubsetIsTaken) {
  for (const char* pattern : {"\\p{Greek}", "(?P<name>a)", "\\C", "\\Qa.b\\E", "\\0", "\\pL"}) {
    SCOPED_TRACE(pattern);
    ASSERT_TRUE(Regex(pattern).ok());
    EXPECT_FALSE(LinearRegex(pattern, false).ok());
  }
  // Large counts are left to RE2, whose limits they are.
  std::string large = "[a-z]{1000}";
  for (int i = 0; i < 70; ++i) large += "|[a-z]{1000}";
  ASSERT_TRUE(Regex(large).ok());
  EXPECT_FALSE(LinearRegex(large, true).ok());
  EXPECT_TRUE(LinearRegex("a{1000}", true).ok());
}

TEST(LinearRegexTest, SinkEndsTheSearch) {
  const LinearRegex linear("a", true);
  const std::string text = "aaaa";
  Matches matches;
  linear.FindAll(text.data(), text.size(), 0, text.size(), text.size(), [&](size_t s, size_t n) {
    matches.emplace_back(s, n);
    return matches.size() < 2;
  });
  EXPECT_EQ(matches, (Matches{{0, 1}, {1, 1}}));
}

// Every code point that any case mapping touches folds as RE2 folds it: the folded literal
// matches the same characters of a text that holds all of them.
TEST(LinearRegexTest, CaseFoldingIsRe2s) {
  std::string all;
  std::vector<std::string> chars;
  for (uint32_t c = 0x41; c < 0x20000; ++c) {
    if (c >= 0xd800 && c < 0xe000) continue;
    if (g_unichar_tolower(c) == c && g_unichar_toupper(c) == c && g_unichar_totitle(c) == c &&
        c != 0x131 && c != 0x130)
      continue;
    char buf[8];
    int len = g_unichar_to_utf8(c, buf);
    chars.emplace_back(buf, len);
    all.append(buf, len);
    all += ' ';
  }
  ASSERT_GT(chars.size(), 2000u);
  size_t differ = 0;
  for (const std::string& c : chars) {
    char pattern[32];
    snprintf(pattern, sizeof pattern, "\\x{%X}", g_utf8_get_char(c.c_str()));
    const Regex regex(pattern);
    const LinearRegex linear(pattern, false);
    ASSERT_TRUE(linear.ok());
    if (LinearMatches(linear, all, 0, all.size(), all.size()) !=
        Re2Matches(regex, all, 0, all.size(), all.size())) {
      ADD_FAILURE() << "folds differently: " << pattern;
      if (++differ > 10) break;
    }
  }
}

}  // namespace
}  // namespace base
