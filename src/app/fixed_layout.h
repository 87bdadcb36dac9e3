// The small fixed layouts of the About and Preferences windows: controls placed at design
// positions (pixels at 96 per inch) scaled to the density of the screen, with sizes taken from
// the controls' own texts where a design size would cut them off. Main thread only.
#pragma once

#include <gtk/gtk.h>

namespace widgets {
class Form;
}

namespace app {

class FixedLayout {
 public:
  // Fills `form`'s client area; `pixels_per_inch` scales every design value.
  FixedLayout(widgets::Form& form, int pixels_per_inch);
  FixedLayout(const FixedLayout&) = delete;
  FixedLayout& operator=(const FixedLayout&) = delete;

  int pixels_per_inch() const { return pixels_per_inch_; }
  // A design value in pixels of this screen.
  int Scale(int design) const;
  // Places `widget` with its top-left corner at (x, y) in pixels of this screen.
  void Put(GtkWidget* widget, int x, int y);
  // The widget's natural width and height in pixels.
  static int NaturalWidth(GtkWidget* widget);
  static int NaturalHeight(GtkWidget* widget);
  // Where Put placed `widget` plus its natural width; its top plus its natural height.
  int Right(GtkWidget* widget) const;
  int Bottom(GtkWidget* widget) const;
  // Makes the client area `width` x `height` pixels, or larger where a control reaches further
  // (keeping a margin of `margin` pixels), and fixes the window's size.
  void FixClientSize(int width, int height, int margin);

 private:
  GtkWidget* fixed_;
  widgets::Form& form_;
  int pixels_per_inch_;
};

}  // namespace app
