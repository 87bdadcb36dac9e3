#include "core/match_painter.h"

#include <algorithm>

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

}  // namespace

uint64_t CellMatchWindow(std::string_view pattern, TVStringFinderOptions options) {
  return (options & vsfoRegex) ? kRegexWindow : pattern.size();
}

std::optional<PaintedMatch> PaintCellMatches(MatchCanvas& canvas, const CellMatchQuery& query,
                                             TVFindRegexCache& cache) {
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
  for (int64_t start = 1; start <= text_size;) {
    int64_t match_len = 0;
    int step = 0;
    const int64_t pos =
        FindMatch(query.text, query.pattern, match_len, step, cache, start, query.options);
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
