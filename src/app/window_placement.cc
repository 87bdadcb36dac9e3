/*
 * Geometry over a list of monitors, with PlacementMonitors the only function that asks the
 * display. MonitorIndexAt finds the monitor holding a point, and MonitorFor falls back to the
 * first monitor when none does. RestoredPlacement combines PlacementIsOwn, FallbackPlacement and
 * CenteredPlacement; FitFrameIntoWorkArea and CascadedPlacement are applied on their own.
 */
#include "app/window_placement.h"

#include <algorithm>

#include "core/ui_helpers.h"
#include "widgets/screen.h"
#include "widgets/work_area.h"

namespace app {
namespace {

const PlacementMonitor* MonitorFor(const std::vector<PlacementMonitor>& monitors, int x, int y) {
  // Null only for an empty list; callers then return their input unchanged.
  if (monitors.empty()) return nullptr;
  const int i = MonitorIndexAt(monitors, x, y);
  return &monitors[i >= 0 ? i : 0];
}

}  // namespace

int MonitorIndexAt(const std::vector<PlacementMonitor>& monitors, int x, int y) {
  // The first match wins, so where monitors overlap the earlier one in the list decides.
  for (size_t i = 0; i < monitors.size(); ++i)
    if (monitors[i].Bounds.Contains(x, y)) return static_cast<int>(i);
  return -1;
}

bool PlacementIsValid(const widgets::Rect& bounds, const std::vector<PlacementMonitor>& monitors) {
  const int i = MonitorIndexAt(monitors, bounds.left, bounds.top);
  if (i < 0) return false;
  const widgets::Rect& m = monitors[i].Bounds;
  // The size is compared with the monitor's full bounds, not its work area, so a window as large
  // as the whole monitor stays valid.
  return bounds.width >= kMinPlacementSize && bounds.height >= kMinPlacementSize &&
         bounds.width <= m.width && bounds.height <= m.height;
}

widgets::Rect FallbackPlacement(const std::vector<PlacementMonitor>& monitors) {
  widgets::Rect r = kFallbackPlacement;
  const PlacementMonitor* m = MonitorFor(monitors, r.left, r.top);
  if (!m) return r;
  // On a dense screen the default window holds as much as it does at 96 pixels per inch.
  r.width = core::ScaleToDPI(r.width, m->PixelsPerInch);
  r.height = core::ScaleToDPI(r.height, m->PixelsPerInch);
  const widgets::Rect& area = m->WorkArea;
  r.width = std::min(r.width, area.width);
  r.height = std::min(r.height, area.height);
  // The width was already cut to the work area's, so the clamp's upper bound is never below its
  // lower bound.
  r.left = std::clamp(r.left, area.left, area.right() - r.width);
  r.top = std::clamp(r.top, area.top, area.bottom() - r.height);
  return r;
}

widgets::Rect CenteredPlacement(const widgets::Rect& bounds,
                                const std::vector<PlacementMonitor>& monitors) {
  const PlacementMonitor* m = MonitorFor(monitors, bounds.left, bounds.top);
  if (!m) return bounds;
  const core::FormBounds c = core::CenterForm(
      {m->WorkArea.left, m->WorkArea.top, m->WorkArea.width, m->WorkArea.height},
      {bounds.left, bounds.top, bounds.width, bounds.height});
  return {c.Left, c.Top, c.Width, c.Height};
}

bool PlacementIsOwn(const widgets::Rect& stored, const std::vector<PlacementMonitor>& monitors) {
  // The defaults were never a window's placement: they get the fallback's scaling.
  return stored != kFallbackPlacement && PlacementIsValid(stored, monitors);
}

widgets::Rect RestoredPlacement(const widgets::Rect& stored, bool centered,
                                const std::vector<PlacementMonitor>& monitors) {
  // Only an exact match with the defaults goes to the fallback, which scales them to the monitor's
  // density.
  const widgets::Rect r = PlacementIsOwn(stored, monitors) ? stored : FallbackPlacement(monitors);
  return centered ? CenteredPlacement(r, monitors) : r;
}

widgets::Rect FitFrameIntoWorkArea(const widgets::Rect& placed, int frame_width, int frame_height,
                                   const widgets::Rect& work_area) {
  widgets::Rect r = placed;
  // max(1, ...) keeps the size positive when the frame alone fills the work area. Example: work
  // area 0,0,1000,800, frame 10 by 30, placed 150,150,600,800 gives height 770 and top clamp(150,
  // 0, max(0, 800-770-30)) = 0.
  r.width = std::max(1, std::min(r.width, work_area.width - frame_width));
  r.height = std::max(1, std::min(r.height, work_area.height - frame_height));
  r.left = std::clamp(r.left, work_area.left,
                      std::max(work_area.left, work_area.right() - r.width - frame_width));
  r.top = std::clamp(r.top, work_area.top,
                     std::max(work_area.top, work_area.bottom() - r.height - frame_height));
  return r;
}

widgets::Rect CascadedPlacement(const widgets::Rect& previous, const widgets::Rect& window,
                                int previous_pixels_per_inch) {
  // Example: previous at (100,100) on a 96 pixels-per-inch monitor gives (124,124) with the new
  // window's own size.
  const int step = core::ScaleToDPI(24, previous_pixels_per_inch);
  return {previous.left + step, previous.top + step, window.width, window.height};
}

std::vector<PlacementMonitor> PlacementMonitors() {
  std::vector<PlacementMonitor> out;
  // One entry per monitor in widgets::Monitors order, so indices match that list.
  for (const widgets::MonitorInfo& m : widgets::Monitors())
    out.push_back({m.bounds, widgets::WorkAreaOf(m.bounds), m.pixels_per_inch});
  return out;
}

}  // namespace app
