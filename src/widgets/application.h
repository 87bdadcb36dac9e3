// The application object: the main GTK loop, nested loops, terminate and deferred release.
//
// Loads, expansions and modal dialogs run nested event loops, so callbacks can run in the middle
// of an operation. Two rules keep that safe:
// - Terminating is a flag. Terminate() quits the innermost loop, and each EventLoop that returns
//   quits the one below it while the flag is set, so every nested loop unwinds in order, back to
//   Run(). Nobody else calls gtk_main_quit: a bare one ends only the innermost loop.
// - A form is destroyed by Release(), which defers the delete until none of the form's methods is
//   on the stack (Form::Guard counts them), so a handler that closes its own window never returns
//   into freed memory.
// Everything here is main-thread only. GTK must be initialised before an Application is made.
#pragma once

#include <cstddef>
#include <vector>

#include "base/main_loop_idle.h"

namespace widgets {

class Form;
class Application;

// One level of gtk_main. Not copyable: the application keeps a pointer to each running level.
class EventLoop {
 public:
  EventLoop() = default;
  EventLoop(const EventLoop&) = delete;
  EventLoop& operator=(const EventLoop&) = delete;

  // Runs the GTK main loop until Quit() or until the application terminates. Returns false when
  // it ended (or never started) because the application is terminating. Needs a current
  // Application; one EventLoop runs at most once at a time.
  bool Run();
  // Ends this loop: at once when it is the innermost running loop, otherwise as soon as the
  // loops above it have returned. Before Run(), makes Run() return at once. Idempotent.
  void Quit();
  bool running() const { return running_; }
  bool quit_requested() const { return quit_; }

 private:
  bool running_ = false;
  bool quit_ = false;
};

class Application {
 public:
  // Becomes the current application; only one exists at a time.
  Application();
  // Deletes the forms still waiting for their release.
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // The current application, or nullptr when none exists.
  static Application* Current();

  // The program's main loop: returns when the application terminates.
  void Run();
  // Handles the events that are pending now, then returns. Re-enters the program: any handler may
  // run. Stops early when the application terminates; handles at most a bounded number of events
  // so a source that re-arms itself forever cannot hang the caller.
  void ProcessMessages();
  // Sets the terminate flag and unwinds every running loop (see the file comment). Idempotent.
  void Terminate();
  bool Terminated() const { return terminated_; }
  // Number of EventLoops running now (1 inside Run, more inside modal loops).
  int LoopDepth() const { return static_cast<int>(loops_.size()); }

  // Takes ownership of a heap-allocated form and deletes it once none of its methods is on the
  // stack, from an idle callback. Form::Release() calls this; releasing twice is harmless.
  void ReleaseForm(Form* form);
  // Forms released but not deleted yet.
  size_t PendingReleases() const { return released_.size(); }

 private:
  friend class EventLoop;
  friend class Form;

  // A form's last Guard went away: its release may be due now.
  void ScheduleReleases();
  void DeleteReleasedForms();

  // Main thread only.
  bool terminated_ = false;
  std::vector<EventLoop*> loops_;  // innermost last
  std::vector<Form*> released_;
  base::MainLoopIdle release_idle_;
};

}  // namespace widgets
