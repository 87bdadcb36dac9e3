// inotify and epoll: watches on folder trees and the decoding of their records.
#include "watch/inotify_watches.h"

#include <dirent.h>
#include <sys/epoll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace watch {
namespace {

// What the watcher hears of a folder: its entries' writes, arrivals and departures, and the folder
// itself moving away (its own deletion always ends in IN_IGNORED).
constexpr uint32_t kWatchMask =
    IN_MODIFY | IN_MOVED_FROM | IN_MOVED_TO | IN_CREATE | IN_DELETE | IN_MOVE_SELF | IN_ONLYDIR;

// Room for many records per read; a single record needs at most sizeof(inotify_event) + NAME_MAX + 1.
constexpr size_t kReadBufferSize = 16 * 1024;

TDirectoryWatcherAction MaskToAction(uint32_t mask) {
  if (mask & IN_CREATE) return TDirectoryWatcherAction::dwaAdded;
  if (mask & IN_DELETE) return TDirectoryWatcherAction::dwaRemoved;
  if (mask & IN_MOVED_FROM) return TDirectoryWatcherAction::dwaRemoved;
  if (mask & IN_MOVED_TO) return TDirectoryWatcherAction::dwaAdded;
  return TDirectoryWatcherAction::dwaModified;
}

// The folder as the system wants it: "" stands for the root folder.
const char* SystemPath(const std::string& dir) { return dir.empty() ? "/" : dir.c_str(); }

std::string WithoutTrailingSlashes(std::string path) {
  while (!path.empty() && path.back() == '/') path.pop_back();
  return path;
}

bool IsHidden(const char* name) { return name[0] == '.'; }

bool IsFolderEntry(const std::string& dir, const dirent& entry) {
  if (entry.d_type == DT_DIR) return true;
  if (entry.d_type != DT_UNKNOWN) return false;
  struct stat st;
  std::string path = dir + "/" + entry.d_name;
  return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

WatchStatus SystemFailure(int error, const std::string& path) {
  WatchStatus status;
  status.error = error == ENOSPC  ? WatchError::kNoWatchesLeft
                 : error == EMFILE ? WatchError::kNoInotifyInstance
                                   : WatchError::kSystemError;
  status.path = path;
  status.system_error = error;
  return status;
}

}  // namespace

InotifyWatches::~InotifyWatches() {
  if (epoll_fd_ >= 0) close(epoll_fd_);
  if (inotify_fd_ >= 0) close(inotify_fd_);
}

WatchStatus InotifyWatches::Open() {
  // Non-blocking, so that one wake-up can read the queue until it is empty.
  inotify_fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (inotify_fd_ < 0) return SystemFailure(errno, {});
  epoll_fd_ = epoll_create1(EPOLL_CLOEXEC);
  if (epoll_fd_ < 0) return SystemFailure(errno, {});
  epoll_event event{};
  event.events = EPOLLIN | EPOLLET;
  event.data.fd = inotify_fd_;
  if (epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, inotify_fd_, &event) != 0) return SystemFailure(errno, {});
  buffer_.resize(kReadBufferSize);
  return {};
}

WatchStatus InotifyWatches::AddRoot(const WatchedFolder& folder) {
  if (folder.path.empty()) return {WatchError::kInvalidFolder, {}, 0};
  WatchedFolder root{WithoutTrailingSlashes(folder.path), folder.recursive};
  roots_.push_back(root);
  bool stopped = false;
  return AddTree(root.path, root.recursive, /*follow_top_link=*/true, nullptr,
                 TDirectoryWatcherAction::dwaAdded, &stopped);
}

bool InotifyWatches::Wait(int timeout_ms) {
  epoll_event events[10];
  return epoll_wait(epoll_fd_, events, 10, timeout_ms) > 0;
}

bool InotifyWatches::ReadPending(const Report& report) {
  bool overflow = false;
  for (;;) {
    ssize_t count = read(inotify_fd_, buffer_.data(), buffer_.size());
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;  // EAGAIN: the queue is empty
    for (ssize_t offset = 0; offset < count;) {
      inotify_event record;
      std::memcpy(&record, buffer_.data() + offset, sizeof record);
      const char* name_bytes = buffer_.data() + offset + sizeof record;
      offset += sizeof record + record.len;
      if (record.mask & IN_Q_OVERFLOW) {
        overflow = true;
        continue;
      }
      std::string name(name_bytes, strnlen(name_bytes, record.len));
      if (!HandleRecord(record.wd, record.mask, name, report)) return false;
    }
  }
  // The kernel dropped changes: everything watched may have changed.
  return overflow ? ReportEverything(report) : true;
}

bool InotifyWatches::HandleRecord(int wd, uint32_t mask, const std::string& name,
                                  const Report& report) {
  auto it = watches_.find(wd);
  if (it == watches_.end()) return true;  // a watch dropped before its last records were read
  if (mask & IN_IGNORED) {                // the kernel removed the watch (folder deleted)
    Forget(wd);
    return true;
  }
  if (mask & IN_MOVE_SELF) {  // a watched folder left: its paths no longer hold
    DropTree(it->second.path);
    return true;
  }
  if (name.empty()) return true;
  // Copies: the map changes below.
  const bool recursive = it->second.recursive;
  const std::string path = it->second.path + name;
  if (mask & IN_ISDIR) {
    if (mask & (IN_DELETE | IN_MOVED_FROM)) {
      DropTree(path + "/");
      return report(path, TDirectoryWatcherAction::dwaRemoved);
    }
    if ((mask & (IN_CREATE | IN_MOVED_TO)) && recursive && !IsHidden(name.c_str())) {
      bool stopped = false;
      // Running out of watches here cannot fail anything: the new folder stays unwatched.
      (void)AddTree(path, true, /*follow_top_link=*/false, &report,
                    TDirectoryWatcherAction::dwaAdded, &stopped);
      return !stopped;
    }
    return true;  // a folder that still exists is not a change of interest
  }
  return report(path, MaskToAction(mask));
}

WatchStatus InotifyWatches::AddTree(const std::string& top, bool recursive, bool follow_top_link,
                                    const Report* report, TDirectoryWatcherAction action,
                                    bool* stopped, std::unordered_set<int>* reached) {
  std::vector<std::string> pending{top};
  // Guards against reaching one folder twice in a scan (bind mounts).
  std::unordered_set<int> visited;
  bool is_top = true;
  while (!pending.empty()) {
    std::string dir = std::move(pending.back());
    pending.pop_back();
    uint32_t mask = kWatchMask | (is_top && follow_top_link ? 0 : IN_DONT_FOLLOW);
    is_top = false;
    int wd = inotify_add_watch(inotify_fd_, SystemPath(dir), mask);
    if (wd < 0) {
      int error = errno;
      if (error == ENOSPC || error == ENOMEM) return SystemFailure(error, dir.empty() ? "/" : dir);
      continue;  // vanished, unreadable, or no longer a folder
    }
    if (!visited.insert(wd).second) continue;
    if (reached) reached->insert(wd);
    Remember(wd, dir + "/", recursive);
    if (!recursive && report == nullptr) continue;

    DIR* listing = opendir(SystemPath(dir));
    if (listing == nullptr) continue;
    while (const dirent* entry = readdir(listing)) {
      const char* name = entry->d_name;
      if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
      if (IsFolderEntry(dir, *entry)) {
        if (recursive && !IsHidden(name)) pending.push_back(dir + "/" + name);
      } else if (report != nullptr && !(*report)(dir + "/" + name, action)) {
        *stopped = true;
        break;
      }
    }
    closedir(listing);
    if (*stopped) return {};
  }
  return {};
}

void InotifyWatches::Remember(int wd, const std::string& path, bool recursive) {
  auto [it, inserted] = watches_.try_emplace(wd, Watch{path, recursive});
  if (inserted) {
    // A folder deleted and made again under the same path, whose removal notice was lost,
    // leaves its old descriptor behind; the path now means the new one.
    by_path_[path] = wd;
    return;
  }
  it->second.recursive = it->second.recursive || recursive;
}

void InotifyWatches::Forget(int wd) {
  auto it = watches_.find(wd);
  if (it == watches_.end()) return;
  auto path = by_path_.find(it->second.path);
  if (path != by_path_.end() && path->second == wd) by_path_.erase(path);
  watches_.erase(it);
}

// `prefix` by value: a caller may pass the path of an entry that the loop erases.
void InotifyWatches::DropTree(std::string prefix) {
  // The paths below `prefix` sort right after it, up to the first path without that prefix.
  auto it = by_path_.lower_bound(prefix);
  while (it != by_path_.end() && it->first.compare(0, prefix.size(), prefix) == 0) {
    inotify_rm_watch(inotify_fd_, it->second);
    watches_.erase(it->second);
    it = by_path_.erase(it);
  }
}

bool InotifyWatches::ReportEverything(const Report& report) {
  const std::vector<WatchedFolder> roots = roots_;
  std::unordered_set<int> reached;
  for (const WatchedFolder& root : roots) {
    bool stopped = false;
    (void)AddTree(root.path, root.recursive, /*follow_top_link=*/true, &report,
                  TDirectoryWatcherAction::dwaModified, &stopped, &reached);
    if (stopped) return false;
  }
  // What the scan did not reach is gone (or no longer below a watched folder).
  std::vector<int> stale;
  for (const auto& [wd, watch] : watches_)
    if (!reached.count(wd)) stale.push_back(wd);
  for (int wd : stale) {
    inotify_rm_watch(inotify_fd_, wd);
    Forget(wd);
  }
  return true;
}

}  // namespace watch
