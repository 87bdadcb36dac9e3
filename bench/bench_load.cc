// viewer-bench load FILE... : a window's load (read into one buffer, list the root level), with
// the read and the listing apart (the timing log's "Load" and "Scan") and, as the baseline of the
// same run, the file read the way `cat FILE > /dev/null` reads it.
// viewer-bench expand FILE PATH : the load, then the listing of one node's children, the node
// named by child indexes from the root separated by '/' ("0/3" is the 4th child of the 1st).
// viewer-bench load_recent FILE : the load of a copy of FILE written just before it is opened,
// which the read compares with the disk once more, beside the load of the same copy dated an hour
// back, which it reads once: what that check costs, as a ratio. A file written that recently is
// one its writer may still be at work on: its load also finds where its finished documents end,
// timed alone too (tail_seconds). Then the load of the copy while a writer appends a line to it
// every 20 ms, each in two writes 10 ms apart: whether every load of it succeeded, and its time
// as a ratio to the plain read.
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "base/file_util.h"
#include "bench_common.h"
#include "core/json_provider.h"
#include "core/tree_control.h"
#include "core/unfinished_json.h"
#include "core/view.h"

namespace {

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

// read(2) through one 128 KiB buffer, as cat does; the files stay in the page cache.
double CatSeconds(const std::vector<std::string>& files) {
  std::vector<char> buffer(128 * 1024);
  bench::Stopwatch clock;
  for (const std::string& file : files) {
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    while (::read(fd, buffer.data(), buffer.size()) > 0) {
    }
    ::close(fd);
  }
  return clock.Seconds();
}

// Appends a line to a file every 20 ms, in two writes 10 ms apart, until it is destroyed.
class AppendingWriter {
 public:
  explicit AppendingWriter(const std::string& path)
      : fd_(::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC)), thread_([this] { Run(); }) {}
  ~AppendingWriter() {
    stop_ = true;
    thread_.join();
    if (fd_ >= 0) ::close(fd_);
  }
  AppendingWriter(const AppendingWriter&) = delete;
  AppendingWriter& operator=(const AppendingWriter&) = delete;

  bool ok() const { return fd_ >= 0; }

 private:
  void Run() {
    for (int n = 0; !stop_ && fd_ >= 0; ++n) {
      const std::string line =
          "{\"appended\":" + std::to_string(n) + ",\"text\":\"" + std::string(80, 'x') + "\"}\n";
      const size_t half = line.size() / 2;
      if (::write(fd_, line.data(), half) < 0) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (::write(fd_, line.data() + half, line.size() - half) < 0) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  const int fd_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace

BENCH_COMMAND(load, "load FILE...") {
  if (args.empty()) return 2;
  const double cat_seconds = CatSeconds(args);
  auto view = bench::NewView();
  bench::Stopwatch clock;
  bool ok = Load(*view, args);
  double seconds = clock.Seconds();
  core::TVProvider& provider = *view->Provider();
  // The timing log counts in ticks of 10 microseconds.
  const double read_seconds = static_cast<double>(provider.LoadTime) / 1e5;
  const double scan_seconds = static_cast<double>(provider.ScanTime) / 1e5;
  bench::Extras extras = NodeFigures(*view);
  extras.push_back({"ok", ok ? "true" : "false"});
  extras.push_back({"read_seconds", std::to_string(read_seconds)});
  extras.push_back({"scan_seconds", std::to_string(scan_seconds)});
  extras.push_back({"cat_seconds", std::to_string(cat_seconds)});
  extras.push_back({"vs_cat", bench::Ratio(seconds, cat_seconds)});
  const size_t huge = provider.Data() ? provider.Data()->huge_page_bytes() : 0;
  extras.push_back({"huge_page_mb", std::to_string(huge >> 20)});
  bench::Report("load", static_cast<double>(provider.DataLength()), seconds, extras);
  return ok ? 0 : 1;
}

BENCH_COMMAND(load_recent, "load_recent FILE") {
  if (args.size() != 1) return 2;
  std::string folder;
  if (!base::MakeTempDirectory("viewer-bench.", &folder).ok()) return 1;
  const std::string copy = folder + "/copy.json";
  std::error_code error;
  std::filesystem::copy_file(args[0], copy, error);
  if (error) {
    std::fprintf(stderr, "cannot copy %s: %s\n", args[0].c_str(), error.message().c_str());
    base::RemoveRecursively(folder);
    return 1;
  }
  constexpr int kRuns = 3;
  double seconds[2] = {1e30, 1e30}, read_seconds[2] = {1e30, 1e30};
  int64_t bytes = 0;
  bool ok = true;
  for (int run = 0; run < kRuns; ++run) {
    for (int recent = 0; recent < 2; ++recent) {
      // Written now, or an hour ago.
      struct timespec times[2] = {{0, UTIME_OMIT}, {0, UTIME_NOW}};
      if (!recent) {
        ::clock_gettime(CLOCK_REALTIME, &times[1]);
        times[1].tv_sec -= 3600;
      }
      ::utimensat(AT_FDCWD, copy.c_str(), times, 0);
      auto view = bench::NewView();
      bench::Stopwatch clock;
      ok = Load(*view, {copy}) && ok;
      seconds[recent] = std::min(seconds[recent], clock.Seconds());
      read_seconds[recent] =
          std::min(read_seconds[recent], static_cast<double>(view->Provider()->LoadTime) / 1e5);
      bytes = view->Provider()->DataLength();
    }
  }
  // The walk to the end of the last finished document, over the copy's text.
  double tail_seconds = 1e30;
  {
    auto view = bench::NewView();
    if (Load(*view, {copy})) {
      const base::DocumentBufferPtr text = view->Provider()->Data();
      for (int run = 0; run < kRuns; ++run) {
        bench::Stopwatch clock;
        core::FindUnfinishedTail(*text);
        tail_seconds = std::min(tail_seconds, clock.Seconds());
      }
    }
  }
  // A log its writer appends to while it is read.
  double appended_seconds = 1e30, appended_read_seconds = 1e30;
  int appended_ok = 0;
  {
    AppendingWriter writer(copy);
    if (!writer.ok()) ok = false;
    for (int run = 0; run < kRuns; ++run) {
      auto view = bench::NewView();
      bench::Stopwatch clock;
      if (!Load(*view, {copy})) continue;
      ++appended_ok;
      appended_seconds = std::min(appended_seconds, clock.Seconds());
      appended_read_seconds =
          std::min(appended_read_seconds, static_cast<double>(view->Provider()->LoadTime) / 1e5);
    }
  }
  base::RemoveRecursively(folder);
  if (appended_ok == 0) appended_seconds = appended_read_seconds = 0;
  bench::Report("load-recent", static_cast<double>(bytes), seconds[1],
                {{"ok", ok ? "true" : "false"},
                 {"old_seconds", std::to_string(seconds[0])},
                 {"recent_read_seconds", std::to_string(read_seconds[1])},
                 {"old_read_seconds", std::to_string(read_seconds[0])},
                 {"load_ratio", bench::Ratio(seconds[1], seconds[0])},
                 {"read_ratio", bench::Ratio(read_seconds[1], read_seconds[0])},
                 {"tail_seconds", std::to_string(tail_seconds)},
                 {"tail_ratio", bench::Ratio(tail_seconds, read_seconds[0])},
                 {"appended_loads_ok",
                  bench::Quote(std::to_string(appended_ok) + "/" + std::to_string(kRuns))},
                 {"appended_seconds", std::to_string(appended_seconds)},
                 {"appended_read_seconds", std::to_string(appended_read_seconds)},
                 {"appended_load_ratio", bench::Ratio(appended_seconds, seconds[0])},
                 {"appended_read_ratio", bench::Ratio(appended_read_seconds, read_seconds[0])}});
  return ok ? 0 : 1;
}

BENCH_COMMAND(expand, "expand FILE PATH") {
  if (args.size() != 2) return 2;
  auto view = bench::NewView();
  if (!Load(*view, {args[0]})) return 1;
  core::Node* node = bench::FindNode(*view, args[1]);
  if (!node) return 1;
  core::NodeStore& store = view->Viewer()->Store();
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
