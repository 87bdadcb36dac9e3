// The program's online services: what the viewer's main installs behind app::OnlineServices.
// Each online feature overrides its entry point here.
#pragma once

#include <memory>

#include "app/online_services.h"
#include "online/api_wrapper.h"
#include "online/gtk_update_shell.h"

namespace online {

class ViewerOnlineServices : public app::OnlineServices {
 public:
  // Downloads go to the user's cache folder, credentials to ".uc" (see url_credentials.h).
  std::unique_ptr<app::UrlFlow> CreateUrlFlow(app::TMainForm& window) override;
  void RemoveLeftoverDownloads() override;
  // The web service: the wrapper lives from CreateWebService to ShutDownWebService, on the base
  // address ApiBaseUrl() names (VANTREL_API_URL). The answer to the message request is shown in
  // the newest main window (message_window_host.h).
  void CreateWebService(app::TVantrelViewerSettings& settings) override;
  void StartUp() override;
  void CheckForUpdateNow(widgets::Form& asker) override;
  void CheckVersion() override;
  void SendUsageReport() override;
  void ShutDownWebService() override;
  void StopTransfers() override;

  // The process's service wrapper; null outside its life.
  TAPIWrapper* APIWrapper() const { return api_wrapper_.get(); }

 private:
  GtkUpdateShell update_shell_;
  std::unique_ptr<TAPIWrapper> api_wrapper_;
};

}  // namespace online
