// The open dialogs of a document window: files (one or several, with a filter list written as
// in the save dialog, "description|patterns|..."), or folders (one or several). Each runs
// modally in an EventLoop, so terminating the application ends it as a cancel. Tests install a
// hook that answers instead of the user. Main thread only.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace widgets {

class OpenDialog {
 public:
  enum class Kind { kFiles, kFolders };

  Kind What = Kind::kFiles;
  std::string Title = "Open";
  std::string Filter;  // files only; matched without regard to case
  int FilterIndex = 1;  // 1-based; out of range selects the first entry
  bool MultiSelect = true;
  // The folder the dialog shows first; "" leaves it to GTK (its "Recently Used" view).
  std::string InitialDir;
  // After Execute: the chosen full paths, in the dialog's order, and the folder they were chosen
  // from (the one holding the first of them, also when its path was typed in).
  std::vector<std::string> FileNames;
  std::string Folder;

  // Shows the dialog over `parent` (may be nullptr). True, with FileNames set, when the user
  // chose at least one entry; false when cancelled, closed or the application terminates.
  bool Execute(GtkWindow* parent);

  // Answers instead of the user: the chosen paths, nullopt for cancel; an empty hook shows the
  // dialog.
  using Hook = std::function<std::optional<std::vector<std::string>>(const OpenDialog& dialog)>;
  static void SetHook(Hook hook);
};

}  // namespace widgets
