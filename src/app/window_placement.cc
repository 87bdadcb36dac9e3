#include "app/window_placement.h"

#include <algorithm>

#include "core/ui_helpers.h"
#include "widgets/screen.h"
#include "widgets/work_area.h"

namespace app {
namespace {

const TPlacementMonitor* MonitorFor(const std::vector<TPlacementMonitor>& monitors, int x, int y) {
  if (monitors.empty()) return nullptr;
  const int i = MonitorIndexAt(monitors, x, y);
  return &monitors[i >= 0 ? i : 0];
}

}  // namespace

int MonitorIndexAt(const std::vector<TPlacementMonitor>& monitors, int x, int y) {
  for (size_t i = 0; i < monitors.size(); ++i)
    if (monitors[i].Bounds.Contains(x, y)) return static_cast<int>(i);
  return -1;
}

bool PlacementIsValid(const widgets::Rect& bounds,
                      const std::vector<TPlacementMonitor>& monitors) {
  const int i = MonitorIndexAt(monitors, bounds.left, bounds.top);
  if (i < 0) return false;
  const widgets::Rect& m = monitors[i].Bounds;
  return bounds.width >= kMinPlacementSize && bounds.height >= kMinPlacementSize &&
         bounds.width <= m.width && bounds.height <= m.height;
}

widgets::Rect FallbackPlacement(const std::vector<TPlacementMonitor>& monitors) {
  widgets::Rect r = kFallbackPlacement;
  const TPlacementMonitor* m = MonitorFor(monitors, r.left, r.top);
  if (!m) return r;
  const widgets::Rect& area = m->WorkArea;
  r.width = std::min(r.width, area.width);
  r.height = std::min(r.height, area.height);
  r.left = std::clamp(r.left, area.left, area.right() - r.width);
  r.top = std::clamp(r.top, area.top, area.bottom() - r.height);
  return r;
}

widgets::Rect CenteredPlacement(const widgets::Rect& bounds,
                                const std::vector<TPlacementMonitor>& monitors) {
  const TPlacementMonitor* m = MonitorFor(monitors, bounds.left, bounds.top);
  if (!m) return bounds;
  const core::FormBounds c = core::CenterForm(
      {m->WorkArea.left, m->WorkArea.top, m->WorkArea.width, m->WorkArea.height},
      {bounds.left, bounds.top, bounds.width, bounds.height});
  return {c.Left, c.Top, c.Width, c.Height};
}

widgets::Rect RestoredPlacement(const widgets::Rect& stored, bool centered,
                                const std::vector<TPlacementMonitor>& monitors) {
  const widgets::Rect r =
      PlacementIsValid(stored, monitors) ? stored : FallbackPlacement(monitors);
  return centered ? CenteredPlacement(r, monitors) : r;
}

widgets::Rect CascadedPlacement(const widgets::Rect& previous, const widgets::Rect& window,
                                int previous_pixels_per_inch) {
  const int step = core::ScaleToDPI(24, previous_pixels_per_inch);
  return {previous.left + step, previous.top + step, window.width, window.height};
}

std::vector<TPlacementMonitor> PlacementMonitors() {
  std::vector<TPlacementMonitor> out;
  for (const widgets::MonitorInfo& m : widgets::Monitors())
    out.push_back({m.bounds, widgets::WorkAreaOf(m.bounds), m.pixels_per_inch});
  return out;
}

}  // namespace app
