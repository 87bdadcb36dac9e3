// The key-path dictionary under the statistics thread's load: one Add per leaf value, almost all
// of them keys already present. Compares a plain Add, an Add through a per-thread cache, and a
// baseline of std::unordered_map<std::string> behind a mutex, on a repeating set of paths
// (an array of similar records) and on a million distinct paths (one very wide object).
#include <algorithm>
#include <cstdio>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/ordered_dictionary.h"
#include "bench_common.h"

namespace {

std::vector<std::string> RecordPaths() {
  std::vector<std::string> paths;
  for (const char* head : {"/id", "/type", "/timestamp", "/session", "/message"}) paths.push_back(head);
  for (const char* user : {"id", "name", "email", "verified", "score", "address/city",
                           "address/country", "address/geo"}) {
    paths.push_back(std::string("/user/") + user);
  }
  for (const char* item : {"sku", "title", "qty", "price", "discount", "attributes/color",
                           "attributes/sizes"}) {
    paths.push_back(std::string("/payload/items/") + item);
  }
  for (const char* metric : {"latency_ms", "bytes", "ratio", "delta"}) {
    paths.push_back(std::string("/metrics/") + metric);
  }
  return paths;
}

std::vector<std::string> WidePaths(size_t count) {
  std::vector<std::string> paths;
  paths.reserve(count);
  for (size_t i = 0; i < count; ++i) paths.push_back("/member_" + std::to_string(i));
  return paths;
}

// Runs `adds` additions cycling over `paths`; returns a checksum of the indexes so the work
// cannot be optimised away and the three variants can be checked against each other.
template <typename AddFn>
size_t Run(const std::vector<std::string>& paths, size_t adds, AddFn add) {
  size_t checksum = 0;
  for (size_t i = 0, p = 0; i < adds; ++i) {
    checksum += add(paths[p]);
    if (++p == paths.size()) p = 0;
  }
  return checksum;
}

int Measure(const std::string& name, const std::vector<std::string>& paths, size_t adds) {
  double key_bytes = 0;
  for (size_t i = 0; i < adds; ++i) key_bytes += paths[i % paths.size()].size();

  // Each variant runs on its own fresh memory, freed before the next one starts.
  size_t baseline_sum, direct_sum, cached_sum, distinct;
  double baseline_seconds, direct_seconds, cached_seconds;
  {
    std::mutex mutex;
    std::unordered_map<std::string, size_t> map;
    bench::Stopwatch clock;
    baseline_sum = Run(paths, adds, [&](const std::string& key) {
      std::lock_guard<std::mutex> lock(mutex);
      return map.try_emplace(key, map.size()).first->second;
    });
    baseline_seconds = clock.Seconds();
    distinct = map.size();
  }
  {
    base::OrderedDictionary direct;
    bench::Stopwatch clock;
    direct_sum = Run(paths, adds, [&](const std::string& key) { return direct.Add(key); });
    direct_seconds = clock.Seconds();
    if (direct.Count() != distinct) direct_sum = ~direct_sum;
  }
  {
    base::OrderedDictionary cached;
    base::OrderedDictionary::Cache cache;
    bench::Stopwatch clock;
    cached_sum = Run(paths, adds, [&](const std::string& key) { return cached.Add(key, &cache); });
    cached_seconds = clock.Seconds();
    if (cached.Count() != distinct) cached_sum = ~cached_sum;
  }
  if (direct_sum != baseline_sum || cached_sum != baseline_sum) {
    std::fprintf(stderr, "dictionary: results differ from the baseline\n");
    return 1;
  }
  auto ns = [&](double seconds) { return std::to_string(seconds * 1e9 / static_cast<double>(adds)); };
  bench::Report("dictionary-" + name, key_bytes, cached_seconds,
                {{"adds", std::to_string(adds)},
                 {"distinct", std::to_string(distinct)},
                 {"ns_per_add_cached", ns(cached_seconds)},
                 {"ns_per_add_direct", ns(direct_seconds)},
                 {"ns_per_add_unordered_map", ns(baseline_seconds)},
                 {"speedup_cached_vs_map", std::to_string(baseline_seconds / cached_seconds)}});
  return 0;
}

}  // namespace

BENCH_COMMAND(dictionary, "dictionary [ADDS]   (default 20000000)") {
  size_t adds = args.empty() ? 20000000 : std::stoull(args[0]);
  if (int failed = Measure("records", RecordPaths(), adds)) return failed;
  return Measure("wide", WidePaths(1000000), std::max<size_t>(adds / 10, 2000000));
}
