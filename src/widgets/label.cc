/*
 * Builds a label inside an event box so that it can get button and crossing events, and turns a
 * left-button release on an enabled label into OnClick, while enter and leave only notify. Font
 * colour, bold and underline are kept in fields and rebuilt into one Pango attribute list whenever
 * any of them changes, so setting one never drops the others. The background colour goes on the
 * event box, not on the label.
 */
#include "widgets/label.h"

namespace widgets {

Label::Label(const std::string& caption) : Control(gtk_event_box_new()) {
  GtkWidget* box = Widget();
  // The event box's window gets only the events in its mask, so without these the click and
  // crossing handlers below would never run.
  gtk_widget_add_events(box, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK |
                                 GDK_ENTER_NOTIFY_MASK | GDK_LEAVE_NOTIFY_MASK);
  label_ = GTK_LABEL(gtk_label_new(caption.c_str()));
  // Left-aligned and vertically centred; SetAlignment changes only the horizontal part and keeps
  // 0.5.
  gtk_misc_set_alignment(GTK_MISC(label_), 0.0f, 0.5f);
  gtk_container_add(GTK_CONTAINER(box), GTK_WIDGET(label_));
  gtk_widget_show(GTK_WIDGET(label_));
  gtk_widget_show(box);

  ConnectHandler<gboolean(GtkWidget*, GdkEventButton*)>(
      box, "button-release-event", [this](GtkWidget*, GdkEventButton* e) -> gboolean {
        // Only button 1, and only on release, counts as a click. FALSE for other buttons or a
        // disabled label lets the event go on to the parent; TRUE after OnClick stops it there.
        if (e->button != 1 || !Enabled()) return FALSE;
        if (OnClick) OnClick();
        return TRUE;
      });
  ConnectHandler<gboolean(GtkWidget*, GdkEventCrossing*)>(
      box, "enter-notify-event", [this](GtkWidget*, GdkEventCrossing*) -> gboolean {
        if (OnMouseEnter) OnMouseEnter();
        // FALSE so the crossing still reaches other handlers.
        return FALSE;
      });
  ConnectHandler<gboolean(GtkWidget*, GdkEventCrossing*)>(
      box, "leave-notify-event", [this](GtkWidget*, GdkEventCrossing*) -> gboolean {
        if (OnMouseLeave) OnMouseLeave();
        return FALSE;
      });
}

void Label::SetCaption(const std::string& caption) { gtk_label_set_text(label_, caption.c_str()); }

std::string Label::Caption() const { return gtk_label_get_text(label_); }

void Label::SetFontColor(ColorValue color) {
  color_ = color;
  ApplyAttributes();
}

void Label::SetFontStyle(bool bold, bool underline) {
  bold_ = bold;
  underline_ = underline;
  ApplyAttributes();
}

void Label::SetAlignment(float x) { gtk_misc_set_alignment(GTK_MISC(label_), x, 0.5f); }

void Label::SetColor(ColorValue color) {
  // Both kDefaultColor and kNoColor clear the override with nullptr, which gives back the theme's
  // background.
  if (color == kDefaultColor || color == kNoColor) {
    gtk_widget_modify_bg(Widget(), GTK_STATE_NORMAL, nullptr);
    return;
  }
  GdkColor c = ColorToGdk(color);
  gtk_widget_modify_bg(Widget(), GTK_STATE_NORMAL, &c);
}

void Label::SetCursor(Cursor cursor) { SetWidgetCursor(Widget(), cursor); }

int Label::TextWidth() const {
  int w = 0;
  // Measured from the label's current layout, so the result follows the caption and attributes as
  // set now.
  pango_layout_get_pixel_size(gtk_label_get_layout(label_), &w, nullptr);
  return w;
}

int Label::TextHeight() const {
  int h = 0;
  pango_layout_get_pixel_size(gtk_label_get_layout(label_), nullptr, &h);
  return h;
}

void Label::ApplyAttributes() {
  // A fresh list each time, rebuilt from all three fields: SetFontStyle(true, false) after
  // SetFontColor keeps the colour and adds bold.
  PangoAttrList* attrs = pango_attr_list_new();
  if (color_ != kDefaultColor && color_ != kNoColor) {
    GdkColor c = ColorToGdk(color_);
    pango_attr_list_insert(attrs, pango_attr_foreground_new(c.red, c.green, c.blue));
  }
  if (bold_) pango_attr_list_insert(attrs, pango_attr_weight_new(PANGO_WEIGHT_BOLD));
  if (underline_) pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
  gtk_label_set_attributes(label_, attrs);
  // The label holds its own reference to the list, so dropping this one leaves the attributes in
  // place.
  pango_attr_list_unref(attrs);
}

}  // namespace widgets
