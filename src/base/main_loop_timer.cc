#include "base/main_loop_timer.h"

#include <glib.h>

#include "base/main_loop.h"
#include "base/thread_check.h"

namespace base {

MainLoopTimer::MainLoopTimer(unsigned interval_ms) : interval_ms_(interval_ms) {}

MainLoopTimer::~MainLoopTimer() {
  *alive_ = false;
  Stop();
}

void MainLoopTimer::SetInterval(unsigned interval_ms) {
  interval_ms_ = interval_ms;
  if (Enabled()) {
    Stop();
    Start();
  }
}

void MainLoopTimer::SetEnabled(bool enabled) {
  VIEWER_ASSERT_MAIN_THREAD();
  if (enabled == Enabled()) return;
  if (enabled)
    Start();
  else
    Stop();
}

void MainLoopTimer::Start() {
  source_ = g_timeout_add(interval_ms_ ? interval_ms_ : 1, &MainLoopTimer::OnSource, this);
}

void MainLoopTimer::Stop() {
  if (source_) g_source_remove(source_);
  source_ = 0;
}

int MainLoopTimer::OnSource(void* self) {
  auto* timer = static_cast<MainLoopTimer*>(self);
  const unsigned me = timer->source_;
  std::shared_ptr<bool> alive = timer->alive_;
  if (timer->OnTimer) RunGuarded([timer] { timer->OnTimer(); });
  // The handler may have destroyed, disabled or restarted the timer: the source that is running
  // stays only when it is still the timer's current one.
  return *alive && timer->source_ == me ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

}  // namespace base
