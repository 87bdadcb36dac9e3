// A one-line text label that can also act as a link: colour, bold and underline, its own mouse
// cursor, click and mouse enter/leave callbacks. The text is plain (never markup).
//
// The label sits in an event box with a window of its own, for the cursor and the mouse; its
// background is the theme's unless SetColor gives the colour of the panel it sits on.
// Main thread only.
#pragma once

#include <functional>
#include <string>

#include "widgets/color.h"
#include "widgets/control.h"
#include "widgets/screen_cursor.h"

namespace widgets {

class Label : public Control {
 public:
  explicit Label(const std::string& caption = "");

  void SetCaption(const std::string& caption);
  std::string Caption() const;
  // Background; kDefaultColor: the theme's.
  void SetColor(ColorValue color);
  // kDefaultColor: the theme's text colour.
  void SetFontColor(ColorValue color);
  ColorValue FontColor() const { return color_; }
  void SetFontStyle(bool bold, bool underline);
  // Horizontal alignment of the text inside the label's own width (0 left, 0.5 centre, 1 right).
  void SetAlignment(float x);
  // Cursor over the label; kDefault: the parent's.
  void SetCursor(Cursor cursor);

  // Width and height of the text as laid out now, in pixels.
  int TextWidth() const;
  int TextHeight() const;

  GtkLabel* LabelWidget() const { return label_; }

  std::function<void()> OnClick;
  std::function<void()> OnMouseEnter;
  std::function<void()> OnMouseLeave;

 private:
  void ApplyAttributes();

  GtkLabel* label_;
  ColorValue color_ = kDefaultColor;
  bool bold_ = false;
  bool underline_ = false;
};

}  // namespace widgets
