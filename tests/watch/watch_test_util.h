// Helpers shared by the watch tests: temporary folder trees, change logs filled from worker
// threads, and waiting with deadlines on the main loop or on a condition.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "main_loop_test_util.h"
#include "watch/directory_watcher.h"

namespace watch::testing {

// Generous: the waits end as soon as their condition holds.
inline constexpr std::chrono::milliseconds kDeadline{5000};

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // `relative` below this folder.
  std::string operator/(const std::string& relative) const { return path_ + "/" + relative; }

 private:
  std::string path_;
};

// File system steps; each fails the current test when the system refuses.
void WriteFile(const std::string& path, const std::string& text = "{}");
void AppendFile(const std::string& path, const std::string& text = " ");
void MakeDir(const std::string& path);
void RenamePath(const std::string& from, const std::string& to);
void RemovePath(const std::string& path);  // files, links and whole trees
void MakeSymlink(const std::string& target, const std::string& link);
// "f0", "f1", ...: names for bursts of files.
std::string NumberedName(int i);

using test_util::RunLoopFor;
using test_util::RunLoopUntil;

struct Change {
  std::string path;
  TDirectoryWatcherAction action;
  bool operator==(const Change&) const = default;
};
std::string ToString(const std::vector<Change>& changes);

// Changes as a watcher reports them, from any thread. Hold it by shared_ptr in callbacks: a
// worker may call once more after its watcher is gone.
class ChangeLog {
 public:
  void Add(const std::string& path, TDirectoryWatcherAction action);
  std::vector<Change> Snapshot() const;
  // Waits until `change` is logged.
  bool WaitFor(const Change& change, std::chrono::milliseconds deadline = kDeadline) const;
  bool WaitUntil(const std::function<bool(const std::vector<Change>&)>& done,
                 std::chrono::milliseconds deadline = kDeadline) const;

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable added_;
  std::vector<Change> changes_;
};

bool Contains(const std::vector<Change>& changes, const Change& change);
// Repeated neighbours merged: the kernel merges a write that repeats the one queued before it.
std::vector<Change> Collapsed(const std::vector<Change>& changes);

}  // namespace watch::testing
