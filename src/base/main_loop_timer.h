// A repeating timer on the GLib main loop whose source dies with it: destroying or disabling the
// timer removes the source, so OnTimer never runs for a dead owner. OnTimer may destroy the timer
// itself. Main thread only.
#pragma once

#include <glib.h>

#include <functional>
#include <memory>

namespace widgets {

class Timer {
 public:
  explicit Timer(unsigned interval_ms = 1000);
  ~Timer();
  // A copy would share or duplicate the GLib source.
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  // Restarts the period when enabled.
  void SetInterval(unsigned interval_ms);
  unsigned Interval() const { return interval_ms_; }
  // Enabling starts a fresh period; disabling removes the source.
  void SetEnabled(bool enabled);
  bool Enabled() const { return source_ != 0; }

  // Runs every period while enabled; exceptions are reported and the timer keeps running.
  std::function<void()> OnTimer;

 private:
  static gboolean OnSource(gpointer self);
  void Start();
  void Stop();

  unsigned interval_ms_;
  guint source_ = 0;
  // Set to false by the destructor so a running OnTimer sees that the timer is gone.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace widgets
