// A one-shot call from the main thread's GLib main loop once it has nothing more urgent to do,
// whose source dies with its owner: destroying or cancelling it removes the source, so OnIdle
// never runs for a dead owner. OnIdle runs through RunGuarded (an exception is reported and the
// loop goes on) and may schedule the call again or destroy its owner. Main thread only.
#pragma once

#include <functional>

namespace base {

class MainLoopIdle {
 public:
  MainLoopIdle() = default;
  ~MainLoopIdle();
  // A copy would share or duplicate the GLib source.
  MainLoopIdle(const MainLoopIdle&) = delete;
  MainLoopIdle& operator=(const MainLoopIdle&) = delete;

  // Asks for one run of OnIdle; asking again before it ran changes nothing.
  void Schedule();
  void Cancel();
  bool Pending() const { return source_ != 0; }

  std::function<void()> OnIdle;

 private:
  static int OnSource(void* self);

  unsigned source_ = 0;
};

}  // namespace base
