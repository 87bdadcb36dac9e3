// The open-file and select-folder dialogs.
#include "widgets/open_dialog.h"

#include <glib.h>

#include "widgets/application.h"
#include "widgets/dialog_run.h"
#include "widgets/save_dialog.h"
#include "widgets/signal.h"

namespace widgets {
namespace {

TOpenDialog::Hook& TheHook() {
  static TOpenDialog::Hook hook;
  return hook;
}

gboolean MatchesEntry(const GtkFileFilterInfo* info, gpointer data) {
  return CallGuarded("open file filter", FALSE, [&]() -> gboolean {
    if (!info->display_name) return FALSE;
    const auto& patterns = *static_cast<const std::vector<std::string>*>(data);
    for (const std::string& pattern : patterns) {
      if (TSaveDialog::MatchesPattern(info->display_name, pattern)) return TRUE;
    }
    return FALSE;
  });
}

void FreePatterns(gpointer data) { delete static_cast<std::vector<std::string>*>(data); }

}  // namespace

void TOpenDialog::SetHook(Hook hook) { TheHook() = std::move(hook); }

bool TOpenDialog::Execute(GtkWindow* parent) {
  FileNames.clear();
  if (TheHook()) {
    std::optional<std::vector<std::string>> answer = TheHook()(*this);
    if (!answer || answer->empty()) return false;
    FileNames = std::move(*answer);
    return true;
  }
  Application* app = Application::Current();
  if (!app || app->Terminated()) return false;

  const bool folders = What == Kind::okFolders;
  GtkWidget* dialog = gtk_file_chooser_dialog_new(
      Title.c_str(), parent,
      folders ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN,
      GTK_STOCK_CANCEL, GTK_RESPONSE_CANCEL, GTK_STOCK_OPEN, GTK_RESPONSE_ACCEPT, nullptr);
  g_object_ref_sink(dialog);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  gtk_file_chooser_set_select_multiple(chooser, MultiSelect);

  if (!folders) {
    const std::vector<TSaveDialog::FilterEntry> entries = TSaveDialog::ParseFilter(Filter);
    const size_t selected = FilterIndex >= 1 && static_cast<size_t>(FilterIndex) <= entries.size()
                                ? static_cast<size_t>(FilterIndex - 1)
                                : 0;
    for (size_t i = 0; i < entries.size(); ++i) {
      GtkFileFilter* filter = gtk_file_filter_new();
      gtk_file_filter_set_name(filter, entries[i].Name.c_str());
      gtk_file_filter_add_custom(filter, GTK_FILE_FILTER_DISPLAY_NAME, MatchesEntry,
                                 new std::vector<std::string>(entries[i].Patterns), FreePatterns);
      gtk_file_chooser_add_filter(chooser, filter);
      if (i == selected) gtk_file_chooser_set_filter(chooser, filter);
    }
  }

  if (RunDialog(dialog) == GTK_RESPONSE_ACCEPT) {
    GSList* chosen = gtk_file_chooser_get_filenames(chooser);
    for (GSList* l = chosen; l; l = l->next) {
      FileNames.emplace_back(static_cast<const char*>(l->data));
      g_free(l->data);
    }
    g_slist_free(chosen);
  }
  gtk_widget_destroy(dialog);
  g_object_unref(dialog);
  return !FileNames.empty();
}

}  // namespace widgets
