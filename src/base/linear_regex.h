// A regular-expression search that stays linear in the text whatever the pattern, for the
// patterns where RE2's match-by-match search does not.
//
// Searching match after match, each from the end of the previous one, costs RE2 a scan to the
// window's end for every match when the preferred alternative reads far and then fails (`,.*#|,`
// over a text of commas and no '#'): quadratic. LinearRegex finds the same successive matches in
// one forward pass of a Pike VM (a Thompson NFA simulation that keeps its threads in order of
// preference, leftmost first) over our own program (regex_program.h):
// - the current search seeds a thread at each position until it has a match; then it seeds no
//   more and drops the threads it prefers less than that match, as a leftmost-first VM does;
// - when a search records a match, the search that would follow it starts at once, as a deeper
//   level, at the match's end (one byte on after an empty match); when a search replaces its
//   match by a longer, preferred one, every deeper level is dropped and a new one starts;
// - a match is final when its search has no threads left (nothing could still replace it), or
//   at the end of the text searched;
// - an NFA state live in a shallower level is dropped from every deeper one: the shallower copy
//   ranks above its level's match, so whatever the deeper copy would do, the shallower one does
//   at the same byte and drops the deeper level first. So a state lives in one level at most and
//   a byte costs O(program size) whatever the number of levels.
// RE2's DFA is much faster per byte for ordinary patterns; this is the fallback for the others.
//
// The matches are those of Regex::FindNextWithin repeated (the tests compare the two). A
// LinearRegex is immutable once built and may be used from several threads at once.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>

#include "base/regex_program.h"

namespace base {

class LinearRegex {
 public:
  // Takes every pattern RE2 accepts (Regex::ok()) and expects nothing else: errors are RE2's to
  // report, and another text may be refused or read some other way.
  LinearRegex(std::string_view pattern, bool case_sensitive);

  bool ok() const { return program_ != nullptr; }

  // Hears each match (start offset, length) in order; returns false to end the search.
  using MatchSink = std::function<bool(size_t start, size_t length)>;

  // The successive matches of text[0, length): the leftmost-first match that starts at or after
  // `start_offset` and ends by `end_offset`, then the one sought from its end (one byte on after
  // an empty match), and so on, as long as a match starts before `start_limit`. Needs
  // start_offset <= start_limit <= end_offset <= length (nothing is found otherwise). The whole
  // text is context for the anchors, as in Regex::FindNextWithin. Time O((end_offset -
  // start_offset) x program size); memory O(program size) plus the matches not yet final.
  // Nothing happens when !ok().
  void FindAll(const char* text, size_t length, size_t start_offset, size_t start_limit,
               size_t end_offset, const MatchSink& sink) const;

 private:
  std::unique_ptr<const RegexProgram> program_;
};

}  // namespace base
