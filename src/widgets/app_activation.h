// Whether the program as a whole is the active application, derived from all of its own
// toplevel windows together: it is active while any of them (main windows, dialogs, menus'
// owners) has the keyboard focus. Moving the focus from one of our windows to another (a second
// main window, a message dialog) passes through a moment with no focused window: a window
// gaining the focus is looked at as soon as the pending events are handled, a window losing it
// only after a short grace period (kDeactivateDelayMs) in which the next window's focus event
// arrives, so such a move is no deactivation.
//
// One tracker watches every GtkWindow of the process through emission hooks on the focus
// signals. OnActivate and OnDeactivate fire on the main thread, only on a change of the derived
// state. Main thread only; GTK must be initialised before the tracker is made.
#pragma once

#include <glib-object.h>

#include <functional>

#include "base/main_loop_idle.h"
#include "base/main_loop_timer.h"

namespace widgets {

class ApplicationActivation {
 public:
  static constexpr unsigned kDeactivateDelayMs = 60;

  ApplicationActivation();
  ~ApplicationActivation();
  // Holds emission hooks and main-loop sources bound to `this`.
  ApplicationActivation(const ApplicationActivation&) = delete;
  ApplicationActivation& operator=(const ApplicationActivation&) = delete;

  // The tracker in effect, or null.
  static ApplicationActivation* Current();

  // The derived state as last reported.
  bool Active() const { return active_; }
  // True when one of our toplevel windows has the focus now.
  static bool AnyWindowActive();

  // Re-derives the state now (tests, and the hooks' idle step).
  void Update();

  std::function<void()> OnActivate;
  std::function<void()> OnDeactivate;

 private:
  static gboolean OnFocusHook(GSignalInvocationHint* hint, guint n, const GValue* values,
                              gpointer self);

  bool active_ = false;
  base::MainLoopIdle focus_in_look_;                     // a focus-in to look at
  base::MainLoopTimer focus_out_look_{kDeactivateDelayMs};  // a focus-out, after the grace period
  gulong focus_in_hook_ = 0;
  gulong focus_out_hook_ = 0;
  guint focus_in_id_ = 0;
  guint focus_out_id_ = 0;
};

}  // namespace widgets
