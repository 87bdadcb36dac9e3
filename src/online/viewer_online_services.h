// The program's online services: what the viewer's main installs behind app::OnlineServices.
// Each online feature overrides its entry point here.
#pragma once

#include "app/online_services.h"

namespace online {

class ViewerOnlineServices : public app::OnlineServices {};

}  // namespace online
