// The update check's shell on GTK: modal message dialogs over the newest main window, the
// browser through xdg-open (http and https only), the Help menus of all windows, and the
// application's terminate.
//
// Main thread only.
#pragma once

#include "online/update_shell.h"

namespace online {

class GtkUpdateShell final : public UpdateShell {
 public:
  void ShowInformation(const std::string& title, const std::string& text) override;
  bool AskYesNo(const std::string& title, const std::string& text) override;
  bool ShowWarning(const std::string& title, const std::string& text) override;
  void OpenURL(const std::string& url) override;
  void ShowUpdateAvailable() override;
  void Terminate() override;
};

}  // namespace online
