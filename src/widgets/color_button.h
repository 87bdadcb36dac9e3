// A colour button: a push button showing a swatch of its colour. A left click opens the colour
// dialog; choosing a colour there sets it and fires OnColorChanged, while Cancel, Esc or closing
// the dialog changes nothing. OnMouseUp reports every mouse button released on the button, so an
// owner can give the right button a meaning of its own. SetColor fires nothing.
//
// The dialog runs a nested loop while the button's window is held in use (see form.h); the
// owner's OnColorChanged runs after it closed. Main thread only.
#pragma once

#include <functional>
#include <string>

#include "widgets/color.h"
#include "widgets/control.h"

namespace widgets {

class ColorButton : public Control {
 public:
  // `swatch` is the side of the colour square, `border` the gap around it, in pixels.
  explicit ColorButton(int swatch = 16, int border = 2);

  // Side of the colour square and the gap around it, in pixels.
  void SetSwatchSize(int swatch, int border);
  ColorValue Color() const { return color_; }
  void SetColor(ColorValue color);
  // Title of the colour dialog.
  void SetDialogTitle(const std::string& title) { dialog_title_ = title; }
  const std::string& DialogTitle() const { return dialog_title_; }

  std::function<void()> OnColorChanged;
  std::function<void(guint button)> OnMouseUp;

 private:
  void ChooseColor();

  GtkWidget* swatch_;
  GtkWidget* frame_;
  ColorValue color_ = 0;
  std::string dialog_title_ = "Color";
};

}  // namespace widgets
