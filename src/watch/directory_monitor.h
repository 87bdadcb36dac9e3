// The folder monitor: what a window uses to hear that a file of its document changed.
//
// It keeps the folders to watch and an optional list of file names of interest, runs a folder
// watcher over those folders while started, keeps only the changes whose file names are of
// interest, and hands each one to its owner on the main thread through OnDirectoryChange while
// the watcher's thread waits for the handler to return. The owner decides what a change means.
//
// The usual cycle is Stop, Clear, AddDirectory / AddFileName, Start. Everything here runs on the
// main thread (the one marked by base::MarkMainThread, running the GLib main loop).
//
// Once Stop has returned, or the monitor is destroyed, no change reaches OnDirectoryChange any
// more: a hand-over still waiting for the main loop is dropped and its worker released. The
// handler itself may stop, restart or destroy the monitor.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "watch/directory_item_info.h"
#include "watch/directory_watcher.h"
#include "watch/watch_status.h"

namespace base {
class ThreadSink;
}  // namespace base

namespace watch {

class TDirectoryMonitor {
 public:
  using TDirectoryChangeEvent =
      std::function<void(TDirectoryMonitor& sender, const TDirectoryItemInfo& info)>;
  using NotifyEvent = std::function<void(TDirectoryMonitor& sender)>;

  // Empty lists, stopped.
  TDirectoryMonitor() = default;
  // Stops first (OnDeactivate fires when assigned).
  ~TDirectoryMonitor();
  // Its watcher's hand-overs point at this object: a copy would receive nothing.
  TDirectoryMonitor(const TDirectoryMonitor&) = delete;
  TDirectoryMonitor& operator=(const TDirectoryMonitor&) = delete;

  // Whether a watcher runs.
  bool Active() const { return watcher_ != nullptr; }

  // Adds a folder. `recursive` watches its non-hidden subfolders too: true for a folder opened as
  // a folder, false for the folder of an opened file (only that file can be of interest). While
  // the file-name filter is not empty no folder is watched recursively, whatever was asked. A
  // path already listed (exact comparison) is kept once, recursive when either asked for it.
  // While active: kMonitorActive, and nothing changes.
  WatchStatus AddDirectory(const std::string& path, bool recursive = true);
  // Adds a bare file name (no folder part) to the filter; duplicates are kept. While active:
  // kMonitorActive, and nothing changes.
  WatchStatus AddFileName(const std::string& name);
  // Empties both lists. A running watcher keeps its own copy of them until Stop.
  void Clear();

  // Starts a watcher over the folders (an empty list watches nothing). Already active: ok, and
  // nothing happens. On failure (a folder missing: kInvalidFolder; no inotify instance or watch
  // left: kNoInotifyInstance, kNoWatchesLeft; kSystemError) the monitor stays stopped, reports
  // nothing and OnActivate does not fire; the caller goes on without automatic refresh.
  [[nodiscard]] WatchStatus Start();
  // Stops delivering at once and asks the watcher's thread to end without waiting for it; then
  // fires OnDeactivate. Nothing when stopped.
  void Stop();

  const std::vector<WatchedFolder>& Directories() const { return directories_; }
  const std::vector<std::string>& FileNameFilter() const { return file_name_filter_; }

  // Set by the owner; called on the main thread. With a filter, a change passes when the file
  // name after its last '/' equals one of the names, ASCII letters compared without case; the
  // folder part is not looked at.
  TDirectoryChangeEvent OnDirectoryChange;
  NotifyEvent OnActivate;
  NotifyEvent OnDeactivate;

 private:
  void DoDirectoryChange(const TDirectoryItemInfo& info);

  // Main thread only.
  std::vector<WatchedFolder> directories_;
  std::vector<std::string> file_name_filter_;
  std::unique_ptr<TDirectoryWatcher> watcher_;
  // The running watcher's channel to the main thread; detached by Stop, so each run has its own.
  std::shared_ptr<base::ThreadSink> sink_;
};

}  // namespace watch
