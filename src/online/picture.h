// A decoded picture of an in-app message, as the download hands it to the dialog.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <functional>
#include <memory>

namespace online {

// Shared and freed with its last holder; any thread may hold one.
using Picture = std::shared_ptr<GdkPixbuf>;
// Receives a picture on the main loop; null when none could be had.
using PictureCallback = std::function<void(Picture)>;

}  // namespace online
