// What the update check needs of the shell: its dialogs, the browser, the Help menu of every
// window and the end of the program. The program's implementation is GTK (gtk_update_shell.h);
// tests use a double that records the dialogs and answers them.
//
// Main thread only. The dialogs are modal and run a nested event loop.
#pragma once

#include <string>

namespace online {

class UpdateShell {
 public:
  virtual ~UpdateShell() = default;
  // A message with the information icon and one OK button.
  virtual void ShowInformation(const std::string& title, const std::string& text) = 0;
  // A question with the information icon and the buttons Yes and No; true for Yes.
  virtual bool AskYesNo(const std::string& title, const std::string& text) = 0;
  // A message with the warning icon and one OK button; true when it ended with OK.
  virtual bool ShowWarning(const std::string& title, const std::string& text) = 0;
  // Opens `url` in the web browser, only when it is http or https.
  virtual void OpenURL(const std::string& url) = 0;
  // Every main window shows its Help menu item Update Available.
  virtual void ShowUpdateAvailable() = 0;
  // Ends the program: every event loop unwinds and the shut-down follows.
  virtual void Terminate() = 0;
};

}  // namespace online
