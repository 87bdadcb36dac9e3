#include "core/match_painter.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <utility>
#include <vector>

#include "base/linear_regex.h"
#include "core/cell_text.h"

namespace core {

namespace {

// How far past the visible bytes a regular expression is looked for: enough for the matches of
// ordinary patterns that begin near the cut, small enough that a paint stays cheap.
constexpr uint64_t kRegexWindow = 1024;

bool InRanges(std::span<const int64_t> ranges, int64_t pos) {
  for (size_t i = 0; i + 1 < ranges.size(); i += 2)
    if (ranges[i] <= pos && pos <= ranges[i + 1]) return true;
  return false;
}

// A regular expression's chain of matches in a cell, found in one pass of the linear matcher:
// RE2, asked for one match at a time, may read to the cell's end for every match (a preferred
// alternative that reads far and then fails), which makes a paint quadratic in the cell. RE2 is
// many times faster on ordinary patterns, so the chain takes over only once RE2 has spent about
// what the chain would take for the whole cell. It is found again from a later start when the
// painter jumps to the current match.
class LinearChain {
 public:
  static constexpr auto kEngineTimePerCell = std::chrono::microseconds(250);
  // RE2 matches between two looks at the clock.
  static constexpr int kClockEvery = 8;

  // After each RE2 match: true once the rest of the cell goes to the chain.
  bool EngineTooSlow() {
    if (slow_) return true;
    if (++engine_matches_ % kClockEvery != 0) return false;
    slow_ = std::chrono::steady_clock::now() - cell_start_ > kEngineTimePerCell;
    return slow_;
  }

  // As FindMatch: the 1-based position of the match at or after `start`, 0 for none, with its
  // length and step.
  int64_t Next(const base::LinearRegex& linear, std::string_view text, int64_t start,
               int64_t& match_len, int& step) {
    if (start != expected_start_) Find(linear, text, start);
    if (next_ == matches_.size()) return 0;
    const auto [match_start, length] = matches_[next_++];
    match_len = static_cast<int64_t>(length);
    step = static_cast<int>(std::min<size_t>(std::max<size_t>(length, 1),
                                             std::numeric_limits<int>::max()));
    expected_start_ = static_cast<int64_t>(match_start) + 1 + step;
    return static_cast<int64_t>(match_start) + 1;
  }

 private:
  void Find(const base::LinearRegex& linear, std::string_view text, int64_t start) {
    matches_.clear();
    next_ = 0;
    expected_start_ = start;
    const size_t from = start < 1 ? 0 : static_cast<size_t>(start - 1);
    if (from >= text.size()) return;
    linear.FindAll(text.data(), text.size(), from, text.size(), text.size(),
                   [this](size_t match_start, size_t length) {
                     matches_.emplace_back(match_start, length);
                     return true;
                   });
  }

  std::vector<std::pair<size_t, size_t>> matches_;
  size_t next_ = 0;
  int64_t expected_start_ = -1;
  int engine_matches_ = 0;
  bool slow_ = false;
  const std::chrono::steady_clock::time_point cell_start_ = std::chrono::steady_clock::now();
};

}  // namespace

uint64_t CellMatchWindow(std::string_view pattern, TVStringFinderOptions options) {
  return (options & vsfoRegex) ? kRegexWindow : pattern.size();
}

std::optional<PaintedMatch> PaintCellMatches(MatchCanvas& canvas, const CellMatchQuery& query,
                                             FindRegexCache& cache) {
  const uint64_t visible = VisibleCellBytes(query.text, query.length);
  const bool cut_cell = visible < query.length;
  std::optional<PaintedMatch> current;
  // The right edge of the current match: a later match never paints over it.
  int prev_right = 0;
  auto paint = [&](int base, int right, bool is_current) {
    const int left = std::max(base, prev_right);
    if (is_current) {
      prev_right = right;
      current = PaintedMatch{left, right};
    }
    if (left < right) canvas.FillMatch(left, right, is_current);
  };
  auto paint_cut = [&] {
    const bool is_current = query.current > static_cast<int64_t>(visible);
    const int base = canvas.XAt(visible, is_current);
    paint(base, base + canvas.EllipsisWidth(), is_current);
  };

  const auto text_size = static_cast<int64_t>(query.text.size());
  LinearChain chain;
  for (int64_t start = 1; start <= text_size;) {
    int64_t match_len = 0;
    int step = 0;
    // FindMatch compiles the pattern into the cache; the chain goes on from where RE2 stopped.
    const base::LinearRegex* linear =
        (query.options & vsfoRegex) && cache && cache->pattern() == query.pattern &&
                cache->linear() && chain.EngineTooSlow()
            ? cache->linear()
            : nullptr;
    const int64_t pos =
        linear ? chain.Next(*linear, query.text, start, match_len, step)
               : FindMatch(query.text, query.pattern, match_len, step, cache, start, query.options);
    if (pos <= 0) break;
    start = pos + std::max(step, 1);
    // This chain of matches starts at the cell, the search's at the document's start; where this
    // one would step over the current match (a match of the cell's chain covers its start), it
    // goes on from there, so the current match is always painted.
    if (pos < query.current && start > query.current) start = query.current;
    if (!InRanges(query.ranges, pos)) continue;
    if (cut_cell && pos > static_cast<int64_t>(visible)) {
      paint_cut();
      return current;
    }
    const uint64_t begin = static_cast<uint64_t>(pos - 1);
    const uint64_t end = std::min(begin + static_cast<uint64_t>(std::max<int64_t>(match_len, 0)),
                                  visible);
    const bool is_current = pos == query.current;
    paint(canvas.XAt(begin, is_current), canvas.XAt(end, is_current), is_current);
  }
  // The cell text searched here ends a little after the cut; what lies further is known only
  // from the view's results and its current match.
  if (cut_cell && (query.results_beyond_cut || query.current > static_cast<int64_t>(visible)))
    paint_cut();
  return current;
}

}  // namespace core
