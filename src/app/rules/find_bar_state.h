// What the find bar shows for a given search state, as plain values: which arrow buttons are
// enabled, the result label, the find box's colour and the search text of the status bar. The
// window feeds it the view's search state on every OnUpdateFind report and copies the outputs
// into its controls, so the rules are checked here without a window.
//
// Pure functions; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/types.h"
#include "core/ui_helpers.h"

namespace app {

// The view's search state as its OnUpdateFind report leaves it.
struct FindReport {
  int64_t FindCount = 0;       // matches received so far
  int64_t FindFakeCount = 0;   // the count shown between batches while the search runs
  double FindProgress = 0;     // 0..1; 1 once the search ended
  int64_t FindResultIndex = -1;  // current match from 0; -1 when none
  bool InvalidFind = false;    // the regular expression does not compile
  bool FindCapped = false;     // the search stopped at the result cap: there may be more
  int64_t FindTime = 0;        // duration of the ended search, in ticks
  bool Fake = false;           // only the displayed count advanced
};

// What the bar shows besides the report.
struct FindBarContext {
  bool FindTextEmpty = true;    // the find box holds no text
  bool SpinBoxVisible = false;  // the jump-to-match box is open in place of the label
};

// The light red of a find box whose regular expression does not compile ($BBGGRR).
inline constexpr core::TColor kInvalidFindColor = 0xE1E1FF;

struct FindBarView {
  bool NextEnabled = false;  // also Edit > Find Next
  bool PrevEnabled = false;  // also Edit > Find Previous
  std::string Label;         // "3/1,500"; "1/1,000,000+" for a capped search
  bool LabelVisible = false;
  // The find box's background: kInvalidFindColor while the box holds a regular expression that
  // does not compile, else nullopt for the default colour (an empty box is never red).
  std::optional<core::TColor> EditColor;
  std::string StatusText;    // panel 2 of the status bar
  bool operator==(const FindBarView&) const = default;
};

// The bar for one OnUpdateFind report. Next is enabled with more than one match, Previous only
// once the search has also ended (the matches before the first are not all known before).
FindBarView FindBarViewFor(const FindReport& report, const FindBarContext& context);

// The search options the two toggles stand for; the bar never sets any other option.
core::TVStringFinderOptions FindOptionsFor(bool case_sensitive_down, bool regex_down);
// The find box's placeholder: "Find RegEx" with the regular-expression option, else "Find".
const char* FindPlaceholderFor(core::TVStringFinderOptions options);

// The jump-to-match box: the match to go to (from 1) for the value typed, wrapping 0 and below
// to the last match and values above the count to the first; nullopt when there are no
// matches (nothing to jump to).
std::optional<int64_t> WrapFindResultValue(int64_t value, int64_t find_count);

}  // namespace app
