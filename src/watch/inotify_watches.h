// The kernel side of a folder watcher: one inotify instance with its epoll set, the watches on a
// few folder trees, and the translation of inotify records into changed paths.
//
// The record rules, in brief:
//  - a file's creation or arrival is dwaAdded, its deletion or departure dwaRemoved, a write
//    dwaModified;
//  - a new (or arriving) subfolder of a recursive folder is watched with its own non-hidden
//    subfolders, the folder itself is not reported and the files already in it are reported as
//    dwaAdded; in a folder without recursion it is ignored;
//  - a subfolder that is deleted or leaves is reported as dwaRemoved and its watches are dropped;
//  - a queue overflow (changes lost by the kernel) is reported as dwaModified for every file in
//    the watched folders, and the watches are brought up to date on the way.
//
// Not thread-safe: one thread at a time (the caller's for the set-up, then the worker's).
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "watch/directory_watcher.h"
#include "watch/watch_status.h"

namespace watch {

class InotifyWatches {
 public:
  // Receives each change; returning false stops the reading at once (what was read but not yet
  // reported is dropped).
  using Report = std::function<bool(const std::string& path, TDirectoryWatcherAction action)>;

  InotifyWatches() = default;
  // Closing the inotify descriptor drops all its watches at once.
  ~InotifyWatches();
  // Owns two descriptors.
  InotifyWatches(const InotifyWatches&) = delete;
  InotifyWatches& operator=(const InotifyWatches&) = delete;

  // Creates the (non-blocking) inotify instance and the epoll set waiting on it.
  WatchStatus Open();

  // Watches `folder.path` (with or without a trailing '/'; symbolic links followed for it alone)
  // and, when recursive, its subfolders whose names do not begin with '.'. Fails only when the
  // system runs out of watches or memory (the watches added so far stay); a folder that cannot be
  // read or vanished meanwhile is skipped. Reports nothing.
  WatchStatus AddRoot(const WatchedFolder& folder);

  // Waits up to `timeout_ms` for the instance to become readable. An interrupted or failed wait
  // counts as a time-out.
  bool Wait(int timeout_ms);

  // Reads every queued record, until the queue is empty, and reports the changes in order.
  // Returns false when `report` asked to stop.
  bool ReadPending(const Report& report);

  // Number of folders watched now.
  size_t WatchCount() const { return watches_.size(); }

 private:
  struct Watch {
    std::string path;  // ends in '/'
    bool recursive = false;
  };

  bool HandleRecord(int wd, uint32_t mask, const std::string& name, const Report& report);
  // Watches the tree at `dir` (no trailing '/'), and reports the files met when `report` is
  // given. `stopped` tells that `report` asked to stop. Every watch met is added to `reached`
  // when it is given.
  WatchStatus AddTree(const std::string& dir, bool recursive, bool follow_top_link,
                      const Report* report, TDirectoryWatcherAction action, bool* stopped,
                      std::unordered_set<int>* reached = nullptr);
  // Records watch `wd` on the folder `path` (ending in '/').
  void Remember(int wd, const std::string& path, bool recursive);
  // Forgets watch `wd` (the kernel's side is the caller's business).
  void Forget(int wd);
  // Removes the watches of the folder `prefix` (ending in '/') and of everything below it.
  void DropTree(std::string prefix);
  // After an overflow: reports every file and drops the watches of folders that are gone, whose
  // removal notices the kernel may have dropped.
  bool ReportEverything(const Report& report);

  int inotify_fd_ = -1;
  int epoll_fd_ = -1;
  std::vector<WatchedFolder> roots_;  // as given to AddRoot, without trailing '/'
  // The watches by descriptor (for the records) and by path (for the folders below a path), so
  // that dropping a folder costs its own watches, not a pass over all of them.
  std::unordered_map<int, Watch> watches_;
  std::map<std::string, int> by_path_;
  std::vector<char> buffer_;
};

}  // namespace watch
