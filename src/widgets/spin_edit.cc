#include "widgets/spin_edit.h"

namespace widgets {

SpinEdit::SpinEdit(int min_value, int max_value)
    : Control(gtk_spin_button_new_with_range(min_value, max_value, 1)) {
  gtk_spin_button_set_digits(GTK_SPIN_BUTTON(Widget()), 0);
  gtk_spin_button_set_numeric(GTK_SPIN_BUTTON(Widget()), TRUE);
  gtk_widget_show(Widget());
  ConnectHandler<void(GtkSpinButton*)>(Widget(), "value-changed", [this](GtkSpinButton*) {
    if (OnChange) OnChange();
  });
  ConnectHandler<void(GtkEntry*)>(Widget(), "activate", [this](GtkEntry*) {
    if (OnEditingDone) OnEditingDone();
  });
  ConnectHandler<gboolean(GtkWidget*, GdkEventFocus*)>(
      Widget(), "focus-out-event", [this](GtkWidget*, GdkEventFocus*) -> gboolean {
        if (OnEditingDone) OnEditingDone();
        return FALSE;
      });
}

int SpinEdit::Value() const {
  return gtk_spin_button_get_value_as_int(GTK_SPIN_BUTTON(Widget()));
}

void SpinEdit::SetValue(int value) { gtk_spin_button_set_value(GTK_SPIN_BUTTON(Widget()), value); }

void SpinEdit::SetRange(int min_value, int max_value) {
  gtk_spin_button_set_range(GTK_SPIN_BUTTON(Widget()), min_value, max_value);
}

void SpinEdit::SelectAll() { gtk_editable_select_region(GTK_EDITABLE(Widget()), 0, -1); }

}  // namespace widgets
