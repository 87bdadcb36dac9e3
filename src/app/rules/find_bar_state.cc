// The find bar's outputs for a search state.
#include "app/rules/find_bar_state.h"

#include "app/rules/status_texts.h"

namespace app {

FindBarView FindBarViewFor(const FindReport& report, const FindBarContext& context) {
  FindBarView view;
  view.NextEnabled = report.FindCount > 1;
  // Previous also needs FindProgress to reach 1; with a count of 0 or 1 neither arrow is enabled.
  view.PrevEnabled = report.FindCount > 1 && report.FindProgress >= 1;
  const int64_t shown = report.Fake ? report.FindFakeCount : report.FindCount;
  // The index is shown from 1, so -1 (no current match) shows as 0; while only the displayed count
  // advances, the fake count is shown in place of the real one.
  view.Label = FormatCount(report.FindResultIndex + 1) + "/" + FormatCount(shown);
  if (report.FindCapped) view.Label += "+";
  view.LabelVisible = !context.FindTextEmpty && !context.SpinBoxVisible;
  if (report.InvalidFind && !context.FindTextEmpty) view.EditColor = kInvalidFindColor;
  view.StatusText = FindStatusText(context.FindTextEmpty, report.FindProgress, report.FindTime);
  return view;
}

core::TVStringFinderOptions FindOptionsFor(bool case_sensitive_down, bool regex_down) {
  core::TVStringFinderOptions options = 0;
  if (case_sensitive_down) options |= core::vsfoCaseSensitive;
  if (regex_down) options |= core::vsfoRegex;
  return options;
}

const char* FindPlaceholderFor(core::TVStringFinderOptions options) {
  return (options & core::vsfoRegex) ? "Find RegEx" : "Find";
}

std::optional<int64_t> WrapFindResultValue(int64_t value, int64_t find_count) {
  if (find_count <= 0) return std::nullopt;
  // With 5 matches, 0 or -3 gives 5, 7 gives 1 and 3 stays 3.
  if (value <= 0) return find_count;
  if (value > find_count) return 1;
  return value;
}

}  // namespace app
