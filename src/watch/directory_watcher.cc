// The folder watcher and its worker thread.
#include "watch/directory_watcher.h"

#include <sys/stat.h>

#include <cerrno>
#include <utility>

#include "base/thread.h"
#include "watch/inotify_watches.h"

namespace watch {
namespace {

// How long a stopped worker may linger, and what an idle one costs: one wake-up per wait.
constexpr int kWaitMilliseconds = 100;

// Waits on the epoll set, reads every record and reports the changes, until asked to end. Owns
// the inotify instance (and so every watch): they go when the thread object is freed.
class DirectoryWatcherThread : public base::Thread {
 public:
  DirectoryWatcherThread(std::shared_ptr<base::ThreadSink> sink,
                         std::unique_ptr<InotifyWatches> watches,
                         TDirectoryWatcherChangeEvent on_change)
      : Thread(std::move(sink)), watches_(std::move(watches)), on_change_(std::move(on_change)) {}

 protected:
  void Execute() override {
    // The request to end is tested before every call, so a released watcher's consumer hears
    // nothing more, not even of records already read.
    const InotifyWatches::Report report = [this](const std::string& path,
                                                 TDirectoryWatcherAction action) {
      if (Terminated()) return false;
      if (on_change_) on_change_(path, action);
      return !Terminated();
    };
    // Changes made between the set-up and now are already queued.
    if (!watches_->ReadPending(report)) return;
    while (!Terminated()) {
      bool readable = watches_->Wait(kWaitMilliseconds);
      if (Terminated()) break;
      if (readable && !watches_->ReadPending(report)) break;
    }
  }

 private:
  const std::unique_ptr<InotifyWatches> watches_;
  const TDirectoryWatcherChangeEvent on_change_;
};

std::vector<WatchedFolder> WithTrailingSlash(std::vector<WatchedFolder> folders) {
  for (WatchedFolder& folder : folders) {
    if (!folder.path.empty() && folder.path.back() != '/') folder.path += '/';
  }
  return folders;
}

bool IsExistingFolder(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

TDirectoryWatcher::TDirectoryWatcher(std::vector<WatchedFolder> folders, bool recursive,
                                     TDirectoryWatcherChangeEvent on_change)
    : folders_(WithTrailingSlash(std::move(folders))),
      recursive_(recursive),
      on_change_(std::move(on_change)),
      sink_(base::ThreadSink::Create()) {}

TDirectoryWatcher::~TDirectoryWatcher() {
  // Nobody listens for the thread's end; detaching first drops its termination event.
  sink_->Detach();
  if (std::shared_ptr<base::Thread> thread = thread_.lock()) thread->Terminate();
}

WatchStatus TDirectoryWatcher::Start() {
  if (started_) return {};
  for (const WatchedFolder& folder : folders_) {
    if (!IsExistingFolder(folder.path)) return {WatchError::kInvalidFolder, folder.path, 0};
  }
  // The watches are added here, not on the worker, so that running out of them is the caller's
  // clear failure instead of a watcher that silently hears nothing.
  auto watches = std::make_unique<InotifyWatches>();
  WatchStatus status = watches->Open();
  for (size_t i = 0; status.ok() && i < folders_.size(); ++i) status = watches->AddRoot(folders_[i]);
  if (!status.ok()) return status;

  auto thread = std::make_shared<DirectoryWatcherThread>(sink_, std::move(watches), on_change_);
  if (!thread->Start()) return {WatchError::kSystemError, {}, EAGAIN};
  thread_ = thread;
  started_ = true;
  return {};
}

std::vector<std::string> TDirectoryWatcher::GetDirectories() const {
  std::vector<std::string> paths;
  paths.reserve(folders_.size());
  for (const WatchedFolder& folder : folders_) paths.push_back(folder.path);
  return paths;
}

}  // namespace watch
