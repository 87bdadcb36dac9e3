// A drop-down list of texts with no free text (a GtkComboBox of text items).
//
// OnSelect reports a user's choice only: SetItemIndex, Clear and Add change the list and the
// selection without firing it, so a form that fills itself never runs its own selection handler.
// Main thread only.
#pragma once

#include <functional>
#include <string>

#include "widgets/control.h"

namespace widgets {

class DropDown : public Control {
 public:
  DropDown();

  void Clear();
  void Add(const std::string& text);
  int Count() const { return count_; }
  // The selected item, -1 when none.
  int ItemIndex() const;
  // Selects item `index` (-1: none); indexes outside the list select none.
  void SetItemIndex(int index);
  std::string Text(int index) const;

  // A user chose an item (also the one already selected).
  std::function<void()> OnSelect;

 private:
  int count_ = 0;
  int muted_ = 0;  // our own changes are under way
};

}  // namespace widgets
