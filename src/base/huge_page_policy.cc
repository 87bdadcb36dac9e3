// The huge-page decision reads a handful of small kernel files at each large allocation: the
// free blocks change all the time, and a read costs microseconds against a 64 MiB buffer.
#include "base/huge_page_policy.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace base {
namespace {

constexpr unsigned kHugePageOrder = 9;

std::atomic<HugePageOverride> g_override{HugePageOverride::kAuto};

std::string ReadSmallFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

size_t HugePageAdviceBytes(const HugePageSystem& system, size_t size) {
  if (system.enabled != "madvise") return 0;
  size_t advised = size;
  if (system.defrag != "defer" && system.defrag != "never") {
    // Faults beyond the free blocks would compact; others allocate meanwhile, hence the half.
    advised = static_cast<size_t>(std::min<uint64_t>(size, system.free_huge_bytes / 2));
  }
  return advised & ~(kHugePageSize - 1);
}

HugePageSystem ReadHugePageSystem() {
  HugePageSystem system;
  system.enabled = SelectedMode(ReadSmallFile("/sys/kernel/mm/transparent_hugepage/enabled"));
  system.defrag = SelectedMode(ReadSmallFile("/sys/kernel/mm/transparent_hugepage/defrag"));
  system.free_huge_bytes = FreeHugeBytes(ReadSmallFile("/proc/buddyinfo"));
  return system;
}

void SetHugePageOverride(HugePageOverride value) { g_override.store(value); }

HugePageOverride GetHugePageOverride() { return g_override.load(); }

std::string SelectedMode(std::string_view text) {
  const size_t open = text.find('[');
  const size_t close = text.find(']', open);
  if (open == std::string_view::npos || close == std::string_view::npos) return "";
  return std::string(text.substr(open + 1, close - open - 1));
}

uint64_t FreeHugeBytes(std::string_view buddyinfo) {
  // "Node 0, zone   Normal   1231    912 ...": free block counts for orders 0, 1, 2, ...
  uint64_t total = 0;
  std::istringstream lines{std::string(buddyinfo)};
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string word;
    while (words >> word && word != "zone") {
    }
    if (!(words >> word)) continue;  // the zone's name
    unsigned order = 0;
    for (uint64_t count; words >> count; ++order) {
      if (order >= kHugePageOrder) total += count * (uint64_t{4096} << order);
    }
  }
  return total;
}

}  // namespace base
