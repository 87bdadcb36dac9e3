// Collects the settings of a folder watcher and builds it: the only way to make one.
//
//   auto watcher = TDirectoryWatcherBuilder::New()
//                      .WatchDirectory(folder).Recursively(true).OnChangeTrigger(fn).Build();
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "watch/directory_watcher.h"

namespace watch {

class TDirectoryWatcherBuilder {
 public:
  // A builder with no folders, recursion off and no callback.
  static TDirectoryWatcherBuilder New() { return {}; }

  // Appends a folder; its recursion is the Recursively flag as it stands at Build.
  TDirectoryWatcherBuilder& WatchDirectory(const std::string& path);
  // Appends a folder with its own recursion, whatever Recursively says.
  TDirectoryWatcherBuilder& WatchDirectory(const std::string& path, bool recursive);
  TDirectoryWatcherBuilder& WatchDirectories(const std::vector<std::string>& paths);
  TDirectoryWatcherBuilder& Recursively(bool recursive);
  TDirectoryWatcherBuilder& OnChangeTrigger(TDirectoryWatcherChangeEvent on_change);

  // A new watcher, not started, from the settings so far (paths get a trailing '/'). Nothing is
  // checked before its Start; the builder may build again.
  std::unique_ptr<TDirectoryWatcher> Build() const;

 private:
  std::vector<std::pair<std::string, std::optional<bool>>> folders_;
  bool recursive_ = false;
  TDirectoryWatcherChangeEvent on_change_;
};

}  // namespace watch
