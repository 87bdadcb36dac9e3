/*
 * Shows the update check's dialogs over one parent window, chosen anew for each dialog. SetAsker
 * records the window that asked, under a GLib weak pointer, so asker_ becomes null when that
 * window is finalized. TakeParent uses up that record at every dialog and otherwise falls back to
 * the newest main window, so only the first dialog after a request goes to the asker.
 */
#include "online/gtk_update_shell.h"

#include "app/rules/help_links.h"
#include "app/main_form.h"
#include "app/window_list.h"
#include "widgets/application.h"

namespace online {

GtkUpdateShell::~GtkUpdateShell() { SetAsker(nullptr); }

void GtkUpdateShell::SetAsker(GtkWindow* window) {
  // The old window's weak pointer is dropped first; otherwise GLib would still clear asker_ when
  // that window goes, losing a newer asker.
  if (asker_) g_object_remove_weak_pointer(G_OBJECT(asker_), reinterpret_cast<gpointer*>(&asker_));
  asker_ = window;
  if (asker_) g_object_add_weak_pointer(G_OBJECT(asker_), reinterpret_cast<gpointer*>(&asker_));
}

GtkWindow* GtkUpdateShell::TakeParent() {
  GtkWindow* asker = asker_;
  SetAsker(nullptr);
  // A closed Preferences window may still exist, hidden, until it is freed.
  if (asker && GTK_WIDGET_VISIBLE(GTK_WIDGET(asker))) return asker;
  app::TMainForm* window = app::LastMainForm();
  return window ? window->Window() : nullptr;
}

int GtkUpdateShell::ShowMessage(const std::string& title, const std::string& text,
                                widgets::MessageDialogType type,
                                widgets::MessageDialogButtons buttons) {
  // When no main window exists, the null parent is passed on as it is.
  return widgets::RunMessageDialog(TakeParent(), {title, text, type, buttons});
}

void GtkUpdateShell::ShowInformation(const std::string& title, const std::string& text) {
  ShowMessage(title, text, widgets::MessageDialogType::kInformation, widgets::kButtonOk);
}

bool GtkUpdateShell::AskYesNo(const std::string& title, const std::string& text) {
  return ShowMessage(title, text, widgets::MessageDialogType::kInformation,
                     widgets::kButtonYes | widgets::kButtonNo) == widgets::kResultYes;
}

bool GtkUpdateShell::ShowWarning(const std::string& title, const std::string& text) {
  return ShowMessage(title, text, widgets::MessageDialogType::kWarning, widgets::kButtonOk) ==
         widgets::kResultOk;
}

// A browser that cannot be started is not reported.
void GtkUpdateShell::OpenURL(const std::string& url) { app::OpenServiceURLInBrowser(url); }

void GtkUpdateShell::ShowUpdateAvailable() { app::ShowUpdateAvailable(); }

void GtkUpdateShell::Terminate() {
  // When there is no current application, nothing is ended.
  if (widgets::Application* application = widgets::Application::Current())
    application->Terminate();
}

}  // namespace online
