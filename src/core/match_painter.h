// Painting the search matches inside one tree cell.
//
// The matches of a cell are found again at paint time with FindMatch over the cell's raw text,
// with the search thread's own rules, so the painted matches are the thread's hits within the
// cell (a regular expression's chain of matches, each sought from the previous one's end, starts
// at the cell; it joins the search's chain at the current match at the latest). The cost of a
// paint is linear in the cell text searched: where RE2's match-by-match search turns slow in a
// cell, the rest of the chain comes from the linear matcher (base/linear_regex.h) in one pass,
// for every pattern RE2 accepts. Only matches that begin inside the given ranges (the name and
// the scalar) are painted.
// The match that is current in the view is told apart by its position: the view's current result
// (a buffer offset) mapped into the cell, not by counting matches, so what the view calls current
// is what is painted as current.
//
// A cell is drawn up to its visible bytes (the 2048-byte cap, cell_text.h); a match that begins
// after them is shown as one highlight over the `...` of the cut mark, and nothing after it. A
// match beyond the cut is known from the cell text searched a little past the cut, from the
// view's results, or from the current result lying there: no paint ever searches a whole value.
//
// The geometry comes from a MatchCanvas, so the rules are tested with a recording canvas and the
// tree draws with Pango. Headless (no GTK); main thread (the regex cache is the caller's).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "core/string_finder.h"
#include "core/types.h"

namespace core {

// Where the bytes of a cell are drawn.
class MatchGeometry {
 public:
  virtual ~MatchGeometry() = default;
  // Where byte `position` of the cell text begins as drawn, in pixels from the cell's left edge;
  // `position` is at most the cell's visible bytes. Without `exact` a place right of what can be
  // seen may be approximate (it is painted out of sight); the current match is always asked
  // exactly, since the tree scrolls to it.
  virtual int XAt(uint64_t position, bool exact) = 0;
  // Width of the `...` of the cut mark.
  virtual int EllipsisWidth() = 0;
};

// A cell's geometry and the fills of its matches.
class MatchCanvas : public MatchGeometry {
 public:
  // Fills [left, right) over the cell's height (pixels from the cell's left edge) in the match
  // colour, or in the current match's colour. Text drawn afterwards stays on top of it.
  virtual void FillMatch(int left, int right, bool current) = 0;
};

struct CellMatchQuery {
  // The cell's raw text: at least its visible bytes plus CellMatchWindow() bytes (or all of it).
  std::string_view text;
  // The true length of the whole cell text.
  uint64_t length = 0;
  // Pairs (first, last) of 1-based inclusive positions where a match may begin.
  std::span<const int64_t> ranges;
  std::string_view pattern;
  TVStringFinderOptions options = 0;
  // 1-based position in this cell of the current match; 0 when it is not in this cell.
  int64_t current = 0;
  // The view's results hold a match that begins in the cut part of this cell.
  bool results_beyond_cut = false;
};

// The bytes past the visible part of a cell that its text must hold for the matches to be found:
// a plain match beginning on the last visible byte needs the pattern's length; a regular
// expression gets a fixed window.
uint64_t CellMatchWindow(std::string_view pattern, TVStringFinderOptions options);

// The current match's extent as painted, in pixels from the cell's left edge.
struct PaintedMatch {
  int left = 0;
  int right = 0;
};

// Paints the matches of one cell; returns the current match's extent when it was painted.
// `cache` holds the compiled pattern between calls (FindMatch's contract).
std::optional<PaintedMatch> PaintCellMatches(MatchCanvas& canvas, const CellMatchQuery& query,
                                             FindRegexCache& cache);

}  // namespace core
