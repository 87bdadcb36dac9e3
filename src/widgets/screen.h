// Monitors and pixel density.
//
// Pixels per inch come from the X settings when a settings daemon publishes them; otherwise
// gdk_screen_get_resolution gives -1 and the density is derived from the screen's size in pixels
// and millimetres. Tests can replace the monitor list, since Xvfb cannot show GTK 2 several
// monitors. Main thread only.
#pragma once

#include <gtk/gtk.h>

#include <vector>

#include "core/ui_helpers.h"
#include "widgets/geometry.h"

namespace widgets {

struct MonitorInfo {
  Rect bounds;
  int pixels_per_inch = 96;
};

// The monitors in the system's order; never empty while a display is open.
std::vector<MonitorInfo> Monitors();
// Index of the first monitor whose bounds contain (x, y), or -1.
int MonitorAt(int x, int y);
// The monitor that shows most of `widget`'s toplevel (the first monitor when it is not realized).
MonitorInfo MonitorOfWidget(GtkWidget* widget);
// Pixels per inch of the default screen, rounded to the nearest integer.
int ScreenPixelsPerInch();

// `value` scaled from 96 pixels per inch to `pixels_per_inch` (the core's rule, which the forms
// and the tree share).
using core::ScaleToDPI;

// Replaces the monitor list seen by the functions above (empty: back to the real screen).
void SetFakeMonitorsForTesting(std::vector<MonitorInfo> monitors);

// Pure part of the density rule, exposed for tests: the resolution when positive, else
// 25.4 x width_px / width_mm, else 96; rounded to the nearest integer.
int PixelsPerInchFrom(double resolution, int width_px, int width_mm);

}  // namespace widgets
