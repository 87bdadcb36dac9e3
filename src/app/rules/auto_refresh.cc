// The auto-refresh decisions.
#include "app/rules/auto_refresh.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace app {

TAutoRefreshMode AutoRefreshModeOf(bool active, bool silent, bool instant) {
  if (!active) return TAutoRefreshMode::armNever;
  if (instant) return silent ? TAutoRefreshMode::armSilentAtOnce : TAutoRefreshMode::armAskAtOnce;
  return silent ? TAutoRefreshMode::armSilentWhenActivated : TAutoRefreshMode::armAskWhenActivated;
}

namespace {

// Indexed by choice.
constexpr TAutoRefreshFlags kChoices[] = {
    {false, false, false},  // Never
    {true, false, false},   // Needs confirmation
    {true, true, false},    // On focus
    {true, true, true},     // Always
};

}  // namespace

std::optional<TAutoRefreshFlags> AutoRefreshFlagsOfChoice(int index) {
  if (index < 0 || index >= static_cast<int>(std::size(kChoices))) return std::nullopt;
  return kChoices[index];
}

int AutoRefreshChoiceOf(const TAutoRefreshFlags& flags) {
  // Active false is "Never" whatever the other two say.
  if (!flags.Active) return 0;
  for (int i = 0; i < static_cast<int>(std::size(kChoices)); ++i)
    if (kChoices[i] == flags) return i;
  return 0;
}

TAutoRefreshStep TAutoRefreshState::Changed(TAutoRefreshMode mode) {
  if (asking_) return TAutoRefreshStep::arsNone;
  switch (mode) {
    case TAutoRefreshMode::armNever:
      return TAutoRefreshStep::arsNone;
    case TAutoRefreshMode::armAskWhenActivated:
    case TAutoRefreshMode::armSilentWhenActivated:
      pending_ = true;
      return TAutoRefreshStep::arsNone;
    case TAutoRefreshMode::armSilentAtOnce:
      return TAutoRefreshStep::arsReload;
    case TAutoRefreshMode::armAskAtOnce:
      return TAutoRefreshStep::arsAsk;
  }
  return TAutoRefreshStep::arsNone;
}

TAutoRefreshStep TAutoRefreshState::Activated(TAutoRefreshMode mode) {
  if (!pending_ || asking_) return TAutoRefreshStep::arsNone;
  pending_ = false;
  switch (mode) {
    case TAutoRefreshMode::armNever:
      return TAutoRefreshStep::arsNone;
    case TAutoRefreshMode::armSilentWhenActivated:
    case TAutoRefreshMode::armSilentAtOnce:
      return TAutoRefreshStep::arsReload;
    case TAutoRefreshMode::armAskWhenActivated:
    case TAutoRefreshMode::armAskAtOnce:
      return TAutoRefreshStep::arsAsk;
  }
  return TAutoRefreshStep::arsNone;
}

void TQuietChanges::Changed(TAutoRefreshStep step, int64_t now_ms) {
  if (step == TAutoRefreshStep::arsNone) return;
  if (!Waiting()) first_change_ms_ = now_ms;
  step_ = step;
  last_change_ms_ = now_ms;
}

TAutoRefreshStep TQuietChanges::Due(int64_t now_ms) {
  if (!Waiting() || Remaining(now_ms) > 0) return TAutoRefreshStep::arsNone;
  return std::exchange(step_, TAutoRefreshStep::arsNone);
}

int64_t TQuietChanges::Remaining(int64_t now_ms) const {
  if (!Waiting()) return 0;
  const int64_t due = std::min(last_change_ms_ + kAutoRefreshQuietMs,
                               first_change_ms_ + kAutoRefreshMaxWaitMs);
  return due > now_ms ? due - now_ms : 0;
}

}  // namespace app
