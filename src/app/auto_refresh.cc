// The auto-refresh decisions.
#include "app/auto_refresh.h"

namespace app {

TAutoRefreshMode AutoRefreshModeOf(bool active, bool silent, bool instant) {
  if (!active) return TAutoRefreshMode::armNever;
  // Inactive wins over the other flags. Instant picks the at-once modes; otherwise the change
  // waits for the window to be activated.
  if (instant) return silent ? TAutoRefreshMode::armSilentAtOnce : TAutoRefreshMode::armAskAtOnce;
  return silent ? TAutoRefreshMode::armSilentWhenActivated : TAutoRefreshMode::armAskWhenActivated;
}

TAutoRefreshStep TAutoRefreshState::Changed(TAutoRefreshMode mode) {
  // While asking_ is set, a change gives no step and sets no pending mark, so a second question
  // cannot open over the first.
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
  // pending_ is cleared before the step is chosen, so one remembered change gives at most one
  // reload or question. armNever simply drops the remembered change.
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

}  // namespace app
