// Push buttons, toggle buttons and check boxes with a plain caption.
//
// Button::Click and a user's click both run OnClick, and only while the button is enabled.
// ToggleButton::SetDown (and CheckBox::SetChecked) changes the state and fires OnChange when the
// state changed, as a user's toggle does. Main thread only.
#pragma once

#include <functional>
#include <string>

#include "widgets/control.h"

namespace widgets {

class Button : public Control {
 public:
  explicit Button(const std::string& caption);

  void SetCaption(const std::string& caption);
  std::string Caption() const;
  // Runs OnClick as a user's click would; nothing while disabled or hidden.
  void Click();

  std::function<void()> OnClick;
};

class ToggleButton : public Control {
 public:
  explicit ToggleButton(const std::string& caption);

  void SetCaption(const std::string& caption);
  std::string Caption() const;
  bool Down() const;
  // Fires OnChange when the state changes.
  void SetDown(bool down);
  // Flips the state (OnChange fires).
  void Toggle() { SetDown(!Down()); }

  std::function<void()> OnChange;

 protected:
  // `widget` is a new GtkToggleButton or one of its kinds.
  explicit ToggleButton(GtkWidget* widget);
};

// The side of a GtkCheckButton's tick box in pixels, for check buttons made without CheckBox.
void SetCheckIndicatorSize(GtkWidget* check_button, int pixels);
int CheckIndicatorSize(GtkWidget* check_button);

// A check box: a tick box with its caption beside it.
class CheckBox : public ToggleButton {
 public:
  explicit CheckBox(const std::string& caption);

  bool Checked() const { return Down(); }
  void SetChecked(bool checked) { SetDown(checked); }
  // Side of the tick box in pixels (the toolkit's is 13), so that it grows with the text on a
  // dense screen.
  void SetIndicatorSize(int pixels) { SetCheckIndicatorSize(Widget(), pixels); }
  int IndicatorSize() const { return CheckIndicatorSize(Widget()); }
};

}  // namespace widgets
