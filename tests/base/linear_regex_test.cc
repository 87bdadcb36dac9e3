// LinearRegex against RE2's match-by-match search (Regex::FindNextWithin repeated from the end of
// each match): every pattern RE2 accepts is taken, and gives the same successive matches, for a
// table of patterns and texts, for every start and window end of small texts.
#include "base/linear_regex.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "base/regex.h"
#include "base/regex_program.h"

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
      {"a.c",
       "a\xff"
       "c abc a\xc3\xa9"
       "c",
       true},
      {"[^a]+",
       "\xff\xc3\xa9\xed\xa0\x80\xe0\x80\x80\xf4\x90\x80\x80"
       "ba",
       true},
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
      // Named groups capture nothing, so they are plain groups.
      {"(?P<n>,.*#)|,", "[1,2,#,4]", true},
      {"(?P<a>a)(?P<a>b)|(?P<c1>b+)", "abbab", true},
      // \Q...\E: literal text, each character an item of its own (a repetition takes the last),
      // up to \E or the end; an empty one leaves the repetition to the item before it.
      {"\\Q.*\\E+|\\Q\\E", ".**..*", true},
      {"a\\Q\\E*b", "ab aab b", true},
      {"\\Qa\\\\E|\\Q(", "a\\E a\\ (", true},
      {"(?i)\\QK\\E", "kK\xe2\x84\xaa", true},
      // Octal escapes of up to three digits, also in classes.
      {"\\101\\x42|\\0|\\12", std::string("AB\0AB\n", 6), true},
      {"[\\0-\\11]+\\1234", std::string("\t\x01\0S4 S4", 8), true},
      // \C reads one byte, also inside a character.
      {"\\C", "a\xc3\xa9", true},
      {"a\\C*b|\\C\\xa9",
       "a\xc3\xa9"
       "b \xc3\xa9",
       true},
      {"\\C.", "\xc3\xa9\xc3\xa9x", true},
      // Unicode classes, negated in every way, folded when case is ignored.
      {"\\pL+", "abc D\xc3\xa9 1 \xce\xa3x", true},
      {"\\p{Greek}+|\\PL", "\xce\xa3\xcf\x83 ab", true},
      {"\\p{Lu}+", "aB\xc3\xa9\xe2\x84\xaa", false},
      {"\\P{Lu}|\\p{^Ll}", "aB\xc3\xa9\xe2\x84\xaa", false},
      {"\\P{^Ll}+", "aB\xc3\xa9\xe2\x84\xaa", true},
      {"[^\\P{N}a]+", "1a2\xd9\xa3", true},
      {"\\p{Any}", "a\n\xff\xc3\xa9", true},
      {"\\pN\\PN|\\p{Nag_Mundari}", "1a\xf0\x9e\x93\x90", true},
      // Alternatives that begin alike are factored as RE2 factors them, with the same matches;
      // repeats that are not fixed are not shared.
      {"ab|ac|ad", "abacadae", true},
      {"\\d{2}x|\\d{2}y|z", "12x34y5z", true},
      {"^a|^b|c", "abc", true},
      {"a|[ab]|c", "abcd", true},
      {"a*b|a*c|a*", "aac aab", true},
      {"(?:ab|a)(?:b|c)", "abc", true},
      // A repetition after flags repeats the item before them; empty-width items repeated.
      {"a*(?i)*|b+(?i)?", "aaA bbb", true},
      {"^*a|\\b+b|$*", "aab b", true},
      // Not counts: literal text.
      {"x{1234567890}|x{01}", "x{1234567890} x{01}", true},
  };
  for (const SameCase& c : cases) {
    ExpectSameMatches(c.pattern, c.text, c.case_sensitive, c.text.size() <= 24);
  }
}

// Every kind of syntax RE2 documents, each pattern one RE2 accepts, and the largest and deepest
// patterns it takes.
TEST(LinearRegexTest, TakesEveryPatternRe2Accepts) {
  std::vector<std::string> patterns = {
      // Single characters and classes.
      ".",
      "[xyz]",
      "[^xyz]",
      "\\d",
      "\\D",
      "[[:alpha:]]",
      "[[:^alpha:]]",
      "\\pN",
      "\\p{Greek}",
      "\\PN",
      "\\P{Greek}",
      "\\p{^Greek}",
      "\\P{^Greek}",
      "\\p{Any}",
      "\\pL",
      "\\p{Lu}",
      "\\p{Old_Italic}",
      "\\p{Nag_Mundari}",
      "[\\p{Han}\\d]",
      "[^\\P{L}]",
      "[\\d-z]",
      "[a-]",
      "[]a]",
      "[^]a]",
      "[[:word:][:^xdigit:]]",
      "[\\x{100}-\\x{10FFFF}]",
      "\\x{D800}",
      // Composites and repetitions.
      "xy",
      "x|y",
      "x|",
      "|",
      "x*",
      "x+",
      "x?",
      "x{2,5}",
      "x{2,}",
      "x{3}",
      "x*?",
      "x+?",
      "x??",
      "x{2,5}?",
      "x{2,}?",
      "x{3}?",
      "x{0}",
      "x{1000}",
      "x{0,1000}",
      "x{1000,}",
      "(?:x{10}){100}",
      "x{1234567890}",
      "x{01}",
      "x{,2}",
      "{",
      "x{",
      "}",
      // Grouping and flags.
      "(re)",
      "(?P<name>re)",
      "(?P<n1>a)(?P<n1>b)",
      "(?:re)",
      "()",
      "(|)",
      "(?i)re",
      "(?i:re)",
      "(?U)x*",
      "(?-s:.)",
      "(?ims-U)x",
      "(?)",
      "a*(?i)*",
      "(a)(?i)+",
      // Empty strings.
      "^",
      "$",
      "\\A",
      "\\b",
      "\\B",
      "\\z",
      "(?m)^a$",
      "^*",
      "\\b+",
      "$?",
      // Escapes.
      "\\a\\f\\t\\n\\r\\v",
      "\\*",
      "\\_",
      "\\ ",
      "\\0",
      "\\12",
      "\\123",
      "\\777",
      "\\x7F",
      "\\x{10FFFF}",
      "\\C",
      "\\C*",
      "\\Q.*\\E",
      "\\Qa\\E*",
      "\\Q*",
      "\\Qa\\\\E",
      "\\Q\\E",
      // Literal bytes of every length, and the quadratic patterns of the search benchmark.
      "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80",
      "(?P<n>,.*#)|,",
      "\\Q,\\E.*#|,",
      "\\054.*#|,",
      "\\p{N}+.*#|,",
  };
  auto expect_taken = [](const std::string& pattern, bool case_sensitive) {
    SCOPED_TRACE(pattern.substr(0, 60));
    Regex::Options options;
    options.case_sensitive = case_sensitive;
    ASSERT_TRUE(Regex(pattern, options).ok());
    EXPECT_TRUE(LinearRegex(pattern, case_sensitive).ok());
  };
  for (bool case_sensitive : {true, false}) {
    for (const std::string& pattern : patterns) expect_taken(pattern, case_sensitive);
  }
  // Deep nesting, which RE2 takes without limit, a large class many times over, and many large
  // alternatives.
  std::string deep, large = "[a-z]{1000}";
  for (int i = 0; i < 20000; ++i) deep += "(?:a";
  for (int i = 0; i < 20000; ++i) deep += "|b)*";
  for (int i = 0; i < 70; ++i) large += "|[a-z]{1000}";
  for (const std::string& pattern : {deep, std::string(20000, '(') + "x" + std::string(20000, ')'),
                                     large, std::string(",.*#\\p{Greek}{1000}|,")}) {
    expect_taken(pattern, true);
  }
  ExpectSameMatches(deep, "aabba ab", true, false);
}

// RE2 counts its budget after it has factored an alternation, so alternatives that begin with
// the same large item cost no more here than the item once.
TEST(LinearRegexTest, AlternativesThatBeginAlikeAreFactored) {
  std::string alternatives, last_letters;
  for (char c = 'a'; c < 'a' + 20; ++c) {
    alternatives += std::string(alternatives.empty() ? "" : "|") + "\\p{Greek}{1000}" + c;
    last_letters += c;
  }
  const auto program = RegexProgram::Compile(alternatives, true);
  const auto once = RegexProgram::Compile("\\p{Greek}{1000}[" + last_letters + "]", true);
  ASSERT_TRUE(program && once);
  EXPECT_EQ(program->insts().size(), once->insts().size());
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
