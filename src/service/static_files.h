// The files vantrel-service serves under /static/ (the images that message items point at).
//
// The folder is listed once at start-up, and a request can only name one of the files listed
// then, so no request chooses a path. Each answer is sent from the file itself, opened for that
// answer and read as the answer goes out: the service holds no copy of a file, so its memory
// does not grow with the size of the files times the clients that ask for them.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace service {

// A file opened for one answer: a descriptor for reading, in blocking mode, and the file's size
// when it was opened. The descriptor is closed with the object unless taken by Release.
class FileBody {
 public:
  FileBody(int fd, uint64_t size) : fd_(fd), size_(size) {}
  ~FileBody();
  // Owns the descriptor; a copy would close it twice.
  FileBody(const FileBody&) = delete;
  FileBody& operator=(const FileBody&) = delete;

  int fd() const { return fd_; }
  uint64_t size() const { return size_; }
  // Hands the descriptor over to the caller, who closes it.
  int Release();

 private:
  int fd_;
  const uint64_t size_;
};

class StaticFiles {
 public:
  // Largest file served; bigger ones are skipped at start-up with a line on stderr.
  static constexpr size_t kMaxFileSize = 16u << 20;

  StaticFiles() = default;
  // Lists the regular files directly in `dir` whose names are plain ([A-Za-z0-9._-], not
  // starting with '.'); symbolic links are skipped, whatever they lead to. Returns nullopt with
  // a reason in `error` when the folder cannot be listed.
  static std::optional<StaticFiles> Load(const std::string& dir, std::string* error);

  // The listed file `name`, opened for one answer; null when it was not listed, or is no longer
  // a regular file of at most kMaxFileSize (a link put in its place is not followed). Any
  // thread.
  std::unique_ptr<FileBody> Open(std::string_view name) const;

  // The content type sent for a file name: by its extension, application/octet-stream else.
  static std::string_view ContentTypeOf(std::string_view name);
  static bool IsPlainName(std::string_view name);

 private:
  std::string dir_;
  std::set<std::string, std::less<>> names_;
};

}  // namespace service
