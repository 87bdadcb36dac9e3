// Why a folder watcher or monitor could not start, as a value (nothing in this layer throws for
// expected failures). The shell shows Message() and goes on without auto-refresh.
#pragma once

#include <string>

namespace watch {

enum class WatchError {
  kNone,
  kMonitorActive,      // the monitor's lists change only while it is stopped
  kInvalidFolder,      // empty path, or no existing folder there
  kNoInotifyInstance,  // the per-user inotify instance limit (or the open-file limit) is reached
  kNoWatchesLeft,      // the per-user inotify watch limit is reached
  kSystemError,        // anything else the system refused; `system_error` says what
};

struct WatchStatus {
  WatchError error = WatchError::kNone;
  std::string path;      // the folder concerned; empty when the failure concerns none
  int system_error = 0;  // the errno behind the failure, 0 when there is none

  bool ok() const { return error == WatchError::kNone; }
  // One text per kind for the user; the empty text for kNone.
  std::string Message() const;
  // What ran out or failed, in a few words for a status bar beside other texts: "inotify watch
  // limit", "inotify instance limit", or the system's error text; the empty text for kNone,
  // kMonitorActive and kInvalidFolder. Message() says it in full.
  std::string Cause() const;
};

}  // namespace watch
