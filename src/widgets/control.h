// The base of the simple controls (labels, buttons, toggles, edits, spin boxes, panels): one GTK
// widget owned by the control, with enabled, visible, hint, size and focus.
//
// The control holds one reference to its widget from construction to destruction; the widget is
// packed by the owner into a container of a form, which keeps it on screen. Handlers are connected
// through Connect (the exception-catching trampoline) with the control's window held in use while
// they run, and are disconnected when the control dies. Data goes in through setters, intent
// comes out through the On... callbacks; a setter that changes what a callback reports fires the
// callback too, as the platform's own setters do (see each control). Main thread only.
#pragma once

#include <gtk/gtk.h>

#include <string>
#include <utility>
#include <vector>

#include "widgets/form.h"
#include "widgets/signal.h"

namespace widgets {

class Control {
 public:
  virtual ~Control();
  // Owns a widget reference and handlers bound to `this`.
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  // The widget to pack (the outermost one of the control).
  GtkWidget* Widget() const { return widget_; }

  void SetEnabled(bool enabled);
  bool Enabled() const;
  void SetVisible(bool visible);
  bool Visible() const;
  // Tooltip text; "" removes it.
  void SetHint(const std::string& hint);
  std::string Hint() const;
  // Fixed size request; -1 keeps the natural size in that direction.
  void SetSizeRequest(int width, int height);
  // Allocated size (the natural size before the first layout).
  int Width() const;
  int Height() const;

  // Focus: the control's focusable widget (FocusWidget) takes the keyboard focus.
  bool CanFocus() const;
  void SetFocus();
  bool Focused() const;

 protected:
  // Takes ownership of a floating or new widget (ref_sink).
  explicit Control(GtkWidget* widget);
  // The widget that takes the focus; the outer widget by default.
  virtual GtkWidget* FocusWidget() const { return widget_; }

  // Connects a handler that runs with the control's window held in use.
  template <typename Sig, typename F>
  void ConnectHandler(gpointer instance, const char* signal, F handler, bool after = false) {
    std::function<Sig> wrapped = [this, handler](auto... args) {
      WidgetGuard guard(widget_);
      return handler(args...);
    };
    connections_.push_back(Connect<Sig>(instance, signal, std::move(wrapped), after));
  }

 private:
  GtkWidget* widget_;  // one reference held
  std::vector<SignalConnection> connections_;
};

}  // namespace widgets
