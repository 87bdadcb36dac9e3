// The auto-refresh decisions.
#include "app/rules/auto_refresh.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace app {

// Active false wins over the other two flags; otherwise Instant picks the at-once pair and Silent
// picks reloading over asking, so Active with Instant but not Silent gives kAskAtOnce.
AutoRefreshMode AutoRefreshModeOf(bool active, bool silent, bool instant) {
  if (!active) return AutoRefreshMode::kNever;
  if (instant) return silent ? AutoRefreshMode::kSilentAtOnce : AutoRefreshMode::kAskAtOnce;
  return silent ? AutoRefreshMode::kSilentWhenActivated : AutoRefreshMode::kAskWhenActivated;
}

namespace {

// Indexed by choice.
constexpr AutoRefreshFlags kChoices[] = {
    {false, false, false},  // Never
    {true, false, false},   // Needs confirmation
    {true, true, false},    // On focus
    {true, true, true},     // Always
};

}  // namespace

std::optional<AutoRefreshFlags> AutoRefreshFlagsOfChoice(int index) {
  // The bound comes from the table itself, so a row added to kChoices becomes a valid index; -1
  // (nothing selected) and 4 give nullopt.
  if (index < 0 || index >= static_cast<int>(std::size(kChoices))) return std::nullopt;
  return kChoices[index];
}

int AutoRefreshChoiceOf(const AutoRefreshFlags& flags) {
  // Active false is "Never" whatever the other two say.
  if (!flags.Active) return 0;
  // All three flags must match a row exactly: Active and Instant without Silent matches none and
  // falls to "Never" below.
  for (int i = 0; i < static_cast<int>(std::size(kChoices)); ++i)
    if (kChoices[i] == flags) return i;
  return 0;
}

AutoRefreshStep AutoRefreshState::Changed(AutoRefreshMode mode) {
  // While the question is open the change is neither answered now nor remembered for the next
  // activation.
  if (asking_) return AutoRefreshStep::kNone;
  switch (mode) {
    case AutoRefreshMode::kNever: return AutoRefreshStep::kNone;
    // Both when-activated modes only remember the change; Activated later picks reload or question
    // by the mode it is given then.
    case AutoRefreshMode::kAskWhenActivated:
    case AutoRefreshMode::kSilentWhenActivated: pending_ = true; return AutoRefreshStep::kNone;
    case AutoRefreshMode::kSilentAtOnce: return AutoRefreshStep::kReload;
    case AutoRefreshMode::kAskAtOnce: return AutoRefreshStep::kAsk;
  }
  return AutoRefreshStep::kNone;
}

AutoRefreshStep AutoRefreshState::Activated(AutoRefreshMode mode) {
  if (!pending_ || asking_) return AutoRefreshStep::kNone;
  // Cleared before the mode is read, so a change remembered under one mode and activated under
  // Never is dropped, not kept.
  pending_ = false;
  switch (mode) {
    case AutoRefreshMode::kNever: return AutoRefreshStep::kNone;
    case AutoRefreshMode::kSilentWhenActivated:
    case AutoRefreshMode::kSilentAtOnce: return AutoRefreshStep::kReload;
    case AutoRefreshMode::kAskWhenActivated:
    case AutoRefreshMode::kAskAtOnce: return AutoRefreshStep::kAsk;
  }
  return AutoRefreshStep::kNone;
}

void QuietChanges::Changed(AutoRefreshStep step, int64_t now_ms) {
  if (step == AutoRefreshStep::kNone) return;
  if (!Waiting()) first_change_ms_ = now_ms;
  step_ = step;
  last_change_ms_ = now_ms;
}

AutoRefreshStep QuietChanges::Due(int64_t now_ms) {
  if (!Waiting() || Remaining(now_ms) > 0) return AutoRefreshStep::kNone;
  // std::exchange hands back the step and leaves kNone, so each step is returned once and Waiting
  // turns false until the next change.
  return std::exchange(step_, AutoRefreshStep::kNone);
}

int64_t QuietChanges::Remaining(int64_t now_ms) const {
  if (!Waiting()) return 0;
  // The earlier of the two limits: changes at 0, 250 and 500 ms give min(800, 1000) = 800; a
  // change every 250 ms from 0 gives min(1050, 1000) = 1000 once the last is at 750.
  const int64_t due = std::min(last_change_ms_ + kAutoRefreshQuietMs,
                               first_change_ms_ + kAutoRefreshMaxWaitMs);
  return due > now_ms ? due - now_ms : 0;
}

}  // namespace app
