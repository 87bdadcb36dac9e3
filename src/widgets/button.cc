/*
 * Wraps GTK push, toggle and check buttons. Each constructor shows its widget and connects
 * "clicked" or "toggled" to OnClick or OnChange, so code-driven and user actions reach the same
 * callback. CheckBox reuses ToggleButton's protected constructor with a check-button widget. The
 * tick box size is set per widget through a resource style declared once for the process.
 */
#include "widgets/button.h"

#include <set>

namespace widgets {

Button::Button(const std::string& caption) : Control(gtk_button_new_with_label(caption.c_str())) {
  gtk_widget_show(Widget());
  // OnClick is read at each emission, so it may be assigned after construction.
  ConnectHandler<void(GtkButton*)>(Widget(), "clicked", [this](GtkButton*) {
    if (OnClick) OnClick();
  });
}

void Button::SetCaption(const std::string& caption) {
  gtk_button_set_label(GTK_BUTTON(Widget()), caption.c_str());
}

std::string Button::Caption() const {
  const char* t = gtk_button_get_label(GTK_BUTTON(Widget()));
  // A button without a label gives the empty text.
  return t ? t : "";
}

void Button::Click() {
  // Without this check, Click would emit "clicked" on a disabled or hidden button, against the
  // rule that OnClick runs only while the button is enabled.
  if (!GTK_WIDGET_IS_SENSITIVE(Widget()) || !Visible()) return;
  gtk_button_clicked(GTK_BUTTON(Widget()));
}

ToggleButton::ToggleButton(const std::string& caption)
    : ToggleButton(gtk_toggle_button_new_with_label(caption.c_str())) {}

ToggleButton::ToggleButton(GtkWidget* widget) : Control(widget) {
  gtk_widget_show(Widget());
  ConnectHandler<void(GtkToggleButton*)>(Widget(), "toggled", [this](GtkToggleButton*) {
    if (OnChange) OnChange();
  });
}

void ToggleButton::SetCaption(const std::string& caption) {
  gtk_button_set_label(GTK_BUTTON(Widget()), caption.c_str());
}

std::string ToggleButton::Caption() const {
  const char* t = gtk_button_get_label(GTK_BUTTON(Widget()));
  return t ? t : "";
}

CheckBox::CheckBox(const std::string& caption)
    : ToggleButton(gtk_check_button_new_with_label(caption.c_str())) {}

void SetCheckIndicatorSize(GtkWidget* check_button, int pixels) {
  // A style property: only a resource style sets it, matched here by the widget's name. Each
  // size is declared once for the process.
  static std::set<int> declared;
  // For example, 16 pixels gives the name "viewer-check-16", and the style of that name applies to
  // any widget whose path ends in it.
  const std::string name = "viewer-check-" + std::to_string(pixels);
  // insert reports true only for a new size, so each size's resource text is parsed once; later
  // calls only rename the widget.
  if (declared.insert(pixels).second) {
    const std::string rc = "style \"" + name + "\" { GtkCheckButton::indicator-size = " +
                           std::to_string(pixels) + " }\nwidget \"*." + name + "\" style \"" +
                           name + "\"\n";
    gtk_rc_parse_string(rc.c_str());
  }
  gtk_widget_set_name(check_button, name.c_str());
  // Makes the widget pick up the style of its new name now.
  gtk_widget_reset_rc_styles(check_button);
}

int CheckIndicatorSize(GtkWidget* check_button) {
  gint size = 0;
  // Reads the style value in effect, which may come from any matching style, not just the last
  // size set here.
  gtk_widget_style_get(check_button, "indicator-size", &size, nullptr);
  return size;
}

bool ToggleButton::Down() const {
  return gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(Widget()));
}

void ToggleButton::SetDown(bool down) {
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(Widget()), down);
}

}  // namespace widgets
