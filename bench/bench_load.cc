// viewer-bench load FILE... : a window's load (read into one buffer, list the root level).
// viewer-bench expand FILE PATH : the load, then the listing of one node's children, the node
// named by child indexes from the root separated by '/' ("0/3" is the 4th child of the 1st).
#include <sstream>
#include <string>
#include <vector>

#include "bench_common.h"
#include "core/format_registry.h"
#include "core/headless_tree_control.h"
#include "core/json_provider.h"
#include "core/view.h"

namespace {

int host = 0;

std::unique_ptr<core::TVView> NewView() {
  core::FormatClassRegistry::Entry(core::TVFormat::vfJSON) = {
      [] { return std::make_unique<core::TVJSONProvider>(); },
      [](void*) { return std::make_unique<core::HeadlessTreeControl>(); }};
  return std::make_unique<core::TVView>(&host);
}

bool Load(core::TVView& view, const std::vector<std::string>& files) {
  return files.size() == 1 ? view.LoadFromFile(files[0]) : view.LoadFromFiles(files);
}

bench::Extras NodeFigures(core::TVView& view) {
  const core::NodeStore& store = view.Viewer()->Store();
  double nodes = static_cast<double>(store.NodeCount());
  return {{"nodes", std::to_string(store.NodeCount())},
          {"bytes_per_node",
           std::to_string(nodes > 0 ? static_cast<double>(store.AllocatedBytes()) / nodes : 0)}};
}

}  // namespace

BENCH_COMMAND(load, "load FILE...") {
  if (args.empty()) return 2;
  auto view = NewView();
  bench::Stopwatch clock;
  bool ok = Load(*view, args);
  double seconds = clock.Seconds();
  bench::Extras extras = NodeFigures(*view);
  extras.push_back({"ok", ok ? "true" : "false"});
  bench::Report("load", static_cast<double>(view->Provider()->DataLength()), seconds, extras);
  return ok ? 0 : 1;
}

BENCH_COMMAND(expand, "expand FILE PATH") {
  if (args.size() != 2) return 2;
  auto view = NewView();
  if (!Load(*view, {args[0]})) return 1;
  core::NodeStore& store = view->Viewer()->Store();
  core::Node* node = store.Root();
  std::stringstream path(args[1]);
  for (std::string index; node && std::getline(path, index, '/');) {
    if (index.empty()) continue;
    if (node != store.Root() && node->ChildCount() == 0) view->Provider()->InitChildren(node);
    node = node->Child(static_cast<uint32_t>(std::stoul(index)));
  }
  if (!node) return 1;
  uint64_t before = store.NodeCount();
  bench::Stopwatch clock;
  bool ok = view->Provider()->InitChildren(node);
  double seconds = clock.Seconds();
  bench::Extras extras = NodeFigures(*view);
  extras.push_back({"children", std::to_string(store.NodeCount() - before)});
  extras.push_back({"ok", ok ? "true" : "false"});
  bench::Report("expand", static_cast<double>(node->Data().ValueLen), seconds, extras);
  return ok ? 0 : 1;
}
