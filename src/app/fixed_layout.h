// The small fixed layouts of the About and Preferences windows: controls placed at design
// positions (pixels at 96 per inch) scaled to the density of the screen, with sizes taken from
// the controls' own texts where a design size would cut them off. Main thread only.
#pragma once

#include <gtk/gtk.h>

#include <initializer_list>

namespace widgets {
class Form;
class Label;
}

namespace app {

class FixedLayout {
 public:
  // Fills `form`'s client area and makes it a small window of its own: centred on the screen, in
  // the theme's window colour, scaled to the density of the screen that shows it.
  explicit FixedLayout(widgets::Form& form);
  // Gives `labels` the window's colour as their background.
  static void OnWindowColor(std::initializer_list<widgets::Label*> labels);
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
  // Where Put placed `widget`'s top; that plus its natural height. Its left plus its natural
  // width.
  int Top(GtkWidget* widget) const;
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
