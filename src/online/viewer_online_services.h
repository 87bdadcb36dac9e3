// The program's online services: what the viewer's main installs behind app::OnlineServices.
// Each online feature overrides its entry point here.
#pragma once

#include <memory>

#include "app/online_services.h"

namespace online {

class ViewerOnlineServices : public app::OnlineServices {
 public:
  // Downloads go to the user's cache folder, credentials to ".uc" (see url_credentials.h).
  std::unique_ptr<app::UrlFlow> CreateUrlFlow(app::TMainForm& window) override;
};

}  // namespace online
