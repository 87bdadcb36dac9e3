/*
 * Wraps a text combo box and counts its items itself in count_. Each change made through this
 * class raises muted_ while it runs, so the changed signal it causes is swallowed and OnSelect
 * fires only for the user's choices.
 */
#include "widgets/drop_down.h"

#include "base/scoped_increment.h"

namespace widgets {

DropDown::DropDown() : Control(gtk_combo_box_new_text()) {
  gtk_widget_show(Widget());
  ConnectHandler<void(GtkComboBox*)>(Widget(), "changed", [this](GtkComboBox*) {
    if (muted_ == 0 && OnSelect) OnSelect();
  });
}

void DropDown::Clear() {
  base::ScopedIncrement mute(muted_);
  // Removes from the last item down, so each index stays valid while count_ shrinks to 0.
  for (; count_ > 0; --count_) gtk_combo_box_remove_text(GTK_COMBO_BOX(Widget()), count_ - 1);
}

void DropDown::Add(const std::string& text) {
  base::ScopedIncrement mute(muted_);
  gtk_combo_box_append_text(GTK_COMBO_BOX(Widget()), text.c_str());
  ++count_;
}

int DropDown::ItemIndex() const { return gtk_combo_box_get_active(GTK_COMBO_BOX(Widget())); }

void DropDown::SetItemIndex(int index) {
  base::ScopedIncrement mute(muted_);
  // An index outside the list, such as 5 in a 3-item list, becomes -1 and clears the selection.
  gtk_combo_box_set_active(GTK_COMBO_BOX(Widget()), index >= 0 && index < count_ ? index : -1);
}

std::string DropDown::Text(int index) const {
  GtkTreeModel* model = gtk_combo_box_get_model(GTK_COMBO_BOX(Widget()));
  GtkTreeIter iter;
  // An index with no item yields an empty string.
  if (!gtk_tree_model_iter_nth_child(model, &iter, nullptr, index)) return {};
  gchar* text = nullptr;
  gtk_tree_model_get(model, &iter, 0, &text, -1);
  std::string result = text ? text : "";
  g_free(text);
  return result;
}

}  // namespace widgets
