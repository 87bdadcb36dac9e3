// Timing and reporting shared by the benches that run under a real X server (viewer-gui-bench,
// viewer-window-bench). Header-only: those programs do not link viewer-bench's common code.
#pragma once

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <string>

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

}  // namespace gui_bench
