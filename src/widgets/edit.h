// A one-line text edit with a grey placeholder text shown while it is empty (GTK 2's entry has
// none: it is drawn over the empty text area after the entry's own drawing).
//
// SetText fires OnChange when the text changes, as typing does. OnEnter and OnExit follow the
// keyboard focus of the edit inside its window (taken from the window's focus changes, so making
// the focused edit insensitive counts as leaving it). Main thread only.
#pragma once

#include <functional>
#include <string>

#include "widgets/color.h"
#include "widgets/control.h"

namespace widgets {

class Edit : public Control {
 public:
  Edit();

  void SetText(const std::string& text);
  std::string Text() const;
  // "" shows none.
  void SetPlaceholder(const std::string& text);
  const std::string& Placeholder() const { return placeholder_; }
  // Background of the text area; kDefaultColor: the theme's.
  void SetColor(ColorValue color);
  ColorValue Color() const { return color_; }
  void SelectAll();

  GtkEntry* EntryWidget() const { return GTK_ENTRY(Widget()); }

  std::function<void()> OnChange;
  std::function<void()> OnEnter;
  std::function<void()> OnExit;

 private:
  gboolean OnExpose(GdkEventExpose* event);
  void OnFocusMoved(GtkWidget* focus);

  std::string placeholder_;
  ColorValue color_ = kDefaultColor;
  bool focused_ = false;
  SignalConnection set_focus_;  // on the toplevel, connected once the edit has one
};

}  // namespace widgets
