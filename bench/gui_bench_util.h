// Timing, paint loops and reporting shared by the benches that run under a real X server (viewer-gui-bench,
// viewer-window-bench). Header-only: those programs do not link viewer-bench's common code.
#pragma once

#include <gtk/gtk.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace gui_bench {

using Clock = std::chrono::steady_clock;

// Milliseconds from `a` to `b`.
inline double Ms(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

// The process's peak resident set so far, in MiB.
inline double PeakRssMb() {
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024.0;
}

// One extra figure of a report line: `,"name":value`.
inline std::string Field(const char* name, double value) {
  char buf[96];
  std::snprintf(buf, sizeof buf, ",\"%s\":%.4f", name, value);
  return buf;
}

// Prints one JSON report line: the figure's name, its seconds, the peak RSS and `extras`
// (made of Field), and flushes so that a run cut short keeps what it printed.
inline void Print(const char* op, double seconds, const std::string& extras) {
  std::printf("{\"op\":\"%s\",\"seconds\":%.6f,\"peak_rss_mb\":%.1f%s}\n", op, seconds, PeakRssMb(),
              extras.c_str());
  std::fflush(stdout);
}

// Paints `tree`'s whole window `frames` times through the expose handler, alternating between
// the top rows `top_a` and `top_b` so every frame really draws; returns the per-frame times
// (paint plus the X server finishing it). `Tree` is a shown widgets::VirtualTree.
template <class Tree>
std::vector<double> PaintFrames(Tree& tree, int frames, int64_t top_a, int64_t top_b) {
  std::vector<double> times;
  GdkWindow* window = tree.Area()->window;
  for (int i = 0; i < frames; ++i) {
    tree.SetTopRow(i % 2 ? top_a : top_b);
    gdk_window_invalidate_rect(window, nullptr, FALSE);
    const auto start = Clock::now();
    gdk_window_process_updates(window, FALSE);
    gdk_display_sync(gdk_display_get_default());
    times.push_back(Ms(start, Clock::now()));
  }
  return times;
}

// Paints the same rows into a client-side image only: the tree's own share of a frame.
template <class Tree>
std::vector<double> PaintOffscreen(Tree& tree, int frames, int64_t top_a, int64_t top_b) {
  const int w = tree.ClientWidth(), h = tree.ClientHeight();
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  std::vector<double> times;
  for (int i = 0; i < frames; ++i) {
    tree.SetTopRow(i % 2 ? top_a : top_b);
    const auto start = Clock::now();
    cairo_t* cr = cairo_create(image);
    tree.PaintTo(cr, {0, 0, w, h});
    cairo_destroy(cr);
    times.push_back(Ms(start, Clock::now()));
  }
  cairo_surface_destroy(image);
  return times;
}

}  // namespace gui_bench
