/*
 * Wraps a GtkEntry and adds what it lacks: OnChange on each text change, a placeholder painted
 * after the entry's own expose, and OnEnter and OnExit taken from the toplevel's focus changes.
 * The set-focus handler is reconnected whenever the edit lands in another toplevel, and focused_
 * remembers the last state so each change fires once.
 */
#include "widgets/edit.h"

namespace widgets {

Edit::Edit() : Control(gtk_entry_new()) {
  gtk_widget_show(Widget());
  ConnectHandler<void(GtkEditable*)>(Widget(), "changed", [this](GtkEditable*) {
    if (OnChange) OnChange();
  });
  // Connected after the default handler, so the placeholder is drawn over the entry's own empty
  // text area, not under it.
  ConnectHandler<gboolean(GtkWidget*, GdkEventExpose*)>(
      Widget(), "expose-event",
      [this](GtkWidget*, GdkEventExpose* e) -> gboolean { return OnExpose(e); }, true);
  // Focus is followed on the toplevel's set-focus, which also reports the focus leaving an edit
  // that became insensitive; the toplevel is known once the edit is packed into a window.
  ConnectHandler<void(GtkWidget*, GtkWidget*)>(
      Widget(), "hierarchy-changed", [this](GtkWidget* w, GtkWidget*) {
        GtkWidget* top = gtk_widget_get_toplevel(w);
        // Drops the previous window's handler first, so an edit moved between windows follows only
        // its current one.
        set_focus_.Disconnect();
        if (!GTK_IS_WINDOW(top)) return;
        set_focus_ = Connect<void(GtkWindow*, GtkWidget*)>(
            top, "set-focus", [this](GtkWindow*, GtkWidget* focus) {
              // This handler is connected with Connect directly, not through ConnectHandler, so it
              // holds the window in use itself.
              WidgetGuard guard(Widget());
              OnFocusMoved(focus);
            });
      });
}

void Edit::SetText(const std::string& text) {
  // Only a different text is set, so OnChange fires only for a real change.
  if (text != Text()) gtk_entry_set_text(EntryWidget(), text.c_str());
}

std::string Edit::Text() const { return gtk_entry_get_text(EntryWidget()); }

void Edit::SetPlaceholder(const std::string& text) {
  placeholder_ = text;
  gtk_widget_queue_draw(Widget());
}

void Edit::SetColor(ColorValue color) {
  color_ = color;
  if (color == kDefaultColor || color == kNoColor) {
    gtk_widget_modify_base(Widget(), GTK_STATE_NORMAL, nullptr);
    return;
  }
  GdkColor c = ColorToGdk(color);
  gtk_widget_modify_base(Widget(), GTK_STATE_NORMAL, &c);
}

void Edit::SelectAll() { gtk_editable_select_region(GTK_EDITABLE(Widget()), 0, -1); }

gboolean Edit::OnExpose(GdkEventExpose* event) {
  GtkEntry* entry = EntryWidget();
  // Expose events also arrive for the entry's outer window; only the text area of an empty entry
  // gets the placeholder.
  if (placeholder_.empty() || event->window != entry->text_area ||
      gtk_entry_get_text_length(entry) > 0)
    return FALSE;
  PangoLayout* layout = gtk_widget_create_pango_layout(Widget(), placeholder_.c_str());
  int text_height = 0;
  pango_layout_get_pixel_size(layout, nullptr, &text_height);
  int area_height = 0;
  gdk_drawable_get_size(entry->text_area, nullptr, &area_height);
  cairo_t* cr = gdk_cairo_create(entry->text_area);
  SetSourceColor(cr, ColorFromRGB(0x80, 0x80, 0x80));
  // The entry's own inner border is 2 pixels in the default themes.
  cairo_move_to(cr, 2, (area_height - text_height) / 2);
  pango_cairo_show_layout(cr, layout);
  cairo_destroy(cr);
  g_object_unref(layout);
  return FALSE;
}

void Edit::OnFocusMoved(GtkWidget* focus) {
  const bool now = focus == Widget();
  // A focus move between two other widgets leaves now equal to focused_ and fires nothing.
  if (now == focused_) return;
  focused_ = now;
  if (now) {
    if (OnEnter) OnEnter();
  } else if (OnExit) {
    OnExit();
  }
}

}  // namespace widgets
