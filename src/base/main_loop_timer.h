// A repeating timer on the main thread's GLib main loop whose source dies with its owner:
// destroying or disabling the timer removes the source, so OnTimer never runs for a dead owner.
// OnTimer runs through RunGuarded (an exception is reported and the timer keeps running) and may
// destroy the timer itself. This is the only way code outside base/ and widgets/ gets a periodic
// main-loop callback. Main thread only.
#pragma once

#include <functional>
#include <memory>

namespace base {

class MainLoopTimer {
 public:
  explicit MainLoopTimer(unsigned interval_ms = 1000);
  ~MainLoopTimer();
  // A copy would share or duplicate the GLib source.
  MainLoopTimer(const MainLoopTimer&) = delete;
  MainLoopTimer& operator=(const MainLoopTimer&) = delete;

  // Restarts the period when enabled.
  void SetInterval(unsigned interval_ms);
  unsigned Interval() const { return interval_ms_; }
  // Enabling starts a fresh period; disabling removes the source.
  void SetEnabled(bool enabled);
  bool Enabled() const { return source_ != 0; }

  // Runs every period while enabled.
  std::function<void()> OnTimer;

 private:
  static int OnSource(void* self);
  void Start();
  void Stop();

  unsigned interval_ms_;
  unsigned source_ = 0;
  // Set to false by the destructor so a running OnTimer sees that the timer is gone.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace base
