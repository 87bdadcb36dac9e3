// A signal turned into a call on the main thread's GLib main loop. The handler the system runs
// only writes a byte to a pipe that a main-loop source watches; OnSignal then runs there, through
// RunGuarded, like any other main-loop callback.
//
// The first arrival asks; any later one ends the process at once with the signal's default
// action, so a process whose main loop no longer runs (stuck, or past its end) still goes when
// asked again. Destroying the object puts the default action back. One object per signal at a
// time. Main thread only.
#pragma once

#include <functional>

namespace base {

class MainLoopSignal {
 public:
  explicit MainLoopSignal(int signal_number);
  ~MainLoopSignal();
  // Owns the signal's handler, a pipe and a main-loop source.
  MainLoopSignal(const MainLoopSignal&) = delete;
  MainLoopSignal& operator=(const MainLoopSignal&) = delete;

  // False when the pipe or the handler could not be set up: the signal keeps its default action.
  bool Installed() const { return source_ != 0; }

  std::function<void()> OnSignal;

 private:
  static int OnReadable(int fd, void* self);

  int signal_number_;
  int read_fd_ = -1;
  int write_fd_ = -1;
  unsigned source_ = 0;
};

}  // namespace base
