// The message table of the watch layer.
#include "watch/watch_status.h"

#include <cstring>

namespace watch {

// The user text names `where`, which falls back to "folders" when the status concerns no single
// folder; for example, kNoWatchesLeft with an empty path gives "Cannot watch folders: the limit of
// inotify watches (fs.inotify.max_user_watches) is reached".
std::string WatchStatus::Message() const {
  const std::string where = path.empty() ? std::string("folders") : path;
  switch (error) {
    case WatchError::kNone:
      return {};
    case WatchError::kMonitorActive:
      return "Currently still actively monitoring a Directory. Please deactivate first";
    case WatchError::kInvalidFolder:
      return "TDirectoryWatcher: No or invalid folder";
    case WatchError::kNoInotifyInstance:
      return "Cannot watch " + where +
             ": the limit of inotify instances (fs.inotify.max_user_instances) or of open files "
             "is reached";
    case WatchError::kNoWatchesLeft:
      return "Cannot watch " + where +
             ": the limit of inotify watches (fs.inotify.max_user_watches) is reached";
    case WatchError::kSystemError:
      // strerror is asked only for a real errno, so a kSystemError with system_error 0 still reads
      // "Cannot watch <where>: system error".
      return "Cannot watch " + where + ": " +
             (system_error != 0 ? std::strerror(system_error) : "system error");
  }
  // Every enumerator returns inside the switch; this covers a value outside them.
  return {};
}

std::string WatchStatus::Cause() const {
  switch (error) {
    case WatchError::kNoInotifyInstance:
      return "inotify instance limit";
    case WatchError::kNoWatchesLeft:
      return "inotify watch limit";
    case WatchError::kSystemError:
      // Same errno rule as Message, without the folder.
      return system_error != 0 ? std::strerror(system_error) : "system error";
    case WatchError::kNone:
    case WatchError::kMonitorActive:
    case WatchError::kInvalidFolder:
      return {};
  }
  return {};
}

}  // namespace watch
