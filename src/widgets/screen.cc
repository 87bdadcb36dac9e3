/*
 * Reports monitor geometry and pixel density from the default GDK screen, unless a test has
 * installed a fake list, which then answers every query. ScreenPixelsPerInch and the per-monitor
 * densities in Monitors both use PixelsPerInchFrom. MonitorAt and MonitorOfWidget call Monitors
 * afresh each time.
 */
#include "widgets/screen.h"

#include <algorithm>
#include <cmath>

namespace widgets {
namespace {

// An empty list means the real screen is used.
std::vector<MonitorInfo>& Fake() {
  static std::vector<MonitorInfo> fake;
  return fake;
}

}  // namespace

int PixelsPerInchFrom(double resolution, int width_px, int width_mm) {
  if (resolution > 0) return static_cast<int>(std::lround(resolution));
  // Example: 1920 pixels across 508 mm gives 25.4 × 1920 / 508 = 96, and 2560 across 340 mm gives
  // 191.25, rounded to 191.
  if (width_px > 0 && width_mm > 0) return static_cast<int>(std::lround(25.4 * width_px / width_mm));
  return 96;
}

int ScreenPixelsPerInch() {
  // A fake list answers with its first monitor's density.
  if (!Fake().empty()) return Fake().front().pixels_per_inch;
  GdkScreen* s = gdk_screen_get_default();
  if (!s) return 96;
  return PixelsPerInchFrom(gdk_screen_get_resolution(s), gdk_screen_get_width(s),
                           gdk_screen_get_width_mm(s));
}

std::vector<MonitorInfo> Monitors() {
  if (!Fake().empty()) return Fake();
  std::vector<MonitorInfo> result;
  GdkScreen* s = gdk_screen_get_default();
  // Without a default screen, a single 1024×768 monitor at 96 pixels per inch is assumed.
  if (!s) return {MonitorInfo{{0, 0, 1024, 768}, 96}};
  const int screen_ppi = ScreenPixelsPerInch();
  const int n = gdk_screen_get_n_monitors(s);
  for (int i = 0; i < n; ++i) {
    GdkRectangle g;
    gdk_screen_get_monitor_geometry(s, i, &g);
    MonitorInfo m;
    m.bounds = {g.x, g.y, g.width, g.height};
    // A published resolution holds for every monitor; without one, each monitor's own size
    // in millimetres tells its density when the server knows it.
    const int mm = gdk_screen_get_monitor_width_mm(s, i);
    // Example: with no published resolution, a monitor 1920 pixels wide over 254 mm gives 192. A
    // width of 0 mm falls back to the screen-wide value.
    m.pixels_per_inch = gdk_screen_get_resolution(s) > 0 || mm <= 0
                            ? screen_ppi
                            : PixelsPerInchFrom(-1, g.width, mm);
    result.push_back(m);
  }
  return result;
}

int MonitorAt(int x, int y) {
  const auto all = Monitors();
  for (size_t i = 0; i < all.size(); ++i)
    if (all[i].bounds.Contains(x, y)) return static_cast<int>(i);
  return -1;
}

MonitorInfo MonitorOfWidget(GtkWidget* widget) {
  const auto all = Monitors();
  GtkWidget* top = widget ? gtk_widget_get_toplevel(widget) : nullptr;
  // With no realized toplevel, or with a single monitor, the first monitor is returned without
  // measuring anything.
  if (!top || !top->window || all.size() == 1) return all.front();
  int x = 0, y = 0, w = 0, h = 0;
  gdk_window_get_origin(top->window, &x, &y);
  gdk_drawable_get_size(top->window, &w, &h);
  // The monitor with the largest overlap, the first on ties.
  size_t best = 0;
  long best_area = -1;
  for (size_t i = 0; i < all.size(); ++i) {
    const Rect& b = all[i].bounds;
    // The overlap width is clamped at zero for disjoint rectangles. best_area starts at -1, so a
    // window overlapping no monitor still picks the first one.
    const long ow = std::max(0, std::min(x + w, b.right()) - std::max(x, b.left));
    const long oh = std::max(0, std::min(y + h, b.bottom()) - std::max(y, b.top));
    // The strict '>' keeps the earliest monitor on ties.
    if (ow * oh > best_area) {
      best_area = ow * oh;
      best = i;
    }
  }
  return all[best];
}

void SetFakeMonitorsForTesting(std::vector<MonitorInfo> monitors) { Fake() = std::move(monitors); }

}  // namespace widgets
