// Helpers for the tests of the small fixed windows (About, Preferences): the real pointer moved
// over a control, the cursor a control shows, checks that a control's text fits in the window
// and beside its neighbour, the font density of a high-density desktop, and screenshots on
// request (VIEWER_SCREENSHOT_DIR).
#pragma once

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <string>

#include "widgets/gtk_environment.h"

namespace app_test {

// Moves the pointer to the middle of `widget` (in screen coordinates) through the X server.
inline bool PointerTo(GtkWidget* widget) {
  if (!widget->window) return false;
  int x = 0, y = 0;
  gdk_window_get_origin(widget->window, &x, &y);
  if (GTK_WIDGET_NO_WINDOW(widget)) {
    x += widget->allocation.x;
    y += widget->allocation.y;
  }
  gdk_display_warp_pointer(gdk_display_get_default(), gdk_screen_get_default(),
                           x + widget->allocation.width / 2, y + widget->allocation.height / 2);
  gdk_display_sync(gdk_display_get_default());
  return true;
}

// The cursor type shown over `widget`'s own window; GDK_LAST_CURSOR when it sets none.
inline GdkCursorType WidgetCursor(GtkWidget* widget) {
  GdkCursor* cursor = widget->window ? gdk_window_get_cursor(widget->window) : nullptr;
  return cursor ? gdk_cursor_get_cursor_type(cursor) : GDK_LAST_CURSOR;
}

// `widget` got at least its natural size and lies wholly inside `window`.
inline void ExpectFitsInWindow(GtkWidget* widget, GtkWidget* window) {
  GtkRequisition natural;
  gtk_widget_size_request(widget, &natural);
  const GtkAllocation& a = widget->allocation;
  const char* name = G_OBJECT_TYPE_NAME(widget);
  EXPECT_GE(a.width, natural.width) << name;
  EXPECT_GE(a.height, natural.height) << name;
  int x = 0, y = 0;
  gtk_widget_translate_coordinates(widget, window, 0, 0, &x, &y);
  EXPECT_GE(x, 0) << name;
  EXPECT_GE(y, 0) << name;
  EXPECT_LE(x + a.width, window->allocation.width) << name;
  EXPECT_LE(y + a.height, window->allocation.height) << name;
}

// The two widgets' rectangles (in their common window) do not intersect.
inline void ExpectNoOverlap(GtkWidget* a, GtkWidget* b) {
  GtkWidget* top = gtk_widget_get_toplevel(a);
  int ax = 0, ay = 0, bx = 0, by = 0;
  gtk_widget_translate_coordinates(a, top, 0, 0, &ax, &ay);
  gtk_widget_translate_coordinates(b, top, 0, 0, &bx, &by);
  const bool apart = ax + a->allocation.width <= bx || bx + b->allocation.width <= ax ||
                     ay + a->allocation.height <= by || by + b->allocation.height <= ay;
  EXPECT_TRUE(apart) << G_OBJECT_TYPE_NAME(a) << " and " << G_OBJECT_TYPE_NAME(b);
}

// Fonts at `pixels_per_inch`, as a desktop of that density sets them, for one scope.
class ScopedFontDensity {
 public:
  explicit ScopedFontDensity(int pixels_per_inch) {
    g_object_set(gtk_settings_get_default(), "gtk-xft-dpi", pixels_per_inch * 1024, nullptr);
  }
  ~ScopedFontDensity() { g_object_set(gtk_settings_get_default(), "gtk-xft-dpi", -1, nullptr); }
  ScopedFontDensity(const ScopedFontDensity&) = delete;
  ScopedFontDensity& operator=(const ScopedFontDensity&) = delete;
};

// With VIEWER_SCREENSHOT_DIR set, saves the screen as NAME.png there, for a person to look at.
inline void SaveScreenshot(const std::string& name) {
  const char* dir = std::getenv("VIEWER_SCREENSHOT_DIR");
  if (!dir || !*dir) return;
  widgets_test::Pump(200);
  const std::string command =
      "import -window root '" + std::string(dir) + "/" + name + ".png' 2>/dev/null";
  EXPECT_EQ(std::system(command.c_str()), 0);
}

}  // namespace app_test
