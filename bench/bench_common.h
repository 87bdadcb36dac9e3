// Shared plumbing of viewer-bench: subcommand registration, file loading, timing and the one-line
// JSON report every subcommand prints (op, bytes, seconds, mb_per_s, peak_rss_mb plus extras).
//
// Switches every subcommand takes, anywhere among its arguments:
//   --cold              LoadFile hands out the buffer straight from the file read, so the
//                       operation pays the first touch of its pages (the figure before a load's
//                       listing has walked them)
//   --huge-pages=MODE   auto (default: as the program decides), on or off
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/document_buffer.h"

namespace core {
class Node;
class TVView;
}  // namespace core

namespace bench {

using Args = std::vector<std::string>;
// A subcommand returns the process exit code.
using Command = std::function<int(const Args&)>;

struct Registration {
  Registration(const char* name, const char* usage, Command command);
};

// Registers a subcommand from a file of its own: BENCH_COMMAND(skip, "skip FILE") { ... }
#define BENCH_COMMAND(name, usage)                                                      \
  static int Bench_##name(const ::bench::Args& args);                                    \
  static ::bench::Registration bench_registration_##name(#name, usage, Bench_##name);    \
  static int Bench_##name(const ::bench::Args& args)

// Takes the global switches out of `args`; false (after a message) for a bad one.
bool TakeSwitches(Args& args);

// A headless view with the JSON format registered, as a window holds one.
std::unique_ptr<core::TVView> NewView();
// The node named by child indexes from the root separated by '/' ("0/3" is the 4th child of the
// 1st; "" the root), listing children on the way; nullptr when there is none.
core::Node* FindNode(core::TVView& view, const std::string& path);

// The document buffer of FILE as the program has it after opening the file: read by its loader
// and walked by the listing of the top level (the view's load; its statistics are stopped at
// once). With --cold only the file read. Exits with a message on failure.
base::DocumentBufferPtr LoadFile(const std::string& path);

// Peak resident set size of this process so far, in MiB.
double PeakRssMb();

class Stopwatch {
 public:
  Stopwatch() : start_(std::chrono::steady_clock::now()) {}
  double Seconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  }

 private:
  std::chrono::steady_clock::time_point start_;
};

// Extra members of a report line: name and already-formatted JSON value.
using Extras = std::vector<std::pair<std::string, std::string>>;

// Prints {"op":..,"bytes":..,"seconds":..,"mb_per_s":..,"peak_rss_mb":..,extras...}.
void Report(const std::string& op, double bytes, double seconds, const Extras& extras = {});

// a / b as a report value; 0 when b is 0.
std::string Ratio(double a, double b);

// JSON string literal of `text` for report extras.
std::string Quote(const std::string& text);

}  // namespace bench
