// The folder monitor: filter on the watcher's thread, hand-over to the main thread.
#include "watch/directory_monitor.h"

#include <algorithm>
#include <utility>

#include "base/thread.h"
#include "base/thread_check.h"
#include "watch/directory_watcher_builder.h"

namespace watch {
namespace {

std::string AsciiLower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

TDirectoryAction ToDirectoryAction(TDirectoryWatcherAction action) {
  switch (action) {
    case TDirectoryWatcherAction::dwaAdded:
      return TDirectoryAction::daNew;
    case TDirectoryWatcherAction::dwaRemoved:
      return TDirectoryAction::daRemoved;
    case TDirectoryWatcherAction::dwaModified:
      return TDirectoryAction::daModified;
  }
  return TDirectoryAction::daNone;
}

// The names of interest of one run, fixed when it starts: the worker reads them while the main
// thread may already be refilling the monitor's lists for the next run.
class FileNameMatcher {
 public:
  explicit FileNameMatcher(const std::vector<std::string>& names) {
    for (const std::string& name : names) names_.push_back(AsciiLower(name));
  }
  bool Matches(const std::string& path) const {
    if (names_.empty()) return true;
    size_t slash = path.rfind('/');
    std::string name = AsciiLower(slash == std::string::npos ? path : path.substr(slash + 1));
    return std::find(names_.begin(), names_.end(), name) != names_.end();
  }

 private:
  std::vector<std::string> names_;
};

}  // namespace

TDirectoryMonitor::~TDirectoryMonitor() { Stop(); }

WatchStatus TDirectoryMonitor::AddDirectory(const std::string& path, bool recursive) {
  if (Active()) return {WatchError::kMonitorActive, path, 0};
  auto listed = std::find_if(directories_.begin(), directories_.end(),
                             [&](const WatchedFolder& folder) { return folder.path == path; });
  if (listed != directories_.end()) {
    listed->recursive = listed->recursive || recursive;
  } else {
    directories_.push_back({path, recursive});
  }
  return {};
}

WatchStatus TDirectoryMonitor::AddFileName(const std::string& name) {
  if (Active()) return {WatchError::kMonitorActive, {}, 0};
  file_name_filter_.push_back(name);
  return {};
}

void TDirectoryMonitor::Clear() {
  directories_.clear();
  file_name_filter_.clear();
}

WatchStatus TDirectoryMonitor::Start() {
  VIEWER_ASSERT_MAIN_THREAD();
  if (Active()) return {};
  std::shared_ptr<base::ThreadSink> sink = base::ThreadSink::Create();
  // Runs on the worker. `self` is only followed inside the sink's closure, which runs on the main
  // thread and only while the sink is attached, that is while this run's monitor is alive and
  // not stopped (Stop and the destructor detach it first).
  TDirectoryMonitor* self = this;
  auto on_change = [sink, self, matcher = FileNameMatcher(file_name_filter_)](
                       const std::string& path, TDirectoryWatcherAction action) {
    if (!matcher.Matches(path)) return;
    const TDirectoryItemInfo info{path, ToDirectoryAction(action)};
    sink->Synchronize([self, &info] { self->DoDirectoryChange(info); });
  };

  // A filter names opened files, which lie in the listed folders themselves: their subfolders
  // could only bring in namesakes.
  const bool filtered = !file_name_filter_.empty();
  TDirectoryWatcherBuilder builder = TDirectoryWatcherBuilder::New();
  for (const WatchedFolder& folder : directories_) {
    builder.WatchDirectory(folder.path, folder.recursive && !filtered);
  }
  std::unique_ptr<TDirectoryWatcher> watcher = builder.OnChangeTrigger(on_change).Build();
  WatchStatus status = watcher->Start();
  if (!status.ok()) return status;
  watcher_ = std::move(watcher);
  sink_ = std::move(sink);
  if (OnActivate) {
    NotifyEvent handler = OnActivate;
    handler(*this);
  }
  return {};
}

void TDirectoryMonitor::Stop() {
  VIEWER_ASSERT_MAIN_THREAD();
  if (!Active()) return;
  sink_->Detach();
  sink_.reset();
  watcher_.reset();
  if (OnDeactivate) {
    NotifyEvent handler = OnDeactivate;
    handler(*this);
  }
}

void TDirectoryMonitor::DoDirectoryChange(const TDirectoryItemInfo& info) {
  // A copy: the handler may destroy this monitor, and the member with it. `info` lives on the
  // worker's stack, which waits for this call to end.
  TDirectoryChangeEvent handler = OnDirectoryChange;
  if (handler) handler(*this, info);
}

}  // namespace watch
