// What a copy or an export needs from the user interface, so that the provider's copy and export
// logic stays in the headless core: the large-copy confirmation, the save dialog, the clipboard
// and a message. The GTK implementation lives with the tree control (tree/gtk_export_ui.h); tests
// use a scripted double.
//
// Every call runs on the main thread, and the dialogs run nested event loops: anything may happen
// while they are open (the document closed or reloaded, the window closed). The caller re-checks
// its state afterwards; an implementation only has to return.
#pragma once

#include <optional>
#include <string>

namespace core {

// One request of the save dialog.
struct SaveFileRequest {
  std::string FileName;    // proposed name, without folder
  std::string InitialDir;  // folder the dialog opens in; empty: the dialog's own choice
  // Pairs of description and pattern separated by "|", e.g. "JSON|*.json|XML|*.xml|CSV|*.csv".
  std::string Filter;
  int FilterIndex = 1;     // 1-based entry of Filter selected at first
  bool OverwritePrompt = true;  // ask before replacing an existing file
};

class IExportUi {
 public:
  virtual ~IExportUi() = default;

  // Asks before a copy of more than 20 MiB; true to go on. Closing the question answers false.
  virtual bool ConfirmLargeCopy() = 0;
  // Shows the save dialog; the chosen full path, or nullopt when the user cancelled (also when
  // the user declined to replace an existing file and then cancelled).
  virtual std::optional<std::string> AskSaveFileName(const SaveFileRequest& request) = 0;
  // Puts `text` on the clipboard as plain text; false when it could not be placed there.
  virtual bool SetClipboardText(std::string text) = 0;
  // Tells the user why an operation did not run (an information message with an OK button).
  virtual void ShowMessage(const std::string& title, const std::string& text) = 0;
};

}  // namespace core
