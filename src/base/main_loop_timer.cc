#include "widgets/timer.h"

#include "widgets/signal.h"

namespace widgets {

Timer::Timer(unsigned interval_ms) : interval_ms_(interval_ms) {}

Timer::~Timer() {
  *alive_ = false;
  Stop();
}

void Timer::SetInterval(unsigned interval_ms) {
  interval_ms_ = interval_ms;
  if (Enabled()) {
    Stop();
    Start();
  }
}

void Timer::SetEnabled(bool enabled) {
  if (enabled == Enabled()) return;
  if (enabled)
    Start();
  else
    Stop();
}

void Timer::Start() { source_ = g_timeout_add(interval_ms_ ? interval_ms_ : 1, &Timer::OnSource, this); }

void Timer::Stop() {
  if (source_) g_source_remove(source_);
  source_ = 0;
}

gboolean Timer::OnSource(gpointer self) {
  auto* timer = static_cast<Timer*>(self);
  const guint me = timer->source_;
  std::shared_ptr<bool> alive = timer->alive_;
  if (timer->OnTimer) CallGuarded("timer", [timer] { timer->OnTimer(); });
  // The handler may have destroyed, disabled or restarted the timer: the source that is running
  // stays only when it is still the timer's current one.
  return *alive && timer->source_ == me ? TRUE : FALSE;
}

}  // namespace widgets
