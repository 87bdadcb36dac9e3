// The search thread's body: batching and reports, the plain search, the regular-expression search
// and FindMatch.
//
// Contents:
//   construction and start       Create, Launch
//   thread body and reports      Execute, Report, AddHit, ReportIfDue, OnTerminate
//   searches                     DoFind, FindPlain, FindRegex
//   painting                     FindMatch
#include "core/string_finder.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "base/linear_regex.h"
#include "core/substring_search.h"

namespace core {
namespace {

// A regular-expression match may run this far past the end of the window it starts in. Each
// window's search reads this much of the next window again, so it is kept well below the window.
constexpr size_t kRegexOverlap = size_t{256} << 10;

// How many hits may pass between two looks at the clock: reading it costs about as much as
// finding a dense hit, and a report is due at most once per interval anyway.
constexpr uint32_t kHitsPerClockCheck = 64;

// Where the search goes on after a regular-expression match: at its end, so that no byte is
// scanned as part of two matches and the search stays linear in the text whatever the pattern's
// match lengths; one byte on after an empty match, so it cannot repeat.
size_t NextRegexSearch(size_t match_start, size_t match_length) {
  return match_start + std::max<size_t>(match_length, 1);
}

base::Regex::Options RegexOptions(TVStringFinderOptions options) {
  base::Regex::Options regex_options;
  regex_options.case_sensitive = (options & vsfoCaseSensitive) != 0;
  return regex_options;
}

// Finds the candidate starts of a regular expression whose matches all begin with a known
// literal, with the SIMD substring search, so that the engine only confirms candidates instead of
// scanning every byte (several times faster when the literal is rare). A confirmation can scan
// far when the pattern allows long matches, and a common literal gives many candidates, so each
// window has a budget of candidates and of time; past it the engine search takes over for the rest
// of the window, and after a few such windows in a row for the rest of the text (one slow window
// may only mean the thread was not scheduled). Either way the hits are the same.
class RegexPrefilter {
 public:
  // Shorter literals are not worth it: the engine's own first-byte scan is as good.
  static constexpr size_t kMinLiteral = 3;
  static constexpr uint32_t kMaxCandidatesPerWindow = 16384;
  static constexpr auto kMaxTimePerWindow = std::chrono::milliseconds(4);
  static constexpr int kMaxSlowWindows = 4;
  // Candidates between two looks at the clock.
  static constexpr uint32_t kClockEvery = 16;
  // A folded literal is searched once per spelling of its k and s letters (see below).
  static constexpr int kMaxFoldedKS = 2;

  RegexPrefilter(const base::Regex& regex, const std::string& pattern,
                 TVStringFinderOptions options) {
    if (options & vsfoCaseSensitive) {
      const std::string& literal = regex.required_prefix();
      if (literal.size() >= kMinLiteral) searchers_.emplace_back(literal, true);
    } else {
      AddFoldedSpellings(pattern, options);
    }
    next_.assign(searchers_.size(), kStale);
  }

  // Whether the next window is to be filtered.
  bool active() const { return !searchers_.empty() && slow_windows_ < kMaxSlowWindows; }

  void StartWindow() {
    candidates_ = 0;
    over_budget_ = false;
    window_start_ = std::chrono::steady_clock::now();
    std::fill(next_.begin(), next_.end(), kStale);
  }

  // The next candidate start in [from, window_end) of text[0, size), or npos: at the end of the
  // window, or when its budget ran out (over_budget() then holds and the caller goes on with the
  // engine search from `from`). `from` never decreases within a window.
  size_t Next(const char* text, size_t size, size_t window_end, size_t from) {
    ++candidates_;
    if (candidates_ > kMaxCandidatesPerWindow ||
        (candidates_ % kClockEvery == 0 &&
         std::chrono::steady_clock::now() - window_start_ > kMaxTimePerWindow)) {
      over_budget_ = true;
      ++slow_windows_;
      return SubstringSearcher::npos;
    }
    size_t best = SubstringSearcher::npos;
    for (size_t i = 0; i < searchers_.size(); ++i) {
      if (next_[i] == kStale || next_[i] < from) {
        size_t limit = std::min(size, window_end + searchers_[i].length() - 1);
        next_[i] = searchers_[i].Find(text, limit, from);
      }
      best = std::min(best, next_[i]);
    }
    if (best == SubstringSearcher::npos) slow_windows_ = 0;
    return best;
  }
  bool over_budget() const { return over_budget_; }

 private:
  static constexpr size_t kStale = SubstringSearcher::npos - 1;

  // The folded pattern has no common prefix (USER and user differ), but its matches begin with a
  // case variant of the case-sensitive pattern's prefix: with ASCII letters folded, as the
  // folding substring search compares them, except that k may also be the Kelvin sign and s the
  // long s. So the prefix, cut at its first byte above 127 (other scripts fold differently) and
  // before its third k or s, is searched once for each spelling of its k and s letters.
  void AddFoldedSpellings(const std::string& pattern, TVStringFinderOptions options) {
    const base::Regex exact(pattern, RegexOptions(options | vsfoCaseSensitive));
    std::string literal = exact.required_prefix();
    std::vector<size_t> ks;
    size_t keep = 0;
    for (; keep < literal.size(); ++keep) {
      unsigned char c = static_cast<unsigned char>(literal[keep]);
      if (c >= 0x80) break;
      if ((c | 0x20) == 'k' || (c | 0x20) == 's') {
        if (ks.size() == kMaxFoldedKS) break;
        ks.push_back(keep);
      }
    }
    literal.resize(keep);
    if (literal.size() < kMinLiteral) return;
    for (unsigned spelling = 0; spelling < (1u << ks.size()); ++spelling) {
      std::string variant;
      size_t copied = 0;
      for (size_t j = 0; j < ks.size(); ++j) {
        variant.append(literal, copied, ks[j] - copied);
        bool ascii = !(spelling & (1u << j));
        bool is_k = (literal[ks[j]] | 0x20) == 'k';
        variant += ascii ? std::string(1, literal[ks[j]]) : is_k ? "\xe2\x84\xaa" : "\xc5\xbf";
        copied = ks[j] + 1;
      }
      variant.append(literal, copied, std::string::npos);
      searchers_.emplace_back(variant, false);
    }
  }

  std::vector<SubstringSearcher> searchers_;
  std::vector<size_t> next_;  // per searcher: its next candidate in this window, or kStale
  uint32_t candidates_ = 0;
  bool over_budget_ = false;
  int slow_windows_ = 0;
  std::chrono::steady_clock::time_point window_start_;
};

// Watches RE2's match-by-match search of a window and hands the rest of the window to the linear
// matcher when RE2 advances slower than the linear matcher would: a pattern whose preferred
// alternative reads far and then fails (`,.*#|,` over commas without '#') makes RE2 scan to the
// window's end for every match, which is quadratic, and it then advances by a few kilobytes a
// second. Judging by the pace, not by the time alone, keeps a busy machine from moving ordinary
// patterns off RE2's DFA, which is many times faster per byte. After a few such windows in a row
// the linear matcher takes whole windows. The hits are the same either way; a pattern outside
// the linear matcher's reach (none that RE2 accepts) stays on RE2 throughout.
class LinearFallback {
 public:
  // RE2 gets this long in each window before its pace is judged.
  static constexpr auto kGraceTime = std::chrono::milliseconds(40);
  // Below this pace (bytes per millisecond, 4 MB/s) the linear matcher is faster.
  static constexpr uint64_t kMinBytesPerMs = 4000;
  static constexpr int kMaxSlowWindows = 4;
  // Matches between two looks at the clock.
  static constexpr uint32_t kClockEvery = 16;

  // The regex's own linear matcher, built only once a window turns out slow: an ordinary
  // pattern never needs it.
  explicit LinearFallback(const base::Regex& regex) : regex_(regex) {}

  // Only after linear_only() or EngineTooSlow() said so.
  const base::LinearRegex& linear() const { return *regex_.linear(); }
  // Whether the next window goes to the linear matcher from its start.
  bool linear_only() const { return slow_windows_ >= kMaxSlowWindows; }

  void StartWindow(size_t pos) {
    matches_ = 0;
    window_pos_ = pos;
    window_start_ = std::chrono::steady_clock::now();
  }
  // After each match RE2 found, with the search now at `pos`: true when the rest of the window
  // goes to the linear matcher.
  bool EngineTooSlow(size_t pos) {
    if (++matches_ % kClockEvery != 0) return false;
    const auto elapsed = std::chrono::steady_clock::now() - window_start_;
    if (elapsed <= kGraceTime) return false;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
    if (pos - window_pos_ >= static_cast<uint64_t>(ms) * kMinBytesPerMs) return false;
    // Outside the linear matcher's reach RE2 goes on, however slowly.
    if (!regex_.linear()) return false;
    ++slow_windows_;
    return true;
  }
  // RE2 finished a window at its own pace.
  void EngineKeptUp() { slow_windows_ = 0; }

 private:
  const base::Regex& regex_;
  uint32_t matches_ = 0;
  int slow_windows_ = 0;
  size_t window_pos_ = 0;
  std::chrono::steady_clock::time_point window_start_;
};

}  // namespace

TVStringFinder::TVStringFinder(std::shared_ptr<base::ThreadSink> sink,
                               base::DocumentBufferPtr text, std::string pattern,
                               FoundEvent on_found, TerminateEvent on_terminate, int64_t start_pos,
                               TVStringFinderOptions options, int32_t interval)
    : base::Thread(std::move(sink)),
      text_(text ? std::move(text) : base::DocumentBuffer::FromString({})),
      pattern_(std::move(pattern)),
      start_pos_(start_pos),
      interval_(interval),
      options_(options),
      on_found_(std::move(on_found)),
      on_terminate_(std::move(on_terminate)) {}

std::shared_ptr<TVStringFinder> TVStringFinder::Create(
    std::shared_ptr<base::ThreadSink> sink, base::DocumentBufferPtr text, std::string pattern,
    FoundEvent on_found, TerminateEvent on_terminate, int64_t start_pos,
    TVStringFinderOptions options, int32_t interval) {
  return Launch(std::shared_ptr<TVStringFinder>(
      new TVStringFinder(std::move(sink), std::move(text), std::move(pattern), std::move(on_found),
                         std::move(on_terminate), start_pos, options, interval)));
}

std::shared_ptr<TVStringFinder> TVStringFinder::Launch(std::shared_ptr<TVStringFinder> finder) {
  if (!finder->Start()) return nullptr;
  return finder;
}

// ---------------------------------------------------------------------------------------------
// Thread body and reports

void TVStringFinder::Execute() {
  // Whatever fails, bad_alloc included, the final report still goes out with Error set: the view
  // waits for it to leave its running state.
  try {
    last_tick_ = base::NowMs();
    Report();
    DoFind();
  } catch (...) {
    error_ = true;
  }
  progress_ = 1.0;
  try {
    Report();
  } catch (...) {
  }
}

void TVStringFinder::Report() {
  Synchronize([this] {
    if (on_found_) on_found_(*this);
  });
  results_.clear();
}

void TVStringFinder::OnTerminate() {
  if (on_terminate_) on_terminate_(*this);
}

bool TVStringFinder::StopRequested() const { return Terminated() || sink()->Detached(); }

void TVStringFinder::SetProgress(uint64_t position) {
  size_t size = TextSize();
  progress_ = size == 0 ? 0.0 : std::min(1.0, static_cast<double>(position) / size);
}

bool TVStringFinder::IntervalPassed() const { return base::NowMs() - last_tick_ > interval_; }

bool TVStringFinder::AddHit(uint64_t offset, bool report_now) {
  // A hit found after the terminate request is not appended: a stopped search adds nothing.
  if (StopRequested()) return false;
  results_.push_back(offset);
  ++hit_count_;
  if (report_now || (hit_count_ % kHitsPerClockCheck == 0 && IntervalPassed())) {
    SetProgress(offset);
    Report();
    last_tick_ = base::NowMs();
  }
  if (hit_count_ >= max_results_) {
    capped_ = true;
    return false;
  }
  return true;
}

void TVStringFinder::ReportIfDue(uint64_t position) {
  if (!IntervalPassed()) return;
  SetProgress(position);
  Report();
  last_tick_ = base::NowMs();
}

// ---------------------------------------------------------------------------------------------
// Searches

void TVStringFinder::DoFind() {
  if (options_ & vsfoRegex)
    FindRegex();
  else
    FindPlain();
}

void TVStringFinder::FindPlain() {
  const SubstringSearcher searcher(pattern_, (options_ & vsfoCaseSensitive) != 0);
  const char* text = TextData();
  const size_t size = TextSize();
  const size_t length = searcher.length();
  if (length == 0) return;
  size_t pos = start_pos_ < 1 ? 0 : static_cast<size_t>(start_pos_ - 1);
  bool first = true;
  while (pos < size && !StopRequested()) {
    // Hits starting in [pos, chunk_end): the window adds the bytes the last of them may cover.
    const size_t chunk_end = std::min(size, pos + kChunkBytes);
    const size_t window = std::min(size, chunk_end + length - 1);
    for (size_t hit = searcher.Find(text, window, pos); hit != SubstringSearcher::npos;
         hit = searcher.Find(text, window, hit + 1)) {
      if (!AddHit(hit, first)) return;
      first = false;
    }
    pos = chunk_end;
    ReportIfDue(pos);
  }
}

void TVStringFinder::FindRegex() {
  const base::Regex regex(pattern_, RegexOptions(options_));
  if (!regex.ok()) {
    error_ = true;
    return;
  }
  RegexPrefilter prefilter(regex, pattern_, options_);
  LinearFallback fallback(regex);
  const char* text = TextData();
  const size_t size = TextSize();
  size_t pos = 0;
  while (pos < size && !StopRequested()) {
    // Matches starting in [pos, chunk_end), each ending by window_end; the whole text stays the
    // context, so anchors such as \b and $ see the bytes beyond the window. A match may run past
    // chunk_end: the next window then starts where it ended.
    const size_t chunk_end = std::min(size, pos + kChunkBytes);
    const size_t window_end = std::min(size, chunk_end + kRegexOverlap);
    if (prefilter.active()) {
      prefilter.StartWindow();
      for (;;) {
        size_t candidate = prefilter.Next(text, size, chunk_end, pos);
        if (candidate == SubstringSearcher::npos) {
          if (!prefilter.over_budget()) pos = std::max(pos, chunk_end);
          break;
        }
        size_t length = 0;
        if (!regex.MatchesAt(text, size, candidate, window_end, &length)) {
          pos = candidate + 1;
          continue;
        }
        if (!AddHit(candidate, false)) return;
        pos = NextRegexSearch(candidate, length);
      }
    }
    bool linear = fallback.linear_only();
    if (!linear) {
      fallback.StartWindow(pos);
      while (pos < chunk_end) {
        size_t start = 0, length = 0;
        if (!regex.FindNextWithin(text, size, pos, window_end, &start, &length) ||
            start >= chunk_end) {
          pos = chunk_end;
          break;
        }
        if (!AddHit(start, false)) return;
        pos = NextRegexSearch(start, length);
        if (fallback.EngineTooSlow(pos)) {
          linear = true;
          break;
        }
      }
      if (!linear) fallback.EngineKeptUp();
    }
    if (linear && pos < chunk_end) {
      bool go_on = true;
      fallback.linear().FindAll(text, size, pos, chunk_end, window_end,
                                [&](size_t start, size_t length) {
                                  go_on = AddHit(start, false);
                                  pos = NextRegexSearch(start, length);
                                  return go_on;
                                });
      if (!go_on) return;
      pos = std::max(pos, chunk_end);
    }
    ReportIfDue(pos);
  }
}

// ---------------------------------------------------------------------------------------------
// Painting

int64_t FindMatch(std::string_view text, std::string_view pattern, int64_t& match_len, int& step,
                  FindRegexCache& cache, int64_t start, TVStringFinderOptions options) {
  match_len = static_cast<int64_t>(pattern.size());
  step = 0;
  const size_t from = start < 1 ? 0 : static_cast<size_t>(start - 1);
  if (from >= text.size()) return 0;  // hits lie inside the text, as the thread's do
  if (options & vsfoRegex) {
    // A stale cache (the owner forgot to reset it for a new pattern) is compiled again.
    if (!cache || cache->pattern() != pattern) {
      cache.reset();
      auto regex = std::make_unique<base::Regex>(pattern, RegexOptions(options));
      if (!regex->ok()) return 0;
      cache = std::move(regex);
    }
    size_t match_start = 0, length = 0;
    if (!cache->FindNext(text.data(), text.size(), from, &match_start, &length) ||
        match_start >= text.size()) {
      return 0;
    }
    match_len = static_cast<int64_t>(length);
    step = static_cast<int>(std::min<size_t>(NextRegexSearch(match_start, length) - match_start,
                                             std::numeric_limits<int>::max()));
    return static_cast<int64_t>(match_start) + 1;
  }
  const SubstringSearcher searcher(pattern, (options & vsfoCaseSensitive) != 0);
  size_t hit = searcher.Find(text, from);
  if (hit == SubstringSearcher::npos) return 0;
  step = 1;
  return static_cast<int64_t>(hit) + 1;
}

}  // namespace core
