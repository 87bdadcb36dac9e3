#include "bench_common.h"

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>

namespace bench {

std::map<std::string, std::pair<std::string, Command>>& Commands();

Registration::Registration(const char* name, const char* usage, Command command) {
  Commands()[name] = {usage, std::move(command)};
}

base::DocumentBufferPtr LoadFile(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    std::fprintf(stderr, "cannot open %s: %s\n", path.c_str(), std::strerror(errno));
    std::exit(2);
  }
  std::fseek(f, 0, SEEK_END);
  long size = std::ftell(f);
  std::fseek(f, 0, SEEK_SET);
  auto buffer = base::DocumentBuffer::Allocate(static_cast<size_t>(size));
  size_t read = std::fread(buffer->mutable_data(), 1, static_cast<size_t>(size), f);
  std::fclose(f);
  buffer->Truncate(read);
  return buffer;
}

double PeakRssMb() {
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024.0;
}

std::string Quote(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

void Report(const std::string& op, double bytes, double seconds, const Extras& extras) {
  double mbps = seconds > 0 ? bytes / seconds / 1e6 : 0;
  std::printf("{\"op\":%s,\"bytes\":%.0f,\"seconds\":%.6f,\"mb_per_s\":%.1f,\"peak_rss_mb\":%.1f",
              Quote(op).c_str(), bytes, seconds, mbps, PeakRssMb());
  for (const auto& [name, value] : extras) std::printf(",%s:%s", Quote(name).c_str(), value.c_str());
  std::printf("}\n");
  std::fflush(stdout);
}

}  // namespace bench
