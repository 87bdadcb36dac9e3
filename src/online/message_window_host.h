// The in-app message pass (message_pass.h) run against the program: the settings of the
// process, the main window that shows the messages, the real update and message dialog with its
// pictures fetched on workers, the browser and the application's terminate flag.
//
// Main thread only.
#pragma once

#include <string_view>

#include "online/image_download.h"
#include "online/message_pass.h"

namespace app {
class TMainForm;
}

namespace online {

class MessageWindowHost final : public MessageHost {
 public:
  // `window` shows the dialogs and saves its placement with the settings. It is held (its
  // guard) for the host's life, and used only while it is still an open main window: one
  // closed meanwhile saves the settings without its placement and owns no dialog.
  MessageWindowHost(app::TMainForm& window, ImageDownloadOptions images);
  MessageWindowHost(const MessageWindowHost&) = delete;
  MessageWindowHost& operator=(const MessageWindowHost&) = delete;

  app::TVantrelViewerSettings& Settings() override;
  void SavePlacement() override;
  void ShowUpdateAvailable() override;
  void RequestTerminate() override;
  bool Terminating() const override;
  void OpenURL(const std::string& url) override;
  int ShowMessageDialog(const TMSGItem& item) override;

 private:
  bool WindowOpen() const;

  app::TMainForm& window_;
  const ImageDownloadOptions images_;
};

// The wrapper's message hook in the program: the pass over `answer` in the newest main window;
// nothing when no window is open.
void ShowMessagesInNewestWindow(std::string_view answer, const ImageDownloadOptions& images);

}  // namespace online
