// The caption of a GTK menu item, which both the menu bar's and the pop-up menus' items keep in
// the label GTK puts inside the item. An item without a label (a separator) has no caption.
// Main thread only.
#pragma once

#include <gtk/gtk.h>

#include <string>

namespace widgets {

inline void SetMenuItemCaption(GtkMenuItem* item, const std::string& caption) {
  GtkWidget* label = gtk_bin_get_child(GTK_BIN(item));
  if (label && GTK_IS_LABEL(label)) gtk_label_set_text(GTK_LABEL(label), caption.c_str());
}

inline std::string MenuItemCaption(GtkMenuItem* item) {
  GtkWidget* label = gtk_bin_get_child(GTK_BIN(item));
  if (!label || !GTK_IS_LABEL(label)) return "";
  return gtk_label_get_text(GTK_LABEL(label));
}

}  // namespace widgets
