// A form: one toplevel GtkWindow with a caption, bounds, show and hide, a close step that can be
// refused, modal showing and deferred destruction.
//
// Closing runs OnCloseQuery (false refuses), then OnClose with an action the handler may change:
// kNone keeps the window, kHide hides it, kFree hides it and releases the form. The window
// manager's close button and Alt+F4 go through the same Close().
//
// A form is owned by whoever created it until Release(), which hands it to the application to be
// deleted when no method of it is on the stack. Handlers connected with ConnectGuarded and code
// holding a Form::Guard count as such methods. Main thread only.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "widgets/geometry.h"
#include "widgets/signal.h"

namespace widgets {

class EventLoop;

enum class CloseAction { kNone, kHide, kFree };

// Modal results, numbered as the component library numbers them.
enum ModalResult : int {
  kResultNone = 0,
  kResultOk = 1,
  kResultCancel = 2,
  kResultAbort = 3,
  kResultRetry = 4,
  kResultIgnore = 5,
  kResultYes = 6,
  kResultNo = 7,
};

class Form {
 public:
  // Creates the hidden toplevel window with an empty vertical box as its client area.
  Form();
  // Destroys the window. Must not run while one of this form's methods is on the stack: use
  // Release() from inside handlers.
  virtual ~Form();
  // Owns a GTK window and handlers bound to `this`.
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;

  GtkWindow* Window() const { return window_; }
  // The vertical box filling the window; callers pack their controls into it.
  GtkBox* Client() const { return client_; }

  void SetCaption(const std::string& caption);
  std::string Caption() const;
  // Outer position and client size in pixels. Without a window manager they round-trip exactly.
  void SetBounds(const Rect& bounds);
  Rect Bounds() const;
  // The bounds the window is about to have: a form that remembers its last placement until the
  // window system confirms it answers that placement; Bounds() otherwise. A window shown a
  // moment ago still reports its old size: what is centred over it asks this.
  virtual Rect RequestedBounds() const { return Bounds(); }
  // Smallest size the user can make the window.
  void SetMinSize(int width, int height);
  // A dialog of a fixed size: not resizable, and its frame offers the system menu (with close)
  // and minimise only, so a window manager shows no maximise button that would do nothing.
  void SetFixedFrame();

  void Show();
  void Hide();
  bool Visible() const;
  // Gives the window the input focus (the X focus too, so key events reach it without a WM).
  void Activate();

  // The close step described in the file comment; returns true when the form was closed
  // (hidden or released), false when a handler refused.
  bool Close();

  // Shows the form modally in a nested loop until a modal result is set or the form is closed
  // (kResultCancel), and returns the result. Returns the result so far (usually kResultNone) when
  // the application terminates meanwhile. The form is hidden afterwards, not destroyed.
  int ShowModal();
  // A non-zero result ends a running ShowModal.
  void SetModalResult(int result);
  int GetModalResult() const { return modal_result_; }

  // Hands the form to the application for deferred deletion (see the file comment). The form must
  // have been created with new and have no other owner, and a current Application must exist
  // (without one the call only marks the form and ownership stays with the caller).
  void Release();
  bool ReleasePending() const { return release_pending_; }

  // True while one of the form's methods is on the stack.
  bool InUse() const { return depth_ > 0; }

  // The form whose window holds `widget`, or nullptr.
  static Form* FromWidget(GtkWidget* widget);

  // Counts a method of this form as running; the form is not deleted while one is alive.
  class Guard {
   public:
    explicit Guard(Form& form) : form_(form) { ++form_.depth_; }
    ~Guard();
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

   private:
    Form& form_;
  };

  // Events, set by the owner. Every handler runs inside a Guard.
  std::function<bool()> OnCloseQuery;
  std::function<void(CloseAction&)> OnClose;
  std::function<void()> OnShow;
  std::function<void()> OnResize;
  std::function<void()> OnActivate;
  std::function<void()> OnDeactivate;

 protected:
  // Connects a handler to a signal of any GObject the form outlives; the handler runs inside a
  // Guard and is disconnected when the form is destroyed.
  template <typename Sig, typename F>
  void ConnectGuarded(gpointer instance, const char* signal, F handler, bool after = false);

 private:
  void OnConfigure(int width, int height);

  GtkWindow* window_;  // owned: one reference held from construction to destruction
  GtkBox* client_;
  int depth_ = 0;
  bool release_pending_ = false;
  int modal_result_ = kResultNone;
  EventLoop* modal_loop_ = nullptr;
  int last_width_ = -1;
  int last_height_ = -1;
  std::vector<SignalConnection> connections_;
};

template <typename Sig, typename F>
void Form::ConnectGuarded(gpointer instance, const char* signal, F handler, bool after) {
  std::function<Sig> wrapped = [this, handler](auto... args) {
    Guard guard(*this);
    return handler(args...);
  };
  connections_.push_back(Connect<Sig>(instance, signal, std::move(wrapped), after));
}

// Counts a handler of any widget as a method of the form that holds it (when there is one), so
// a control's own handler that runs a nested loop (an expansion with progress, a confirmation)
// cannot see its window deleted under it. Controls take one at each GTK entry point.
class WidgetGuard {
 public:
  explicit WidgetGuard(GtkWidget* widget) {
    if (Form* f = widget ? Form::FromWidget(widget) : nullptr) guard_.emplace(*f);
  }

 private:
  std::optional<Form::Guard> guard_;
};

// Moves `child` so that it is centred over `parent` (integer halves, truncated).
void CenterForm(const Form& parent, Form& child);

// Where a dialog of `width` x `height` goes: centred over `owner`'s RequestedBounds(), so that
// over a window placed a moment ago (at start-up) it is centred over where that window goes, not
// over the size the window system still reports; centred over `monitor` when there is no owner or
// it is hidden; and never past `monitor`'s edges. `owner` may be nullptr.
Rect CenteredOver(const Form* owner, int width, int height, const Rect& monitor);

}  // namespace widgets
