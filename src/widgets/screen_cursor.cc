/*
 * Keeps one program-wide cursor in g_cursor and pushes it onto the GdkWindow of each toplevel that
 * has one. BusyCursor nests through a depth counter and remembers which cursor to restore.
 * SetWidgetCursor leaves the shared state alone and affects a single widget.
 */
#include "widgets/screen_cursor.h"

namespace widgets {
namespace {

Cursor g_cursor = Cursor::kDefault;
Cursor g_before_busy = Cursor::kDefault;
int g_busy_depth = 0;

// kDefault yields nullptr, which gdk_window_set_cursor treats as using the parent window's cursor.
GdkCursor* NewGdkCursor(GdkDisplay* display, Cursor cursor) {
  switch (cursor) {
    case Cursor::kHourGlass: return gdk_cursor_new_for_display(display, GDK_WATCH);
    case Cursor::kHandPoint: return gdk_cursor_new_for_display(display, GDK_HAND2);
    case Cursor::kDefault: break;
  }
  return nullptr;  // the parent's (the default arrow)
}

void SetOn(GdkWindow* window, Cursor cursor) {
  GdkCursor* c = NewGdkCursor(gdk_drawable_get_display(window), cursor);
  gdk_window_set_cursor(window, c);
  // The window keeps its own reference to the cursor, so this one is dropped at once.
  if (c) gdk_cursor_unref(c);
}

}  // namespace

void SetScreenCursor(Cursor cursor) {
  g_cursor = cursor;
  GList* tops = gtk_window_list_toplevels();
  for (GList* l = tops; l; l = l->next) ApplyScreenCursorTo(GTK_WIDGET(l->data));
  g_list_free(tops);
  gdk_flush();
}

Cursor ScreenCursor() { return g_cursor; }

void ApplyScreenCursorTo(GtkWidget* toplevel) {
  if (toplevel->window) SetOn(toplevel->window, g_cursor);
}

void SetWidgetCursor(GtkWidget* widget, Cursor cursor) {
  // Realizing first gives a widget that has a window of its own its GdkWindow, so the cursor can
  // be set at once.
  gtk_widget_realize(widget);
  if (widget->window) SetOn(widget->window, cursor);
}

BusyCursor::BusyCursor() {
  // Only the step from depth 0 to 1 saves the current cursor. When the last destructor brings the
  // depth back to 0 it restores that cursor, overwriting any SetScreenCursor made inside the busy
  // scope.
  if (g_busy_depth++ == 0) {
    g_before_busy = g_cursor;
    SetScreenCursor(Cursor::kHourGlass);
  }
}

BusyCursor::~BusyCursor() {
  if (--g_busy_depth == 0) SetScreenCursor(g_before_busy);
}

}  // namespace widgets
