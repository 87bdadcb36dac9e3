// The search thread: hit tables through the real thread, the order and pacing of its reports,
// termination, the cap, failures, the JSON path mode, and FindMatch agreeing with the thread.
#include "core/string_finder.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "base/main_loop.h"
#include "core/format_test_util.h"
#include "core/json_finder.h"
#include "main_loop_test_util.h"

namespace core {
namespace {

using test_util::RunLoopUntil;

using Hits = std::vector<uint64_t>;

struct Batch {
  Hits hits;
  double progress = 0;
  bool error = false;
  bool capped = false;
  int64_t ms = 0;  // the clock when the batch arrived
};

// Everything one search reported, in order.
struct SearchLog {
  std::vector<Batch> batches;
  bool terminated = false;
  bool batch_after_end = false;
  Hits AllHits() const {
    Hits all;
    for (const Batch& b : batches) all.insert(all.end(), b.hits.begin(), b.hits.end());
    return all;
  }
  const Batch& Final() const { return batches.back(); }
};

struct SearchRequest {
  StringFinderClass create = &TVStringFinder::Create;
  std::string pattern;
  TVStringFinderOptions options = 0;
  int64_t start_pos = 1;
  int32_t interval = 100;
  // Runs inside each batch handler, after the batch was recorded.
  std::function<void(TVStringFinder&, SearchLog&)> on_batch;
};

class StringFinderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base::MarkMainThread();
    base::SetShuttingDown(false);
  }
  void TearDown() override {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
  }

  static SearchLog Search(base::DocumentBufferPtr text, const SearchRequest& request) {
    SearchLog log;
    auto sink = base::ThreadSink::Create();
    auto finder = request.create(
        sink, std::move(text), request.pattern,
        [&](TVStringFinder& f) {
          if (log.terminated) log.batch_after_end = true;
          log.batches.push_back({f.Results(), f.Progress(), f.Error(), f.Capped(), base::NowMs()});
          if (request.on_batch) request.on_batch(f, log);
        },
        [&](TVStringFinder&) { log.terminated = true; }, request.start_pos, request.options,
        request.interval);
    EXPECT_NE(finder, nullptr);
    finder.reset();
    EXPECT_TRUE(RunLoopUntil([&] { return log.terminated; }));
    sink->Detach();
    return log;
  }

  static SearchLog Search(const std::string& text, const SearchRequest& request) {
    return Search(base::DocumentBuffer::FromString(text), request);
  }
};

struct HitCase {
  const char* text;
  const char* pattern;
  TVStringFinderOptions options;
  Hits hits;
};

constexpr TVStringFinderOptions kCase = vsfoCaseSensitive;
constexpr TVStringFinderOptions kRegex = vsfoRegex;

TEST_F(StringFinderTest, HitTable) {
  const HitCase cases[] = {
      {"aaaa", "aa", 0, {0, 1, 2}},
      {"aaaa", "aa", kCase, {0, 1, 2}},
      {"ab AB aB Ab", "Ab", 0, {0, 3, 6, 9}},
      {"ab AB aB Ab", "Ab", kCase, {9}},
      {"{1} [1]", "[1]", 0, {4}},
      {"\xc3\xa4 \xc3\x84", "\xc3\xa4", 0, {0}},  // bytes above 127 compare exactly
      {"abc", "", 0, {}},
      {"", "a", 0, {}},
      {"aaaa", "aa", kRegex, {0, 2}},  // the next match is sought from the previous one's end
      {"x 12345 y 6", "\\d+", kRegex, {2, 10}},  // one hit per number, not one per digit
      {"AB ab", "ab", kRegex, {0, 3}},
      {"AB ab", "ab", kRegex | kCase, {3}},
      {"\xc3\x84 \xc3\xa4", "\xc3\xa4", kRegex, {0, 3}},  // the engine folds beyond ASCII
      {"abc", "x*", kRegex, {0, 1, 2}},  // an empty match at every byte, none past the end
      {"", "x*", kRegex, {}},
      {"aaa", "^a", kRegex, {0}},
      {"aaa", "a$", kRegex, {2}},
      {"ab ab", "\\bab", kRegex, {0, 3}},
      {"\xff\xfe" "abc\xff" "abc\xc3", "abc", kRegex, {2, 6}},  // invalid UTF-8 stops nothing
      {"a\xff" "b", "[^x]", kRegex, {0, 2}},
      {"xaby", "a|ab", kRegex, {1}},
      // Folding beyond ASCII: the Kelvin sign is a k, the long s an s, also behind a literal
      // prefix that the thread searches for first.
      {"xABC\xe2\x84\xaa abck", "abck", kRegex, {1, 8}},
      {"u\xc5\xbf" "er user", "user", kRegex, {0, 6}},
      {"XSKY x\xc5\xbf\xe2\x84\xaay xsky", "xsky", kRegex, {0, 5, 13}},
      {"SKs \xc5\xbf\xe2\x84\xaa\xc5\xbf sks", "sks", kRegex, {0, 4, 12}},
      {"abcabcabd", "abc(abd)?", kRegex | kCase, {0, 3}},
      {"abcabcabd", "abcabd", kRegex, {3}},
  };
  for (const HitCase& c : cases) {
    SearchRequest request;
    request.pattern = c.pattern;
    request.options = c.options;
    SearchLog log = Search(std::string(c.text), request);
    EXPECT_EQ(log.AllHits(), c.hits) << "'" << c.pattern << "' in '" << c.text << "' options "
                                     << c.options;
    EXPECT_FALSE(log.Final().error) << c.pattern;
  }
}

TEST_F(StringFinderTest, PlainSearchStartsAtStartPos) {
  SearchRequest request;
  request.pattern = "a";
  request.start_pos = 3;
  EXPECT_EQ(Search("aaaa", request).AllHits(), (Hits{2, 3}));
  request.start_pos = 5;
  EXPECT_EQ(Search("aaaa", request).AllHits(), Hits{});
}

// The report order: an empty batch at progress 0, the first plain hit at once and alone, a final
// batch at progress 1, then the termination event and nothing after it.
TEST_F(StringFinderTest, ReportOrder) {
  base::ScopedFakeClock clock;  // frozen: no batch is ever due by the interval
  std::string text(100000, '.');
  for (size_t i = 10; i < text.size(); i += 1000) text[i] = 'x';
  SearchRequest request;
  request.pattern = "x";
  SearchLog log = Search(text, request);
  ASSERT_EQ(log.batches.size(), 3u);
  EXPECT_TRUE(log.batches[0].hits.empty());
  EXPECT_EQ(log.batches[0].progress, 0.0);
  EXPECT_EQ(log.batches[1].hits, Hits{10});
  EXPECT_EQ(log.batches[1].progress, 10.0 / text.size());
  EXPECT_EQ(log.batches[2].hits.size(), 99u);
  EXPECT_EQ(log.batches[2].progress, 1.0);
  EXPECT_FALSE(log.batch_after_end);
}

// With the clock moving, batches after the first hit are at least one interval apart, and together
// they hold every hit once, in order.
TEST_F(StringFinderTest, BatchesArePacedByTheInterval) {
  base::ScopedFakeClock clock(1000);
  std::atomic<bool> ticking{true};
  std::thread ticker([&] {
    while (ticking) {
      clock.AdvanceMs(5);
      std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
  });
  // Joined on every way out, a failed assertion included.
  struct Joiner {
    std::atomic<bool>& flag;
    std::thread& thread;
    ~Joiner() {
      flag = false;
      thread.join();
    }
  } joiner{ticking, ticker};
  std::string text(24 << 20, '.');
  Hits expected;
  for (size_t i = 5; i < text.size(); i += 97) {
    text[i] = 'x';
    expected.push_back(i);
  }
  for (TVStringFinderOptions options : {TVStringFinderOptions{0}, kRegex}) {
    SearchRequest request;
    request.pattern = "x";
    request.options = options;
    request.interval = 100;
    SearchLog log = Search(text, request);
    EXPECT_EQ(log.AllHits(), expected);
    // The start, the first hit and the final report at least; how many batches come between
    // depends on how often the ticker ran on a loaded machine, so only their pacing is checked.
    ASSERT_GE(log.batches.size(), 3u);
    // Every batch after the second (the first hit, sent at once, for a plain search) but the
    // last waited for the interval since the one before.
    if (options != kRegex) {
      EXPECT_EQ(log.batches[1].hits, Hits{5});
    }
    for (size_t i = 2; i + 1 < log.batches.size(); ++i) {
      EXPECT_GT(log.batches[i].ms - log.batches[i - 1].ms, 100) << "batch " << i;
    }
    for (size_t i = 1; i < log.batches.size(); ++i) {
      EXPECT_GE(log.batches[i].progress, log.batches[i - 1].progress);
    }
    EXPECT_EQ(log.Final().progress, 1.0);
  }
}

// Terminated from its own batch handler in the middle of a large text: no hit is added after the
// request, and the final report and the termination event still come.
TEST_F(StringFinderTest, TerminateInTheMiddle) {
  std::string text(32 << 20, 'a');
  for (TVStringFinderOptions options : {TVStringFinderOptions{0}, kRegex}) {
    SearchRequest request;
    request.pattern = "a";
    request.options = options;
    request.interval = 0;  // a batch whenever the clock moved
    request.on_batch = [&](TVStringFinder& f, SearchLog& log) {
      if (log.batches.size() == 3) f.Terminate();
    };
    SearchLog log = Search(text, request);
    ASSERT_EQ(log.batches.size(), 4u);
    EXPECT_TRUE(log.Final().hits.empty());
    EXPECT_EQ(log.Final().progress, 1.0);
    EXPECT_FALSE(log.Final().error);
    Hits all = log.AllHits();
    EXPECT_FALSE(all.empty());
    EXPECT_LT(all.size(), text.size());
    for (size_t i = 0; i < all.size(); ++i) EXPECT_EQ(all[i], i);
  }
}

// Terminated from the main thread while the thread searches a long text without hits.
TEST_F(StringFinderTest, TerminateFromOutsideWhileSearching) {
  auto buffer = base::DocumentBuffer::FromString(std::string(64 << 20, 'b') + "a");
  for (TVStringFinderOptions options : {TVStringFinderOptions{0}, kRegex, kRegex | kCase}) {
    SearchLog log;
    auto sink = base::ThreadSink::Create();
    auto finder = TVStringFinder::Create(
        sink, buffer, options & kRegex ? "a+" : "a",
        [&](TVStringFinder& f) { log.batches.push_back({f.Results(), f.Progress(), f.Error()}); },
        [&](TVStringFinder&) { log.terminated = true; }, 1, options, 100);
    ASSERT_NE(finder, nullptr);
    ASSERT_TRUE(RunLoopUntil([&] { return !log.batches.empty(); }));
    finder->Terminate();
    finder.reset();
    ASSERT_TRUE(RunLoopUntil([&] { return log.terminated; }));
    EXPECT_EQ(log.Final().progress, 1.0);
    sink->Detach();
  }
}

// A detached sink drops every later callback, and the finder frees itself.
TEST_F(StringFinderTest, DetachedSinkDropsCallbacksAndFreesTheFinder) {
  auto sink = base::ThreadSink::Create();
  int batches = 0;
  bool terminated = false;
  auto finder = TVStringFinder::Create(
      sink, base::DocumentBuffer::FromString(std::string(8 << 20, 'a')), "a",
      [&](TVStringFinder&) { ++batches; }, [&](TVStringFinder&) { terminated = true; }, 1, 0, 0);
  ASSERT_NE(finder, nullptr);
  std::weak_ptr<TVStringFinder> weak = finder;
  finder.reset();
  ASSERT_TRUE(RunLoopUntil([&] { return batches >= 1; }));
  sink->Detach();
  int seen = batches;
  ASSERT_TRUE(RunLoopUntil([&] { return weak.expired(); }));
  EXPECT_EQ(batches, seen);
  EXPECT_FALSE(terminated);
}

// The cap ends the search as if the text had ended and says so.
class CappedFinder : public testing::TestFinder<CappedFinder, 1000> {
 public:
  using TestFinder::TestFinder;
};

TEST_F(StringFinderTest, CapEndsTheSearch) {
  for (const char* pattern : {"a", "x*"}) {
    SearchRequest request;
    request.create = &CappedFinder::Create;
    request.pattern = pattern;
    request.options = pattern[1] ? kRegex : 0;
    SearchLog log = Search(std::string(5000, 'a'), request);
    EXPECT_EQ(log.AllHits().size(), 1000u) << pattern;
    EXPECT_TRUE(log.Final().capped);
    EXPECT_FALSE(log.Final().error);
    EXPECT_EQ(log.Final().progress, 1.0);
  }
  SearchRequest request;
  request.create = &CappedFinder::Create;
  request.pattern = "a";
  SearchLog log = Search(std::string(999, 'a'), request);
  EXPECT_FALSE(log.Final().capped);
}

// Any exception in the search, bad_alloc included, becomes Error() in a final report.
class ThrowingFinder : public testing::TestFinder<ThrowingFinder> {
 public:
  using TestFinder::TestFinder;

 protected:
  void DoFind() override {
    AddHit(0, true);
    throw std::bad_alloc();
  }
};

TEST_F(StringFinderTest, ExceptionBecomesErrorInTheFinalReport) {
  SearchRequest request;
  request.create = &ThrowingFinder::Create;
  request.pattern = "a";
  SearchLog log = Search("abc", request);
  EXPECT_TRUE(log.terminated);
  EXPECT_TRUE(log.Final().error);
  EXPECT_EQ(log.Final().progress, 1.0);
  EXPECT_EQ(log.AllHits(), Hits{0});
}

TEST_F(StringFinderTest, InvalidRegexIsAnError) {
  for (const char* pattern : {"(", "a{2,1}", "(?<=a)b", "\\1"}) {
    SearchRequest request;
    request.pattern = pattern;
    request.options = kRegex;
    SearchLog log = Search("aab", request);
    EXPECT_TRUE(log.Final().error) << pattern;
    EXPECT_TRUE(log.AllHits().empty());
    EXPECT_EQ(log.Final().progress, 1.0);
  }
}

// The JSON finder: a path selects values; without vsfoPath it searches like the base.
TEST_F(StringFinderTest, JsonFinderPathMode) {
  const std::string doc = R"({"a":[10,20,30],"b":"a"})";
  SearchRequest request;
  request.create = &TVJSONFinder::Create;
  request.pattern = "$.a[*]";
  request.options = vsfoPath | vsfoRegex;  // the path takes precedence
  SearchLog log = Search(doc, request);
  EXPECT_EQ(log.AllHits(), (Hits{6, 9, 12}));
  EXPECT_FALSE(log.Final().error);
  EXPECT_EQ(log.batches[1].hits, Hits{6});  // the first hit at once

  request.pattern = "$[1";
  log = Search(doc, request);
  EXPECT_TRUE(log.Final().error);
  EXPECT_TRUE(log.AllHits().empty());

  request.pattern = "a";
  request.options = kCase;
  EXPECT_EQ(Search(doc, request).AllHits(), (Hits{2, 21}));

  request.create = &TVStringFinder::Create;  // the base class has no path mode
  request.pattern = "$.a";
  request.options = vsfoPath;
  EXPECT_EQ(Search(doc, request).AllHits(), Hits{});
}

// ---------------------------------------------------------------------------------------------
// FindMatch

Hits FindMatchHits(std::string_view text, std::string_view pattern, TVStringFinderOptions options,
                   FindRegexCache& cache) {
  Hits hits;
  int64_t start = 1;
  for (;;) {
    int64_t len = -1;
    int step = -1;
    int64_t pos = FindMatch(text, pattern, len, step, cache, start, options);
    if (pos == 0) {
      EXPECT_EQ(step, 0);
      break;
    }
    EXPECT_EQ(step, (options & kRegex) ? std::max<int64_t>(len, 1) : 1);
    hits.push_back(static_cast<uint64_t>(pos - 1));
    start = pos + step;
  }
  return hits;
}

TEST(FindMatchTest, MatchTable) {
  struct Case {
    const char* text;
    const char* pattern;
    TVStringFinderOptions options;
    int64_t start, pos, len;
  };
  const Case cases[] = {
      {"xxAbyy", "ab", 0, 1, 3, 2},
      {"xxAbyy", "ab", kCase, 1, 0, 2},
      {"xxAbyy", "Ab", kCase, 3, 3, 2},
      {"xxAbyy", "Ab", kCase, 4, 0, 2},
      {"xxAbyy", "b+y*", kRegex, 1, 4, 3},
      {"xxAbyy", "z*", kRegex, 2, 2, 0},   // an empty match
      {"xxAbyy", "z*", kRegex, 7, 0, 2},   // none past the text
      {"xxAbyy", "(", kRegex, 1, 0, 1},    // does not compile
  };
  for (const Case& c : cases) {
    FindRegexCache cache;
    int64_t len = -1;
    int step = -1;
    EXPECT_EQ(FindMatch(c.text, c.pattern, len, step, cache, c.start, c.options), c.pos)
        << c.pattern << " from " << c.start;
    EXPECT_EQ(len, c.len) << c.pattern;
    EXPECT_EQ(step, !c.pos ? 0 : (c.options & kRegex) ? std::max<int64_t>(c.len, 1) : 1);
  }
}

TEST(FindMatchTest, CacheHoldsTheCompiledPatternOnlyWhenItCompiles) {
  FindRegexCache cache;
  int64_t len;
  int step;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(FindMatch("a(b", "(", len, step, cache, 1, kRegex), 0);
    EXPECT_EQ(cache, nullptr);
  }
  EXPECT_EQ(FindMatch("a(b", "\\(", len, step, cache, 1, kRegex), 2);
  ASSERT_NE(cache, nullptr);
  const base::Regex* compiled = cache.get();
  EXPECT_EQ(FindMatch("a(b(", "\\(", len, step, cache, 3, kRegex), 4);
  EXPECT_EQ(cache.get(), compiled);  // compiled once for all calls
  EXPECT_EQ(FindMatch("a(b(", "b", len, step, cache, 1, kRegex), 3);  // a stale cache is renewed
}

// Iterating FindMatch over a text gives exactly the thread's hits, for random texts and
// patterns, in texts long enough to cross the thread's windows.
TEST_F(StringFinderTest, FindMatchAgreesWithTheThread) {
  std::mt19937 rng(7);
  const std::string alphabet = "abAB \xc3\xa4\xc3\x84\xff\n";
  std::string text((5 << 20) / 2, ' ');
  for (char& c : text) c = alphabet[rng() % alphabet.size()];
  text.back() = 'b';
  struct Case {
    const char* pattern;
    TVStringFinderOptions options;
  };
  const Case cases[] = {
      {"ab", 0},           {"aB", kCase},        {"a b", 0},           {"\xc3\xa4", 0},
      {"abab", 0},         {"ab+a", kRegex},     {"\\bab", kRegex},    {"b$", kRegex},
      {"a[^\\n]{0,6}b\\b", kRegex | kCase},      {"\xc3\xa4+", kRegex}, {"(?m)^a", kRegex},
      // A literal prefix of three bytes or more: candidates found by the substring search.
      {"aba[b ]", kRegex}, {"aBa[b ]+\\b", kRegex | kCase}, {"a\xc3\xa4" "a", kRegex | kCase},
  };
  auto buffer = base::DocumentBuffer::FromString(text);
  for (const Case& c : cases) {
    SearchRequest request;
    request.pattern = c.pattern;
    request.options = c.options;
    Hits thread = Search(buffer, request).AllHits();
    FindRegexCache cache;
    EXPECT_EQ(FindMatchHits(text, c.pattern, c.options, cache), thread) << c.pattern;
    EXPECT_FALSE(thread.empty()) << c.pattern;
  }
  // A literal too common to help: the engine takes over once the candidates per window run out.
  std::string dense(3 << 20, 'a');
  for (char& c : dense) c = "ab"[rng() % 2];
  auto dense_buffer = base::DocumentBuffer::FromString(dense);
  for (const char* pattern : {"aab[ab]b", "aabbbbbbbbbbbbbbbbbbbbbb"}) {
    SearchRequest request;
    request.pattern = pattern;
    request.options = kRegex;
    Hits thread = Search(dense_buffer, request).AllHits();
    FindRegexCache cache;
    EXPECT_EQ(FindMatchHits(dense, pattern, kRegex, cache), thread) << pattern;
  }
}

// A regular-expression search goes on from the end of each match. The hits a user expects stay:
// for patterns whose matches cannot begin inside one another (words, keys, numbers after a key,
// capitalised words, whole URLs) the hits are exactly those of a search that goes on one byte
// after each match's start; for any pattern, every such start is either a hit or lies inside a
// match that is highlighted and counted.
Hits OneByteOnStarts(const std::string& text, const std::string& pattern,
                     TVStringFinderOptions options) {
  base::Regex::Options regex_options;
  regex_options.case_sensitive = (options & kCase) != 0;
  const base::Regex regex(pattern, regex_options);
  Hits hits;
  size_t start = 0, length = 0;
  for (size_t from = 0; from < text.size() &&
                        regex.FindNext(text.data(), text.size(), from, &start, &length) &&
                        start < text.size();
       from = start + 1) {
    hits.push_back(start);
  }
  return hits;
}

std::string SearchCorpus() {
  std::mt19937 rng(11);
  const char* words[] = {"Alpha", "beta", "user", "Name", "id", "abc", "x9", "https"};
  std::string text;
  for (int i = 0; i < 3000; ++i) {
    text += "{\"id\":" + std::to_string(rng() % 100000) + ",\"name\":\"" + words[rng() % 8] +
            " " + words[rng() % 8] + "\",\"url\":\"https://example.org/" +
            std::to_string(rng() % 1000) + "\",\"k\":\"abc\",\"z\":{\"q\":\"abc\"}}\n";
  }
  return text;
}

TEST_F(StringFinderTest, TypicalPatternsKeepTheirHits) {
  const std::string text = SearchCorpus();
  auto buffer = base::DocumentBuffer::FromString(text);
  struct Case {
    const char* pattern;
    TVStringFinderOptions options;
  };
  const Case cases[] = {
      {"abc", kRegex},          {"\"name\"", kRegex},     {"\"id\":\\d+", kRegex},
      {"\\bbeta\\b", kRegex},   {"[A-Z][a-z]+", kRegex | kCase}, {"https?://[^\"]+", kRegex},
      {"user|name", kRegex},    {"x9", kRegex},             {"\\{\"id\"", kRegex},
      {"(?m)^\\{", kRegex},     {"\"q\":\"[a-z]{3}\"", kRegex},
  };
  for (const Case& c : cases) {
    SearchRequest request;
    request.pattern = c.pattern;
    request.options = c.options;
    const Hits hits = Search(buffer, request).AllHits();
    EXPECT_EQ(hits, OneByteOnStarts(text, c.pattern, c.options)) << c.pattern;
    EXPECT_FALSE(hits.empty()) << c.pattern;
  }
}

TEST_F(StringFinderTest, EveryStartOfAMatchIsAHitOrInsideOne) {
  const std::string text = SearchCorpus().substr(0, 64 << 10);
  for (const char* pattern :
       {"\\d+", ".+", "[a-z]+", "\\w+@?", "a*", "\"[^\"]*\"", "(ab|abc)c?", "b?c", ".{0,40}9"}) {
    FindRegexCache cache;
    Hits starts;
    std::vector<std::pair<uint64_t, uint64_t>> spans;
    for (int64_t start = 1;;) {
      int64_t len = 0;
      int step = 0;
      const int64_t pos = FindMatch(text, pattern, len, step, cache, start, kRegex);
      if (pos == 0) break;
      starts.push_back(static_cast<uint64_t>(pos - 1));
      spans.emplace_back(pos - 1, pos - 1 + len);
      start = pos + step;
    }
    SearchRequest request;
    request.pattern = pattern;
    request.options = kRegex;
    EXPECT_EQ(Search(text, request).AllHits(), starts) << pattern;
    size_t span = 0;
    for (uint64_t old_hit : OneByteOnStarts(text, pattern, kRegex)) {
      while (span + 1 < spans.size() && spans[span + 1].first <= old_hit) ++span;
      const bool covered = spans[span].first == old_hit ||
                           (spans[span].first < old_hit && old_hit < spans[span].second);
      ASSERT_TRUE(covered) << pattern << " loses the start " << old_hit;
    }
  }
}

// A pattern whose preferred alternative reads far and then fails costs RE2 a scan to the window's
// end for every match; such windows go to the linear matcher, with the same hits. On a small
// array both give RE2's hits; on 1 MiB the search finishes with a hit at every comma.
TEST_F(StringFinderTest, FarReadingAlternativeFinishesWithRe2sHits) {
  auto array = [](size_t bytes) {
    std::string text = "[";
    while (text.size() + 4 <= bytes) text += "1,";
    return text + "1]";
  };
  SearchRequest request;
  request.pattern = ",.*#|,";
  request.options = kRegex;
  const std::string small = array(16 << 10) + "\n[2,#,3]";
  Hits expected;
  const base::Regex regex(request.pattern);
  size_t pos = 0, start = 0, length = 0;
  while (regex.FindNext(small.data(), small.size(), pos, &start, &length)) {
    expected.push_back(start);
    pos = start + std::max<size_t>(length, 1);
  }
  EXPECT_EQ(Search(small, request).AllHits(), expected);

  const std::string large = array(1 << 20);
  const SearchLog log = Search(large, request);
  EXPECT_FALSE(log.Final().error);
  EXPECT_EQ(log.AllHits().size(), static_cast<size_t>(std::count(large.begin(), large.end(), ',')));
}

// The window search of base::Regex: a match must end by the window's end, but anchors still see
// the text beyond it.
TEST(RegexWindowTest, AnchorsSeeBeyondTheWindow) {
  const std::string text = "abc def";
  struct Case {
    const char* pattern;
    size_t start, end;
    bool found;
  };
  const Case cases[] = {
      {"c$", 0, 3, false},    // the window's end is not the text's end
      {"c\\b", 0, 3, true},   // a word boundary after c, seen beyond the window
      {"abc", 0, 2, false},   // the match would run past the window
      {"f$", 4, 7, true},
      {"\\bdef", 4, 7, true},
      {"^d", 4, 7, false},
  };
  for (const Case& c : cases) {
    base::Regex regex(c.pattern);
    size_t start = 0, length = 0;
    EXPECT_EQ(regex.FindNextWithin(text.data(), text.size(), c.start, c.end, &start, &length),
              c.found)
        << c.pattern;
  }
  base::Regex::Options exact;
  exact.case_sensitive = true;
  base::Regex prefixed("user[0-9]+7\\b", exact);
  EXPECT_EQ(prefixed.required_prefix(), "user");
  const std::string users = "user1 user77 user7x";
  EXPECT_FALSE(prefixed.MatchesAt(users.data(), users.size(), 0, users.size()));
  EXPECT_TRUE(prefixed.MatchesAt(users.data(), users.size(), 6, 12));
  EXPECT_FALSE(prefixed.MatchesAt(users.data(), users.size(), 6, 11));  // must end by the limit
  EXPECT_FALSE(prefixed.MatchesAt(users.data(), users.size(), 13, users.size()));
  EXPECT_EQ(base::Regex("x*", exact).required_prefix(), "");
  EXPECT_EQ(base::Regex("ab|ac", exact).required_prefix(), "a");
  EXPECT_EQ(base::Regex("user").required_prefix(), "");  // folded: USER and user differ

  base::Regex regex("a");
  size_t start, length;
  EXPECT_FALSE(regex.FindNextWithin(text.data(), text.size(), 3, 2, &start, &length));
  EXPECT_FALSE(regex.FindNextWithin(text.data(), text.size(), 0, 8, &start, &length));
}

}  // namespace
}  // namespace core
