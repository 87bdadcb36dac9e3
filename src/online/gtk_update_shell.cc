#include "online/gtk_update_shell.h"

#include "app/rules/help_links.h"
#include "app/main_form.h"
#include "app/window_list.h"
#include "widgets/application.h"
#include "widgets/message_dialog.h"

namespace online {
namespace {

int ShowMessage(const std::string& title, const std::string& text, widgets::MsgDlgType type,
                widgets::MsgDlgButtons buttons) {
  app::TMainForm* window = app::LastMainForm();
  return widgets::MessageDlg(window ? window->Window() : nullptr, {title, text, type, buttons});
}

}  // namespace

void GtkUpdateShell::ShowInformation(const std::string& title, const std::string& text) {
  ShowMessage(title, text, widgets::MsgDlgType::mtInformation, widgets::mbOK);
}

bool GtkUpdateShell::AskYesNo(const std::string& title, const std::string& text) {
  return ShowMessage(title, text, widgets::MsgDlgType::mtInformation,
                     widgets::mbYes | widgets::mbNo) == widgets::mrYes;
}

bool GtkUpdateShell::ShowWarning(const std::string& title, const std::string& text) {
  return ShowMessage(title, text, widgets::MsgDlgType::mtWarning, widgets::mbOK) ==
         widgets::mrOk;
}

// A browser that cannot be started is not reported.
void GtkUpdateShell::OpenURL(const std::string& url) { app::OpenServiceURLInBrowser(url); }

void GtkUpdateShell::ShowUpdateAvailable() { app::ShowUpdateAvailable(); }

void GtkUpdateShell::Terminate() {
  if (widgets::Application* application = widgets::Application::Current())
    application->Terminate();
}

}  // namespace online
