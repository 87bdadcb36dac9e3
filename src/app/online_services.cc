/*
 * Keeps the one installed OnlineServices in a function-local static and falls back to a do-nothing
 * default; every default method does nothing, and CreateUrlFlow returns null.
 */
#include "app/online_services.h"

namespace app {
namespace {

std::unique_ptr<OnlineServices>& Installed() {
  static std::unique_ptr<OnlineServices> services;
  return services;
}

}  // namespace

std::unique_ptr<UrlFlow> OnlineServices::CreateUrlFlow(TMainForm&) { return nullptr; }
void OnlineServices::RemoveLeftoverDownloads() {}
void OnlineServices::CreateWebService(TVantrelViewerSettings&) {}
void OnlineServices::StartUp() {}
void OnlineServices::CheckForUpdateNow(widgets::Form&) {}
void OnlineServices::CheckVersion() {}
void OnlineServices::SendUsageReport() {}
void OnlineServices::ShutDownWebService() {}
void OnlineServices::StopTransfers() {}

OnlineServices& Online() {
  static OnlineServices none;
  const auto& installed = Installed();
  // Falls back to the default before any install and after SetOnlineServices(nullptr).
  return installed ? *installed : none;
}

void SetOnlineServices(std::unique_ptr<OnlineServices> services) { Installed() = std::move(services); }

}  // namespace app
