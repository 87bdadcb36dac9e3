// The open-file and select-folder dialogs.
#include "widgets/open_dialog.h"

#include <glib.h>

#include "widgets/application.h"
#include "widgets/dialog_run.h"
#include "widgets/save_dialog.h"

namespace widgets {
namespace {

// A function-local static holding the hook; it stays empty until SetHook.
OpenDialog::Hook& TheHook() {
  static OpenDialog::Hook hook;
  return hook;
}

// The folder holding `path`.
std::string HoldingFolder(const std::string& path) {
  // g_path_get_dirname returns a newly allocated string, copied and then freed: "/a/b/c.txt" gives
  // "/a/b".
  gchar* folder = g_path_get_dirname(path.c_str());
  std::string out = folder;
  g_free(folder);
  return out;
}

}  // namespace

void OpenDialog::SetHook(Hook hook) { TheHook() = std::move(hook); }

bool OpenDialog::Execute(GtkWindow* parent) {
  // Cleared first, so a cancelled or failed run leaves both empty.
  FileNames.clear();
  Folder.clear();
  if (TheHook()) {
    std::optional<std::vector<std::string>> answer = TheHook()(*this);
    // Both nullopt and an empty list count as a cancel.
    if (!answer || answer->empty()) return false;
    FileNames = std::move(*answer);
    Folder = HoldingFolder(FileNames.front());
    return true;
  }
  Application* app = Application::Current();
  if (!app || app->Terminated()) return false;

  const bool folders = What == Kind::kFolders;
  GtkWidget* dialog = gtk_file_chooser_dialog_new(
      Title.c_str(), parent,
      folders ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN,
      GTK_STOCK_CANCEL, GTK_RESPONSE_CANCEL, GTK_STOCK_OPEN, GTK_RESPONSE_ACCEPT, nullptr);
  g_object_ref_sink(dialog);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  // Local only, so every chosen entry has a local file name.
  gtk_file_chooser_set_local_only(chooser, TRUE);
  gtk_file_chooser_set_select_multiple(chooser, MultiSelect);

  // Filters apply to files only; choosing folders shows none.
  if (!folders) SaveDialog::AddFilters(chooser, Filter, FilterIndex);
  if (!InitialDir.empty()) gtk_file_chooser_set_current_folder(chooser, InitialDir.c_str());

  if (RunDialog(dialog) == GTK_RESPONSE_ACCEPT) {
    // The list and each of its strings are newly allocated: each string is copied into FileNames
    // and freed, and then the list itself is freed.
    GSList* chosen = gtk_file_chooser_get_filenames(chooser);
    for (GSList* l = chosen; l; l = l->next) {
      FileNames.emplace_back(static_cast<const char*>(l->data));
      g_free(l->data);
    }
    g_slist_free(chosen);
    // Not the folder the chooser shows: a full path typed into its location box chooses from
    // another one.
    if (!FileNames.empty()) Folder = HoldingFolder(FileNames.front());
  }
  gtk_widget_destroy(dialog);
  g_object_unref(dialog);
  // Success means at least one name was chosen.
  return !FileNames.empty();
}

}  // namespace widgets
