// The message pass against the program; see message_window_host.h.
#include "online/message_window_host.h"

#include <memory>
#include <utility>

#include "app/main_form.h"
#include "app/rules/help_links.h"
#include "app/viewer_process.h"
#include "app/window_list.h"
#include "online/vantrel_update_dialog_form.h"
#include "widgets/application.h"

namespace online {

MessageWindowHost::MessageWindowHost(app::TMainForm& window, ImageDownloadOptions images)
    : window_(window), images_(std::move(images)) {}

bool MessageWindowHost::WindowOpen() const { return app::WindowList::Contains(&window_); }

app::TVantrelViewerSettings& MessageWindowHost::Settings() { return app::Settings(); }

void MessageWindowHost::SavePlacement() {
  if (WindowOpen())
    window_.SavePlacement();
  else
    app::Settings().Save();
}

void MessageWindowHost::ShowUpdateAvailable() { app::ShowUpdateAvailable(); }

void MessageWindowHost::RequestTerminate() {
  if (widgets::Application* application = widgets::Application::Current())
    application->Terminate();
}

bool MessageWindowHost::Terminating() const {
  const widgets::Application* application = widgets::Application::Current();
  return !application || application->Terminated();
}

// A browser that cannot be started is not reported.
void MessageWindowHost::OpenURL(const std::string& url) { app::OpenServiceURLInBrowser(url); }

int MessageWindowHost::ShowMessageDialog(const TMSGItem& item) {
  const ImageDownloadOptions images = images_;
  auto dialog = std::make_unique<TVantrelUpdateDialogForm>(
      WindowOpen() ? &window_ : nullptr,
      [images](std::vector<std::string> urls, std::shared_ptr<base::ThreadSink> sink,
               PictureCallback done) {
        StartImageDownload(std::move(urls), images, std::move(sink), std::move(done));
      });
  dialog->SetItem(item);
  dialog->SelectPage(static_cast<int>(item.Action.Kind));
  dialog->ShowModal();
  // The dialog is freed here; its pictures still on their way are dropped with its sink.
  return dialog->DialogResult();
}

void ShowMessagesInNewestWindow(std::string_view answer, const ImageDownloadOptions& images) {
  app::TMainForm* window = app::LastMainForm();
  if (!window) return;
  // The dialogs run nested loops in which the window may close: it is not freed before the pass
  // ends, and the host checks that it is still open before it uses it.
  widgets::Form::Guard guard(*window);
  MessageWindowHost host(*window, images);
  ShowMessages(answer, host);
}

}  // namespace online
