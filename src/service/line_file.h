// An append-only file of JSON lines (the reports file, the request log), shared by the
// server's worker threads.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace service {

class LineFile {
 public:
  // Opens `path` for appending (created with mode 0600 when missing). nullptr and a reason in
  // `error` when it cannot be opened.
  static std::unique_ptr<LineFile> Open(const std::string& path, std::string* error);
  ~LineFile();
  // One open descriptor per file; a copy would close it twice.
  LineFile(const LineFile&) = delete;
  LineFile& operator=(const LineFile&) = delete;

  // Appends `line` and a line feed in one write, so concurrent appends never interleave. A file
  // that does not end with a line feed (its last line cut short by a process that died in the
  // middle of a write) gets one first, so that the new line stands on its own. When `path` no
  // longer names the open file (removed, or replaced by a rotation) the line goes to the file
  // found at `path` now, created when missing. Any thread. Returns true only when the whole line
  // is in the file `path` names; false when it could not be written there, and then no part of
  // it was left behind and `error`, when given, says why.
  bool Append(std::string_view line, std::string* error = nullptr);

 private:
  LineFile(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}
  // Makes fd_ the file that path_ names now; false (errno set) when that cannot be opened.
  bool FollowPath();
  // Writes `line` and a line feed at the end, or nothing (errno set).
  bool WriteWhole(std::string_view line);

  const std::string path_;
  std::mutex mutex_;  // orders the appends of the server's threads; guards fd_
  int fd_;
};

}  // namespace service
