/*
 * Holds the shared bench plumbing. TakeSwitches strips the global switches from the arguments:
 * --cold sets a file-local flag and --huge-pages sets the huge-page override, before any file is
 * read. LoadFile then either reads the file alone or runs a full headless view load. Report prints
 * one flushed JSON line per measurement, carrying the peak RSS at that moment.
 */
#include "bench_common.h"

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>

#include "base/file_util.h"
#include "base/huge_page_policy.h"
#include "base/main_loop.h"
#include "core/format_registry.h"
#include "core/headless_tree_control.h"
#include "core/json_provider.h"
#include "core/view.h"

namespace bench {

// The table of subcommands by name, each with its usage text and command; every Registration
// writes its entry here.
std::map<std::string, std::pair<std::string, Command>>& Commands();

namespace {

bool g_cold = false;
// Only its address is used, as the host handed to each new view.
int g_host = 0;

}  // namespace

bool TakeSwitches(Args& args) {
  Args rest;
  for (const std::string& arg : args) {
    if (arg == "--cold") {
      g_cold = true;
    } else if (arg.rfind("--huge-pages=", 0) == 0) {
      const std::string mode = arg.substr(arg.find('=') + 1);
      if (mode == "auto") {
        base::SetHugePageOverride(base::HugePageOverride::kAuto);
      } else if (mode == "on") {
        base::SetHugePageOverride(base::HugePageOverride::kAlways);
      } else if (mode == "off") {
        base::SetHugePageOverride(base::HugePageOverride::kNever);
      } else {
        std::fprintf(stderr, "unknown huge-page mode %s\n", mode.c_str());
        return false;
      }
    } else {
      rest.push_back(arg);
    }
  }
  // Only the non-switch arguments remain, in order: "--cold FILE" leaves {"FILE"}.
  args = std::move(rest);
  return true;
}

std::unique_ptr<core::TVView> NewView() {
  base::MarkMainThread();
  // Each call assigns the same registry entry again, replacing the earlier factories.
  core::FormatClassRegistry::Entry(core::TVFormat::vfJSON) = {
      [] { return std::make_unique<core::TVJSONProvider>(); },
      [](void*) { return std::make_unique<core::HeadlessTreeControl>(); }};
  return std::make_unique<core::TVView>(&g_host);
}

core::Node* FindNode(core::TVView& view, const std::string& path) {
  core::NodeStore& store = view.Viewer()->Store();
  core::Node* node = store.Root();
  std::stringstream steps(path);
  for (std::string index; node && std::getline(steps, index, '/');) {
    // Empty segments are skipped, so "" stays at the root and "/0//3" names the same node as
    // "0/3".
    if (index.empty()) continue;
    // Children of a non-root node are listed only on demand, so a node with none listed yet gets
    // them listed here.
    if (node != store.Root() && node->ChildCount() == 0) view.Provider()->InitChildren(node);
    node = node->Child(static_cast<uint32_t>(std::stoul(index)));
  }
  return node;
}

Registration::Registration(const char* name, const char* usage, Command command) {
  Commands()[name] = {usage, std::move(command)};
}

base::DocumentBufferPtr LoadFile(const std::string& path) {
  // Hands out the freshly read buffer, whose pages only the read has touched.
  if (g_cold) {
    base::ReadOptions options;
    options.chunk_size = static_cast<size_t>(core::TVProvider::kReadChunk);
    std::unique_ptr<base::DocumentBuffer> buffer;
    base::FileStatus status = base::ReadFileToBuffer(path, &buffer, options);
    if (!status.ok()) {
      std::fprintf(stderr, "%s\n", status.message.c_str());
      std::exit(2);
    }
    return buffer;
  }
  auto view = NewView();
  if (!view->LoadFromFile(path)) {
    std::fprintf(stderr, "the program cannot open %s (--cold reads its bytes alone)\n",
                 path.c_str());
    std::exit(2);
  }
  // The statistics thread would share the machine with the operation being measured.
  view->Provider()->StopMoreInfo();
  return view->Provider()->Data();
}

double PeakRssMb() {
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  // On Linux ru_maxrss is in KiB, so 2097152 gives 2048.0 MiB.
  return usage.ru_maxrss / 1024.0;
}

std::string Ratio(double a, double b) { return std::to_string(b > 0 ? a / b : 0); }

std::string Quote(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    // Only '"' and '\' get a backslash, so a"b becomes "a\"b".
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

void Report(const std::string& op, double bytes, double seconds, const Extras& extras) {
  // 500e6 bytes in 2 s give 250.0; zero seconds reports 0 instead of dividing.
  double mbps = seconds > 0 ? bytes / seconds / 1e6 : 0;
  std::printf("{\"op\":%s,\"bytes\":%.0f,\"seconds\":%.6f,\"mb_per_s\":%.1f,\"peak_rss_mb\":%.1f",
              Quote(op).c_str(), bytes, seconds, mbps, PeakRssMb());
  // Values are printed as they stand, so they must already be JSON text.
  for (const auto& [name, value] : extras) std::printf(",%s:%s", Quote(name).c_str(), value.c_str());
  std::printf("}\n");
  std::fflush(stdout);
}

}  // namespace bench
