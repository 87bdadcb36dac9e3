// A whole-number spin box. SetValue fires OnChange when the value changes, as typing a whole
// number (each key, not only Enter) or the arrows do; OnEditingDone runs when the user ends editing (Enter or the focus leaving).
// Main thread only.
#pragma once

#include <functional>

#include "widgets/control.h"

namespace widgets {

class SpinEdit : public Control {
 public:
  SpinEdit(int min_value, int max_value);

  int Value() const;
  // Clamped to the range.
  void SetValue(int value);
  void SetRange(int min_value, int max_value);
  void SelectAll();

  std::function<void()> OnChange;
  std::function<void()> OnEditingDone;

 private:
  bool taking_text_over_ = false;
};

}  // namespace widgets
