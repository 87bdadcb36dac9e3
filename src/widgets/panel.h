// A panel: a coloured area holding other controls, laid out as a vertical or horizontal box, or
// at fixed positions (the owner places each child with Move, for layouts computed in code).
// Main thread only.
#pragma once

#include <gtk/gtk.h>

#include "widgets/color.h"
#include "widgets/control.h"

namespace widgets {

enum class PanelLayout { kVertical, kHorizontal, kFixed };

class Panel : public Control {
 public:
  explicit Panel(PanelLayout layout, int spacing = 0);

  // Background; kDefaultColor: the theme's.
  void SetColor(ColorValue color);
  PanelLayout Layout() const { return layout_; }
  // The container children go into: a GtkBox, or a GtkFixed for kFixed.
  GtkWidget* Container() const { return inner_; }

  // Box layouts: appends `child` at the start (left or top) or at the end.
  void PackStart(GtkWidget* child, bool expand = false, int padding = 0);
  void PackEnd(GtkWidget* child, bool expand = false, int padding = 0);
  // Fixed layout: puts `child` at (x, y), or moves it there (no relayout when it is there).
  void Put(GtkWidget* child, int x, int y);
  void Move(GtkWidget* child, int x, int y);

 private:
  PanelLayout layout_;
  GtkWidget* inner_;
};

}  // namespace widgets
