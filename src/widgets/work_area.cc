/*
 * Clips a monitor's bounds to the work area that the window manager publishes as _NET_WORKAREA on
 * the root window, reading only its first four values. PublishedWorkArea fetches and checks the
 * property, and WorkAreaOf intersects it with the monitor. WorkAreaOf falls back to the monitor's
 * bounds when the property is missing, malformed, empty or disjoint.
 */
#include "widgets/work_area.h"

#include <gdk/gdk.h>
#include <gdk/gdkx.h>

#include <algorithm>

namespace widgets {
namespace {

// Fails without a default screen, or when the property is missing, is not format 32, or is shorter
// than four items; data is freed on every path after the call.
bool PublishedWorkArea(Rect& out) {
  GdkScreen* screen = gdk_screen_get_default();
  if (!screen) return false;
  GdkAtom type = GDK_NONE;
  gint format = 0, length = 0;
  guchar* data = nullptr;
  // The length asked for counts bytes of 32-bit items: four items are 16 bytes.
  const bool ok = gdk_property_get(gdk_screen_get_root_window(screen),
                                   gdk_atom_intern_static_string("_NET_WORKAREA"),
                                   gdk_atom_intern_static_string("CARDINAL"), 0, 4 * 4, FALSE,
                                   &type, &format, &length, &data);
  // Format-32 properties come back as longs, one per value.
  const bool whole = ok && data && format == 32 && length >= static_cast<gint>(4 * sizeof(long));
  if (whole) {
    const long* v = reinterpret_cast<const long*>(data);
    out = {static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]),
           static_cast<int>(v[3])};
  }
  g_free(data);
  return whole && !out.empty();
}

}  // namespace

Rect WorkAreaOf(const Rect& monitor_bounds) {
  Rect area;
  if (!PublishedWorkArea(area)) return monitor_bounds;
  const int left = std::max(area.left, monitor_bounds.left);
  const int top = std::max(area.top, monitor_bounds.top);
  const int right = std::min(area.right(), monitor_bounds.right());
  const int bottom = std::min(area.bottom(), monitor_bounds.bottom());
  // Example: area {0,0,1920,1050} and monitor {1920,0,1280,1024} give left 1920 and right 1920, so
  // the monitor's own bounds come back.
  if (right <= left || bottom <= top) return monitor_bounds;
  return {left, top, right - left, bottom - top};
}

}  // namespace widgets
