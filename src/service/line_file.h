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

  // Appends `line` and a line feed in one write, so concurrent appends never interleave.
  // Any thread. Returns false when the write failed.
  bool Append(std::string_view line);

 private:
  explicit LineFile(int fd) : fd_(fd) {}

  const int fd_;
  std::mutex mutex_;  // orders the appends of the server's threads
};

}  // namespace service
