// The update check's shell on GTK: modal message dialogs over the window that asked for the check
// (else the newest main window), the browser through xdg-open (http and https only), the Help
// menus of all windows, and the application's terminate.
//
// Main thread only.
#pragma once

#include <gtk/gtk.h>

#include "online/update_shell.h"
#include "widgets/message_dialog.h"

namespace online {

class GtkUpdateShell final : public UpdateShell {
 public:
  GtkUpdateShell() = default;
  ~GtkUpdateShell() override;
  // Holds a weak pointer to the asking window.
  GtkUpdateShell(const GtkUpdateShell&) = delete;
  GtkUpdateShell& operator=(const GtkUpdateShell&) = delete;

  // The window whose command asked for the check now running: the next dialog is transient for
  // it, so that it stays in front of that window, when the window is still shown then; otherwise
  // the newest main window owns it. Forgotten once a dialog was shown, or when the window goes.
  void SetAsker(GtkWindow* window);

  void ShowInformation(const std::string& title, const std::string& text) override;
  bool AskYesNo(const std::string& title, const std::string& text) override;
  bool ShowWarning(const std::string& title, const std::string& text) override;
  void OpenURL(const std::string& url) override;
  void ShowUpdateAvailable() override;
  void Terminate() override;

 private:
  // The next dialog's parent (see SetAsker); forgets the asker.
  GtkWindow* TakeParent();
  int ShowMessage(const std::string& title, const std::string& text,
                  widgets::MessageDialogType type, widgets::MessageDialogButtons buttons);

  GtkWindow* asker_ = nullptr;  // a weak pointer: GLib clears it when the window is finalized
};

}  // namespace online
