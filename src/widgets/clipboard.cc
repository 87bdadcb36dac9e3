#include "widgets/clipboard.h"

#include <gtk/gtk.h>

#include "widgets/signal.h"

namespace widgets {
namespace {

// The text the clipboard hands out; owned by GTK's user data until cleared.
void GetText(GtkClipboard*, GtkSelectionData* selection, guint, gpointer data) {
  CallGuarded("clipboard get", [&] {
    const std::string& text = *static_cast<const std::string*>(data);
    gtk_selection_data_set_text(selection, text.data(), static_cast<gint>(text.size()));
  });
}

void ClearText(GtkClipboard*, gpointer data) { delete static_cast<std::string*>(data); }

}  // namespace

bool SetClipboardText(std::string text) {
  if (!gdk_display_get_default()) return false;
  // The selection protocol carries a 32-bit length.
  if (text.size() > static_cast<size_t>(G_MAXINT)) return false;
  GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
  GtkTargetList* list = gtk_target_list_new(nullptr, 0);
  gtk_target_list_add_text_targets(list, 0);
  gint count = 0;
  GtkTargetEntry* targets = gtk_target_table_new_from_list(list, &count);
  gtk_target_list_unref(list);
  // Once GTK accepts it, the heap copy is GTK's: ClearText frees it when the clipboard changes
  // hands. A refused call never sees ClearText.
  auto* owned = new std::string(std::move(text));
  gboolean ok = gtk_clipboard_set_with_data(clipboard, targets, static_cast<guint>(count), GetText,
                                            ClearText, owned);
  gtk_target_table_free(targets, count);
  if (!ok) {
    delete owned;
    return false;
  }
  // Lets a clipboard manager keep the text after the program ends.
  gtk_clipboard_set_can_store(clipboard, nullptr, 0);
  return true;
}

std::optional<std::string> ReadClipboardText() {
  if (!gdk_display_get_default()) return std::nullopt;
  gchar* text = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
  if (!text) return std::nullopt;
  std::string result(text);
  g_free(text);
  return result;
}

}  // namespace widgets
