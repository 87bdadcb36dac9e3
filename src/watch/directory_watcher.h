// The folder watcher: reports files added, removed and modified below a set of folders.
//
// One inotify instance per watcher, read by a worker thread (base::Thread) that waits on an epoll
// set for at most 100 ms at a time. A recursive folder brings in every subfolder whose name does
// not begin with '.', and keeps following them: a new subfolder is watched (and the files already
// in it are reported as added), a removed or renamed one is dropped. Symbolic links to folders
// are never followed below a watched folder. The watcher knows nothing of documents, file names of
// interest or the main thread: TDirectoryMonitor does the filtering and the hand-over.
//
// Build one with TDirectoryWatcherBuilder. Destroying the watcher asks its thread to end and
// returns at once; the thread frees itself within one wait.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "watch/watch_status.h"

namespace base {
class Thread;
class ThreadSink;
}  // namespace base

namespace watch {

// No other value is ever reported: a rename is dwaRemoved for the old path, then dwaAdded for the
// new one.
enum class TDirectoryWatcherAction { dwaAdded, dwaRemoved, dwaModified };

// Called on the worker thread with the full path of the changed entry; the worker handles the
// next change only after it returned. It is owned by the worker, which may outlive the watcher
// by one wait, and one call may be under way (or just starting) while the watcher is destroyed;
// none follows it. So capture shared state (a shared_ptr, a detachable base::ThreadSink), never a
// raw pointer to a consumer that may be gone.
using TDirectoryWatcherChangeEvent =
    std::function<void(const std::string& path, TDirectoryWatcherAction action)>;

// A folder to watch and whether its subfolders are watched too.
struct WatchedFolder {
  std::string path;  // ends in '/' once it is in a watcher
  bool recursive = false;

  bool operator==(const WatchedFolder&) const = default;
};

class TDirectoryWatcher {
 public:
  // Asks the worker to end and drops its termination event; never waits.
  ~TDirectoryWatcher();
  // Owns a running thread's stop request: a copy would stop it twice or not at all.
  TDirectoryWatcher(const TDirectoryWatcher&) = delete;
  TDirectoryWatcher& operator=(const TDirectoryWatcher&) = delete;

  // Checks that every folder exists (kInvalidFolder, with its path, for an empty path or no
  // folder there; symbolic links followed), then, on the calling thread, creates the inotify
  // instance and adds every watch, and starts the worker. Fails with kNoInotifyInstance,
  // kNoWatchesLeft or kSystemError when the system refuses; nothing runs then and Start may be
  // tried again. A running watcher ignores further calls (ok). An empty folder list starts a
  // worker that never reports anything. Main thread.
  [[nodiscard]] WatchStatus Start();
  bool Running() const { return started_; }

  // The folders, in the order given, each path ending in '/'.
  std::vector<std::string> GetDirectories() const;
  const std::vector<WatchedFolder>& GetFolders() const { return folders_; }
  // The builder's recursive flag (the default of folders given without their own).
  bool GetRecursive() const { return recursive_; }

 private:
  friend class TDirectoryWatcherBuilder;
  TDirectoryWatcher(std::vector<WatchedFolder> folders, bool recursive,
                    TDirectoryWatcherChangeEvent on_change);

  // Constant after construction.
  const std::vector<WatchedFolder> folders_;
  const bool recursive_;
  const TDirectoryWatcherChangeEvent on_change_;
  const std::shared_ptr<base::ThreadSink> sink_;

  // Main thread only. The thread owns itself; a weak reference never touches a freed one.
  bool started_ = false;
  std::weak_ptr<base::Thread> thread_;
};

}  // namespace watch
