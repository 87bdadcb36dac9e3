// viewer-bench nodes COUNT: the node store under a huge top level. Builds COUNT top-level nodes the
// way the provider does (32 at a time, data filled in), expands a subtree of 70 nodes under every
// 10 000th one, then reports the memory per node three ways (the allocator's bytes in use, the
// resident set and the store's own count) and the time of row lookups both ways and of walking
// the visible rows, after checking that the lookups agree with each other. Last, the memory per
// node of many small and medium lists.
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench_common.h"
#include "core/node_store.h"

namespace {

// Bytes the allocator hands out: small chunks in the heap plus large blocks it maps directly.
double AllocatorBytes() {
  struct mallinfo2 info = mallinfo2();
  return static_cast<double>(info.uordblks + info.hblkhd);
}

// Current resident set, not the peak: the peak includes what earlier steps freed.
double ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  long pages_total = 0, pages_resident = 0;
  statm >> pages_total >> pages_resident;
  return static_cast<double>(pages_resident) * sysconf(_SC_PAGESIZE);
}

std::string Fixed(double value, int digits) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", digits, value);
  return text;
}

// Fills a batch of new siblings as a scan of `[1,2,3,...]`-like members would.
void Fill(core::Node* first, uint64_t& position) {
  for (core::Node* n = first; n; n = n->NextSibling()) {
    n->Data() = {.NamePos = position + 1,
                 .ValuePos = position + 8,
                 .ValueLen = 5,
                 .NameLen = 4,
                 .HasName = true};
    position += 15;
  }
}

}  // namespace

BENCH_COMMAND(nodes, "nodes COUNT") {
  if (args.size() != 1) return 2;
  const uint64_t count = std::strtoull(args[0].c_str(), nullptr, 10);
  if (count == 0 || count > UINT32_MAX) return 2;

  const double allocator_before = AllocatorBytes();
  const double resident_before = ResidentBytes();
  auto store = std::make_unique<core::NodeStore>();
  core::Node* root = store->Root();

  bench::Stopwatch build_clock;
  uint64_t position = 0;
  store->BeginUpdate();
  for (uint64_t added = 0; added < count; added += 32) {
    uint32_t batch = static_cast<uint32_t>(std::min<uint64_t>(32, count - added));
    Fill(store->AddChildren(root, batch), position);
  }
  const double build_seconds = build_clock.Seconds();
  // Expanded subtrees: 50 children, the first of them expanded with 20 of its own.
  for (uint64_t i = 0; i < count; i += 10'000) {
    core::Node* top = root->Child(static_cast<uint32_t>(i));
    store->SetHasChildren(top, true);
    core::Node* first = store->AddChildren(top, 50);
    Fill(first, position);
    store->SetExpanded(top, true);
    store->SetHasChildren(first, true);
    Fill(store->AddChildren(first, 20), position);
    store->SetExpanded(first, true);
  }
  store->EndUpdate();

  const double nodes = static_cast<double>(store->NodeCount());
  const double allocator_per_node = (AllocatorBytes() - allocator_before) / nodes;
  const double resident_per_node = (ResidentBytes() - resident_before) / nodes;
  const double store_per_node = static_cast<double>(store->AllocatedBytes()) / nodes;
  bench::Report("nodes_build", static_cast<double>(store->AllocatedBytes()), build_seconds,
                {{"nodes", Fixed(nodes, 0)},
                 {"sizeof_node", std::to_string(sizeof(core::Node))},
                 {"bytes_per_node_allocator", Fixed(allocator_per_node, 2)},
                 {"bytes_per_node_rss", Fixed(resident_per_node, 2)},
                 {"bytes_per_node_store", Fixed(store_per_node, 2)},
                 {"ns_per_top_level_node", Fixed(build_seconds * 1e9 / count, 2)}});

  // Random rows, checked both ways before any timing is trusted.
  const int64_t rows = store->VisibleRowCount();
  constexpr int kLookups = 1'000'000;
  std::mt19937_64 rng(42);
  std::vector<int64_t> wanted(kLookups);
  for (int64_t& row : wanted) row = static_cast<int64_t>(rng() % static_cast<uint64_t>(rows));
  std::vector<core::Node*> found(kLookups);
  for (int i = 0; i < 1000; ++i) {
    core::Node* node = store->NodeAtRow(wanted[i]);
    if (!node || store->RowOf(node) != wanted[i]) {
      std::fprintf(stderr, "row %lld does not map back\n", static_cast<long long>(wanted[i]));
      return 1;
    }
  }
  bench::Stopwatch at_row_clock;
  for (int i = 0; i < kLookups; ++i) found[i] = store->NodeAtRow(wanted[i]);
  const double at_row_seconds = at_row_clock.Seconds();
  bench::Stopwatch row_of_clock;
  int64_t checksum = 0;
  for (int i = 0; i < kLookups; ++i) checksum += store->RowOf(found[i]);
  const double row_of_seconds = row_of_clock.Seconds();
  int64_t expected = 0;
  for (int64_t row : wanted) expected += row;
  if (checksum != expected) {
    std::fprintf(stderr, "RowOf disagrees with NodeAtRow\n");
    return 1;
  }

  bench::Stopwatch walk_clock;
  int64_t walked = 0;
  for (core::Node* n = store->FirstVisible(); n; n = store->NextVisible(n)) ++walked;
  const double walk_seconds = walk_clock.Seconds();
  if (walked != rows) {
    std::fprintf(stderr, "walked %lld of %lld rows\n", static_cast<long long>(walked),
                 static_cast<long long>(rows));
    return 1;
  }
  bench::Report("nodes_rows", 0, at_row_seconds + row_of_seconds,
                {{"visible_rows", std::to_string(rows)},
                 {"ns_per_node_at_row", Fixed(at_row_seconds * 1e9 / kLookups, 1)},
                 {"ns_per_row_of", Fixed(row_of_seconds * 1e9 / kLookups, 1)},
                 {"ns_per_next_visible", Fixed(walk_seconds * 1e9 / rows, 2)}});

  bench::Stopwatch clear_clock;
  store->Clear();
  bench::Report("nodes_clear", 0, clear_clock.Seconds());

  // Small and medium lists, as "expand all" over many small objects makes them: every one of
  // COUNT / 100 top-level nodes expanded with 1 to 100 children, added 32 at a time. Here list
  // headers and the unused tail of each list's last block weigh in.
  const double allocator_before_lists = AllocatorBytes();
  const uint64_t parents = std::max<uint64_t>(count / 100, 1);
  store->BeginUpdate();
  Fill(store->AddChildren(root, static_cast<uint32_t>(parents)), position);
  for (core::Node* parent = root->FirstChild(); parent; parent = parent->NextSibling()) {
    uint32_t children = 1 + static_cast<uint32_t>(rng() % 100);
    for (uint32_t added = 0; added < children; added += 32) {
      Fill(store->AddChildren(parent, std::min(32u, children - added)), position);
    }
    store->SetExpanded(parent, true);
  }
  store->EndUpdate();
  const double list_nodes = static_cast<double>(store->NodeCount());
  bench::Report("nodes_small_lists", static_cast<double>(store->AllocatedBytes()), 0,
                {{"nodes", Fixed(list_nodes, 0)},
                 {"lists", std::to_string(parents + 1)},
                 {"bytes_per_node_allocator",
                  Fixed((AllocatorBytes() - allocator_before_lists) / list_nodes, 2)},
                 {"bytes_per_node_store",
                  Fixed(static_cast<double>(store->AllocatedBytes()) / list_nodes, 2)}});
  return 0;
}
