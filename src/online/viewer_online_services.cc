/*
 * Supplies the viewer's online services. The URL flows and the cleanup of leftover downloads share
 * one downloads folder inside the cache folder. The web-service calls all go through one API
 * wrapper that exists only between CreateWebService and ShutDownWebService, and each entry point
 * does nothing while no wrapper exists. StopTransfers aborts every URL transfer of the process.
 */
#include "online/viewer_online_services.h"

#include <cstdio>

#include "app/model/config_folder.h"
#include "core/tick_log.h"
#include "online/device_identity.h"
#include "online/download_files.h"
#include "online/message_window_host.h"
#include "online/open_url_flow.h"
#include "online/vantrel_url_api.h"
#include "widgets/form.h"

namespace online {
namespace {

std::string DownloadFolder() { return app::CacheFolder() + "Downloads/"; }

}  // namespace

std::unique_ptr<app::UrlFlow> ViewerOnlineServices::CreateUrlFlow(app::TMainForm& window) {
  return std::make_unique<OpenURLFlow>(window, DownloadFolder(), DefaultCredentialFiles());
}

// Clears the same folder that CreateUrlFlow hands to every flow it downloads into.
void ViewerOnlineServices::RemoveLeftoverDownloads() { RemoveDownloads(DownloadFolder()); }

void ViewerOnlineServices::CreateWebService(app::TVantrelViewerSettings& settings) {
  VantrelApiOptions options;
  options.base_url = ApiBaseUrl();
  // The requests then fail at once; say why, since nothing else will.
  if (options.base_url.empty())
    std::fprintf(stderr, "viewer: VANTREL_API_URL is ignored: it must be https, or http on a "
                         "loopback host; the web service is off\n");
  api_wrapper_ = std::make_unique<TAPIWrapper>(settings, update_shell_, std::move(options),
                                               core::TickLogPath(), DeviceIdentifier());
  // The handler captures no window, so each answer goes to whichever main window is newest when it
  // arrives.
  api_wrapper_->OnMessagesReceived = [](const std::string& response) {
    ShowMessagesInNewestWindow(response, ImageDownloadOptions{});
  };
}

void ViewerOnlineServices::StartUp() {
  if (api_wrapper_) api_wrapper_->StartUp();
}

void ViewerOnlineServices::CheckForUpdateNow(widgets::Form& asker) {
  if (!api_wrapper_) return;
  // The asker is set before the check starts, so the update shell already holds that window while
  // the check runs.
  update_shell_.SetAsker(asker.Window());
  api_wrapper_->CheckForUpdateNow();
}

void ViewerOnlineServices::CheckVersion() {
  if (api_wrapper_) api_wrapper_->CheckVersion();
}

void ViewerOnlineServices::SendUsageReport() {
  if (api_wrapper_) api_wrapper_->SendUsageReport();
}

void ViewerOnlineServices::ShutDownWebService() { api_wrapper_.reset(); }

// Waits at most three seconds for the transfers to remove their partial files; whether all of them
// ended is not used.
void ViewerOnlineServices::StopTransfers() { StopURLTransfers(std::chrono::seconds(3)); }

}  // namespace online
