#include "base/main_loop_idle.h"

#include <glib.h>

#include "base/main_loop.h"
#include "base/thread_check.h"

namespace base {

MainLoopIdle::~MainLoopIdle() { Cancel(); }

void MainLoopIdle::Schedule() {
  VIEWER_ASSERT_MAIN_THREAD();
  if (!source_) source_ = g_idle_add(&MainLoopIdle::OnSource, this);
}

void MainLoopIdle::Cancel() {
  if (source_) g_source_remove(source_);
  source_ = 0;
}

int MainLoopIdle::OnSource(void* self) {
  auto* idle = static_cast<MainLoopIdle*>(self);
  idle->source_ = 0;
  // A copy: the handler may destroy the object that holds it.
  const std::function<void()> handler = idle->OnIdle;
  if (handler) RunGuarded(handler);
  return G_SOURCE_REMOVE;
}

}  // namespace base
