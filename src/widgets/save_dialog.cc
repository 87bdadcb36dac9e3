/*
 * Runs the GTK save chooser and supplies the filter handling the open dialogs reuse. ParseFilter
 * splits the Filter string into named pattern lists. AddFilters turns each list into a custom
 * GtkFileFilter whose user data is a heap copy of the patterns; MatchesEntry reads that copy and
 * FreePatterns deletes it. Execute first asks the process-wide test hook. Otherwise it refuses to
 * run once the application is terminating, then configures the dialog, runs it modally and copies
 * back the chosen path.
 */
#include "widgets/save_dialog.h"

#include <glib.h>

#include <memory>

#include "widgets/application.h"
#include "widgets/dialog_run.h"
#include "widgets/signal.h"

namespace widgets {
namespace {

// The hook is a function-local static, so it exists on first use whatever order other files are
// initialized in.
SaveDialog::Hook& TheHook() {
  static SaveDialog::Hook hook;
  return hook;
}

// Only ASCII letters are lowered; bytes of multibyte UTF-8 characters pass through unchanged.
std::string Lower(const std::string& text) {
  std::string out = text;
  for (char& c : out) c = g_ascii_tolower(c);
  return out;
}

// The patterns of one filter entry, shared with GTK's filter through its user data.
gboolean MatchesEntry(const GtkFileFilterInfo* info, gpointer data) {
  return CallGuarded("file filter", FALSE, [&]() -> gboolean {
    // A file without a display name matches no entry.
    if (!info->display_name) return FALSE;
    const auto& patterns = *static_cast<const std::vector<std::string>*>(data);
    for (const std::string& pattern : patterns) {
      if (SaveDialog::MatchesPattern(info->display_name, pattern)) return TRUE;
    }
    return FALSE;
  });
}

void FreePatterns(gpointer data) { delete static_cast<std::vector<std::string>*>(data); }

}  // namespace

std::vector<SaveDialog::FilterEntry> SaveDialog::ParseFilter(const std::string& filter) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    // Splits on every '|' and keeps empty pieces: "A|*.a|B" gives the parts "A", "*.a" and "B".
    size_t bar = filter.find('|', start);
    parts.push_back(
        filter.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  std::vector<FilterEntry> entries;
  // Parts are taken in pairs. An odd trailing part, such as the "B" above, has no pattern list and
  // is ignored.
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    FilterEntry entry{parts[i], {}};
    size_t from = 0;
    const std::string& list = parts[i + 1];
    for (;;) {
      size_t semicolon = list.find(';', from);
      // Empty pieces from ";;" or a trailing ";" are skipped, so "*.a;;*.b;" yields two patterns.
      // An entry whose list holds only empty pieces is dropped below.
      std::string pattern =
          list.substr(from, semicolon == std::string::npos ? std::string::npos : semicolon - from);
      if (!pattern.empty()) entry.Patterns.push_back(pattern);
      if (semicolon == std::string::npos) break;
      from = semicolon + 1;
    }
    if (!entry.Patterns.empty()) entries.push_back(std::move(entry));
  }
  return entries;
}

bool SaveDialog::MatchesPattern(const std::string& name, const std::string& pattern) {
  // "*.*" means every file, as the filter strings are written, not only names with a dot.
  if (pattern == "*" || pattern == "*.*") return true;
  // Other patterns use GLib's simple glob ('*' and '?') on lower-cased copies. For example,
  // "*.JSON" against "Data.json" compares "*.json" with "data.json" and matches.
  return g_pattern_match_simple(Lower(pattern).c_str(), Lower(name).c_str());
}

void SaveDialog::AddFilters(GtkFileChooser* chooser, const std::string& filter, int filter_index) {
  const std::vector<FilterEntry> entries = ParseFilter(filter);
  // Example: with three entries, index 2 selects entries[1], while 0, 4 or a negative index
  // selects entries[0]. With no entries, no filter is added or selected.
  const size_t selected = filter_index >= 1 && static_cast<size_t>(filter_index) <= entries.size()
                              ? static_cast<size_t>(filter_index - 1)
                              : 0;
  for (size_t i = 0; i < entries.size(); ++i) {
    GtkFileFilter* entry = gtk_file_filter_new();
    gtk_file_filter_set_name(entry, entries[i].Name.c_str());
    gtk_file_filter_add_custom(entry, GTK_FILE_FILTER_DISPLAY_NAME, MatchesEntry,
                               new std::vector<std::string>(entries[i].Patterns), FreePatterns);
    gtk_file_chooser_add_filter(chooser, entry);
    if (i == selected) gtk_file_chooser_set_filter(chooser, entry);
  }
}

void SaveDialog::SetHook(Hook hook) { TheHook() = std::move(hook); }

bool SaveDialog::Execute(GtkWindow* parent) {
  // With a hook installed no dialog appears. FileName changes only when the hook returns a path,
  // and the result says whether it did.
  if (TheHook()) {
    std::optional<std::string> answer = TheHook()(*this);
    if (answer) FileName = *answer;
    return answer.has_value();
  }
  Application* app = Application::Current();
  // Without a current application, or after it has terminated, nothing is shown and the call
  // counts as a cancel.
  if (!app || app->Terminated()) return false;

  GtkWidget* dialog = gtk_file_chooser_dialog_new(
      Title.c_str(), parent, GTK_FILE_CHOOSER_ACTION_SAVE, GTK_STOCK_CANCEL, GTK_RESPONSE_CANCEL,
      GTK_STOCK_SAVE, GTK_RESPONSE_ACCEPT, nullptr);
  // Holds its own reference so the dialog object stays valid through gtk_widget_destroy until the
  // unref below.
  g_object_ref_sink(dialog);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, OverwritePrompt);
  if (!InitialDir.empty()) gtk_file_chooser_set_current_folder(chooser, InitialDir.c_str());
  gtk_file_chooser_set_current_name(chooser, FileName.c_str());

  AddFilters(chooser, Filter, FilterIndex);

  bool saved = false;
  if (RunDialog(dialog) == GTK_RESPONSE_ACCEPT) {
    // An accepted response that yields no local filename still returns false and leaves FileName
    // unchanged.
    if (gchar* chosen = gtk_file_chooser_get_filename(chooser)) {
      FileName = chosen;
      g_free(chosen);
      saved = true;
    }
  }
  gtk_widget_destroy(dialog);
  g_object_unref(dialog);
  return saved;
}

}  // namespace widgets
