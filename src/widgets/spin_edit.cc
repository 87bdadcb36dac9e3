/*
 * Builds a whole-number GTK spin button and turns its signals into two callbacks: value changes,
 * by arrows, SetValue or typed digits, reach OnChange, and Enter or the focus leaving reach
 * OnEditingDone. The "changed" handler commits typed text at once through gtk_spin_button_update,
 * guarded by taking_text_over_.
 */
#include "widgets/spin_edit.h"

#include <algorithm>
#include <string_view>

namespace widgets {
namespace {

// Accepts an optional leading minus and at least one digit: "-12" passes, while "", "-", "+3" and
// "1.5" do not.
bool IsWholeNumber(std::string_view text) {
  if (!text.empty() && text.front() == '-') text.remove_prefix(1);
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return c >= '0' && c <= '9';
  });
}

}  // namespace

SpinEdit::SpinEdit(int min_value, int max_value)
    : Control(gtk_spin_button_new_with_range(min_value, max_value, 1)) {
  gtk_spin_button_set_digits(GTK_SPIN_BUTTON(Widget()), 0);
  gtk_spin_button_set_numeric(GTK_SPIN_BUTTON(Widget()), TRUE);
  gtk_widget_show(Widget());
  ConnectHandler<void(GtkSpinButton*)>(Widget(), "value-changed", [this](GtkSpinButton*) {
    if (OnChange) OnChange();
  });
  // A spin button takes typed text over only on Enter or leaving it; a whole number typed is a
  // change of the value at once, as an arrow is.
  ConnectHandler<void(GtkEditable*)>(Widget(), "changed", [this](GtkEditable*) {
    // The flag stops re-entry: the update may rewrite the entry's text (a clamped 500 becomes
    // "100"), which emits "changed" again.
    if (taking_text_over_ || !IsWholeNumber(gtk_entry_get_text(GTK_ENTRY(Widget())))) return;
    taking_text_over_ = true;
    gtk_spin_button_update(GTK_SPIN_BUTTON(Widget()));
    taking_text_over_ = false;
  });
  ConnectHandler<void(GtkEntry*)>(Widget(), "activate", [this](GtkEntry*) {
    if (OnEditingDone) OnEditingDone();
  });
  ConnectHandler<gboolean(GtkWidget*, GdkEventFocus*)>(
      Widget(), "focus-out-event", [this](GtkWidget*, GdkEventFocus*) -> gboolean {
        if (OnEditingDone) OnEditingDone();
        // FALSE lets GTK's own focus-out handling run too, so the spin button still commits its
        // text.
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
