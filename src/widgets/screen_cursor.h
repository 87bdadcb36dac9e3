// The screen cursor: one cursor shown over every toplevel window of the program, as the hourglass
// during loads and expansions. Windows shown later get it too (Form::Show applies it).
// Main thread only.
#pragma once

#include <gtk/gtk.h>

namespace widgets {

enum class Cursor { kDefault, kHourGlass, kHandPoint };

// Shows `cursor` over every toplevel window now and over forms shown later, and flushes the
// display so it appears before a long operation starts.
void SetScreenCursor(Cursor cursor);
Cursor ScreenCursor();
// Puts the current screen cursor on one toplevel (no-op before it is realized).
void ApplyScreenCursorTo(GtkWidget* toplevel);
// A cursor for one widget's own GdkWindow (an event box around a link label): kDefault
// removes it. A widget without a window of its own would change its parent's cursor.
void SetWidgetCursor(GtkWidget* widget, Cursor cursor);

// The hourglass for a scope, nesting: the outermost BusyCursor sets it and restores the cursor
// that was shown before it; inner ones change nothing.
class BusyCursor {
 public:
  BusyCursor();
  ~BusyCursor();
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
};

}  // namespace widgets
