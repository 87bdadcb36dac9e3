// The save-file dialog: a proposed name, a folder to start in, a filter list written as
// "description|patterns|description|patterns" (patterns separated by ";", matched without regard
// to case, so *.json also shows DATA.JSON), the entry selected at first, and a question before an
// existing file is replaced. Runs modally in an EventLoop, so terminating the application ends it
// as a cancel. Tests install a hook that answers instead of the user. Main thread only.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace widgets {

class SaveDialog {
 public:
  std::string Title = "Save As";
  std::string FileName;    // proposed name (no folder); after Execute, the chosen full path
  std::string InitialDir;  // empty: the dialog's own choice
  std::string Filter;
  int FilterIndex = 1;  // 1-based; out of range selects the first entry
  bool OverwritePrompt = true;

  // Shows the dialog over `parent` (may be nullptr). True, with FileName set to the chosen path,
  // when the user saved; false when cancelled, closed or the application terminates.
  bool Execute(GtkWindow* parent);

  // One filter entry as parsed from Filter.
  struct FilterEntry {
    std::string Name;
    std::vector<std::string> Patterns;
  };
  // Parses "A|*.a;*.b|B|*.c": pairs of name and patterns; a name without patterns is dropped.
  static std::vector<FilterEntry> ParseFilter(const std::string& filter);
  // Whether a file name (without folder) matches a pattern such as *.json, ignoring ASCII case.
  static bool MatchesPattern(const std::string& name, const std::string& pattern);
  // Adds the entries of `filter` to `chooser` and selects entry `filter_index` (1-based; out of
  // range selects the first). The open dialogs use it too.
  static void AddFilters(GtkFileChooser* chooser, const std::string& filter, int filter_index);

  // Answers instead of the user: the chosen path, nullopt for cancel; an empty hook shows the
  // dialog. For tests of callers.
  using Hook = std::function<std::optional<std::string>(const SaveDialog& dialog)>;
  static void SetHook(Hook hook);
};

}  // namespace widgets
