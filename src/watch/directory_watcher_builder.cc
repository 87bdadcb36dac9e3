// Builder of folder watchers.
#include "watch/directory_watcher_builder.h"

namespace watch {

TDirectoryWatcherBuilder& TDirectoryWatcherBuilder::WatchDirectory(const std::string& path) {
  // std::nullopt defers this folder's recursion to Build, so a later Recursively call still
  // applies to it.
  folders_.emplace_back(path, std::nullopt);
  return *this;
}

TDirectoryWatcherBuilder& TDirectoryWatcherBuilder::WatchDirectory(const std::string& path,
                                                                   bool recursive) {
  folders_.emplace_back(path, recursive);
  return *this;
}

TDirectoryWatcherBuilder& TDirectoryWatcherBuilder::WatchDirectories(
    const std::vector<std::string>& paths) {
  // Each path takes the builder-wide flag as it stands at Build.
  for (const std::string& path : paths) WatchDirectory(path);
  return *this;
}

TDirectoryWatcherBuilder& TDirectoryWatcherBuilder::Recursively(bool recursive) {
  // Reaches every folder added without its own flag, whether added before or after this call.
  recursive_ = recursive;
  return *this;
}

TDirectoryWatcherBuilder& TDirectoryWatcherBuilder::OnChangeTrigger(
    TDirectoryWatcherChangeEvent on_change) {
  on_change_ = std::move(on_change);
  return *this;
}

std::unique_ptr<TDirectoryWatcher> TDirectoryWatcherBuilder::Build() const {
  std::vector<WatchedFolder> folders;
  folders.reserve(folders_.size());
  for (const auto& [path, recursive] : folders_) {
    // Unset flags take the builder's: after Recursively(true), WatchDirectory(path) yields
    // recursive true, while WatchDirectory(path, false) stays false.
    folders.push_back({path, recursive.value_or(recursive_)});
  }
  // Plain new, because the watcher's constructor is private and this builder is its friend.
  return std::unique_ptr<TDirectoryWatcher>(
      new TDirectoryWatcher(std::move(folders), recursive_, on_change_));
}

}  // namespace watch
