#include "online/viewer_online_services.h"

#include "app/model/config_folder.h"
#include "online/open_url_flow.h"

namespace online {

std::unique_ptr<app::UrlFlow> ViewerOnlineServices::CreateUrlFlow(app::TMainForm& window) {
  return std::make_unique<TOpenURLFlow>(window, app::CacheFolder() + "Downloads/",
                                        DefaultCredentialFiles());
}

}  // namespace online
