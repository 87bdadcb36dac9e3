#include "widgets/screen_cursor.h"

namespace widgets {
namespace {

TCursor g_cursor = TCursor::crDefault;
TCursor g_before_busy = TCursor::crDefault;
int g_busy_depth = 0;

GdkCursor* NewGdkCursor(GdkDisplay* display, TCursor cursor) {
  switch (cursor) {
    case TCursor::crHourGlass:
      return gdk_cursor_new_for_display(display, GDK_WATCH);
    case TCursor::crHandPoint:
      return gdk_cursor_new_for_display(display, GDK_HAND2);
    case TCursor::crDefault:
      break;
  }
  return nullptr;  // the parent's (the default arrow)
}

void SetOn(GdkWindow* window, TCursor cursor) {
  GdkCursor* c = NewGdkCursor(gdk_drawable_get_display(window), cursor);
  gdk_window_set_cursor(window, c);
  if (c) gdk_cursor_unref(c);
}

}  // namespace

void SetScreenCursor(TCursor cursor) {
  g_cursor = cursor;
  GList* tops = gtk_window_list_toplevels();
  for (GList* l = tops; l; l = l->next) ApplyScreenCursorTo(GTK_WIDGET(l->data));
  g_list_free(tops);
  gdk_flush();
}

TCursor ScreenCursor() { return g_cursor; }

void ApplyScreenCursorTo(GtkWidget* toplevel) {
  if (toplevel->window) SetOn(toplevel->window, g_cursor);
}

void SetWidgetCursor(GtkWidget* widget, TCursor cursor) {
  gtk_widget_realize(widget);
  if (widget->window) SetOn(widget->window, cursor);
}

BusyCursor::BusyCursor() {
  if (g_busy_depth++ == 0) {
    g_before_busy = g_cursor;
    SetScreenCursor(TCursor::crHourGlass);
  }
}

BusyCursor::~BusyCursor() {
  if (--g_busy_depth == 0) SetScreenCursor(g_before_busy);
}

}  // namespace widgets
