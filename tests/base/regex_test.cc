/*
 * Tests a regex wrapper whose FindNext searches a byte buffer from a given offset and reports the
 * match's start and length. Construction takes options for case sensitivity and a memory budget. A
 * pattern RE2 cannot compile leaves ok() false with an error message instead of throwing. The
 * table test runs FindNext case by case, and the later tests check overlapping hits, a tight
 * memory budget and one const Regex shared across threads.
 */
#include "base/regex.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

namespace base {
namespace {

// Marks a case that expects no match; as the largest size_t it can never equal a real offset.
constexpr size_t kNone = static_cast<size_t>(-1);

struct FindCase {
  const char* name;
  std::string pattern;
  std::string text;
  size_t start;
  bool case_sensitive;
  size_t match_start;  // kNone: no match
  size_t match_length;
};

TEST(RegexTest, FindNextTable) {
  const FindCase cases[] = {
      {"ignores case by default", "abc", "xxABCxx", 0, false, 2, 3},
      {"case-sensitive when asked", "abc", "xxABCxx", 0, true, kNone, 0},
      {"folds non-ASCII letters", "émile", "Dear ÉMILE,", 0, false, 5, 6},
      {"starts at the offset", "a", "aXa", 1, false, 2, 1},
      {"offset on the match", "a", "aXa", 2, false, 2, 1},
      {"offset at the end", "a", "aXa", 3, false, kNone, 0},
      {"empty match at the end", "x*", "ab", 2, false, 2, 0},
      {"offset past the end", "", "ab", 3, false, kNone, 0},
      {"word boundary sees the bytes before the offset", "\\bcat", "concat cat", 3, false, 7, 3},
      {"^ is the start of the text only", "^a", "aa", 1, false, kNone, 0},
      {"leftmost-first alternation", "ab|abcd", "xabcd", 0, false, 1, 2},
      {"NUL bytes are text", "b", std::string("a\0b", 3), 0, false, 2, 1},
      {"invalid UTF-8 before the match", "needle", "\xff\xfe\xc3needle", 0, false, 3, 6},
      {"invalid UTF-8 between matches", "n.", "n\xff n\xc3\xa9 no", 1, false, 3, 3},
      {"dot does not match an invalid byte", "a.c", "a\xff" "c abc", 0, false, 4, 3},
      {"digits class", "[0-9]+", "{\"id\":12345}", 0, false, 6, 5},
      {"escaped quote in JSON text", "\\\\\"", "{\"a\":\"x\\\"y\"}", 0, false, 7, 2},
  };
  for (const FindCase& c : cases) {
    SCOPED_TRACE(c.name);
    Regex::Options options;
    options.case_sensitive = c.case_sensitive;
    Regex regex(c.pattern, options);
    ASSERT_TRUE(regex.ok()) << regex.error();
    EXPECT_TRUE(regex.error().empty());
    // Preset to 77 so the no-match branch can check that FindNext left its outputs alone.
    size_t start = 77, length = 77;
    bool found = regex.FindNext(c.text.data(), c.text.size(), c.start, &start, &length);
    // The expected found flag comes from the table, so an unexpected miss or hit stops this case
    // before its offsets are compared.
    ASSERT_EQ(found, c.match_start != kNone);
    if (found) {
      EXPECT_EQ(start, c.match_start);
      EXPECT_EQ(length, c.match_length);
    } else {
      EXPECT_EQ(start, 77u);  // outputs untouched without a match
    }
  }
}

TEST(RegexTest, SteppingOneByteAfterEachHitFindsOverlappingHits) {
  Regex regex("ana");
  const std::string text = "bananas and ANANAS";
  std::vector<size_t> hits;
  size_t from = 0, start, length;
  while (regex.FindNext(text.data(), text.size(), from, &start, &length)) {
    hits.push_back(start);
    // Resuming at start + 1 rather than start + length lets hits share bytes: "ana" at 1 and at 3
    // overlap in "bananas", and the default case folding adds 12 and 14 in "ANANAS".
    from = start + 1;
  }
  EXPECT_EQ(hits, (std::vector<size_t>{1, 3, 12, 14}));
}

TEST(RegexTest, PatternsRE2CannotRunAreReportedNotThrown) {
  // Covers an unbalanced group, a reversed range, a backreference, a lookahead, an oversized
  // repetition and a bare star; each must keep its pattern text and make FindNext return false.
  for (const char* pattern : {"(a", "a)", "[z-a]", "(a)\\1", "(?=a)b", "a{2000}{2000}", "*"}) {
    SCOPED_TRACE(pattern);
    Regex regex(pattern);
    EXPECT_FALSE(regex.ok());
    EXPECT_FALSE(regex.error().empty());
    EXPECT_EQ(regex.pattern(), pattern);
    size_t start = 0, length = 0;
    EXPECT_FALSE(regex.FindNext("aaaa", 4, 0, &start, &length));
  }
}

TEST(RegexTest, ASmallMemoryBudgetStillFindsTheSameMatches) {
  // This pattern's DFA has thousands of states on random text, more than the small budget holds.
  std::mt19937 random(7);
  std::string text;
  for (int i = 0; i < 200000; ++i) text += "ab"[random() % 2];
  // Forces a match that ends the text: the 'a' at size minus 15, the last 14 letters and the
  // appended newline make 16 bytes, so start plus length must equal the final size.
  text[text.size() - 15] = 'a';
  text += "\n";
  const std::string pattern = "a[ab]{14}\n";
  Regex generous(pattern);
  Regex::Options tight;
  // Budget of 300 KiB, too small for all the DFA states the comment above describes, yet the match
  // must stay the same.
  tight.max_mem = 300 * 1024;
  Regex starved(pattern, tight);
  ASSERT_TRUE(generous.ok()) << generous.error();
  ASSERT_TRUE(starved.ok()) << starved.error();
  size_t start_a, length_a, start_b, length_b;
  ASSERT_TRUE(generous.FindNext(text.data(), text.size(), 0, &start_a, &length_a));
  ASSERT_TRUE(starved.FindNext(text.data(), text.size(), 0, &start_b, &length_b));
  EXPECT_EQ(start_a, start_b);
  EXPECT_EQ(length_a, length_b);
  EXPECT_EQ(start_a + length_a, text.size());
}

TEST(RegexTest, OneRegexServesSeveralThreads) {
  std::string text;
  // Ids run from 0 to 19999, so exactly 2000 of them end in 7 and match the pattern.
  for (int i = 0; i < 20000; ++i) text += "{\"id\":" + std::to_string(i) + ",\"name\":\"N\xc3\xa4me\"}";
  const Regex regex("\"id\":[0-9]*7,");
  auto count = [&] {
    size_t hits = 0, from = 0, start, length;
    while (regex.FindNext(text.data(), text.size(), from, &start, &length)) {
      ++hits;
      from = start + 1;
    }
    return hits;
  };
  std::vector<size_t> results(4);
  std::vector<std::thread> threads;
  // Each thread writes only its own slot of results, and t is captured by value, so the threads
  // share only the read-only text and regex.
  for (size_t t = 0; t < results.size(); ++t) threads.emplace_back([&, t] { results[t] = count(); });
  for (std::thread& thread : threads) thread.join();
  for (size_t hits : results) EXPECT_EQ(hits, 2000u);
}

}  // namespace
}  // namespace base
