// Shared plumbing of viewer-bench: subcommand registration, file loading, timing and the one-line
// JSON report every subcommand prints (op, bytes, seconds, mb_per_s, peak_rss_mb plus extras).
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/document_buffer.h"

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

// Reads a whole file into a padded document buffer; exits with a message on failure.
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

// JSON string literal of `text` for report extras.
std::string Quote(const std::string& text);

}  // namespace bench
