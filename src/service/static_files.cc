/*
 * Lists a folder of plain-named regular files at start-up and opens one of them per answer. Load
 * reads the directory once and keeps names that pass IsPlainName, open as regular files without
 * following a link, and are at most kMaxFileSize. Open serves only those names. It reopens the
 * path with the same checks, since the file may have changed after the listing. FileBody owns the
 * resulting descriptor until it is destroyed or released.
 */
#include "service/static_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>

#include "service/log_line.h"

namespace service {
namespace {

// Opens the regular file `name` (of the folder `dir_fd`) for reading, or returns -1; sets
// `*size`. A symbolic link is never followed, so nothing outside the folder can be served; a
// FIFO or a device is not waited on, nor read.
int OpenPlainFile(int dir_fd, const char* name, uint64_t* size) {
  // O_NONBLOCK keeps the open from waiting on a FIFO that has no writer; fstat then rejects it as
  // not a regular file.
  const int fd = openat(dir_fd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return -1;
  }
  *size = static_cast<uint64_t>(info.st_size);
  return fd;
}

}  // namespace

FileBody::~FileBody() {
  if (fd_ >= 0) close(fd_);
}

int FileBody::Release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

bool StaticFiles::IsPlainName(std::string_view name) {
  // A leading dot rules out "." and "..". Since '/' is not an allowed character, a name cannot
  // reach outside the folder.
  if (name.empty() || name.front() == '.') return false;
  for (const char c : name) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '.' || c == '_' || c == '-';
    if (!plain) return false;
  }
  return true;
}

std::string_view StaticFiles::ContentTypeOf(std::string_view name) {
  static constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
      {".png", "image/png"},   {".jpg", "image/jpeg"},         {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},   {".svg", "image/svg+xml"},      {".json", "application/json"},
      {".txt", "text/plain; charset=utf-8"}, {".html", "text/html; charset=utf-8"},
  };
  for (const auto& [extension, type] : kTypes)
    if (name.size() > extension.size() && name.ends_with(extension)) return type;
  return "application/octet-stream";
}

std::optional<StaticFiles> StaticFiles::Load(const std::string& dir, std::string* error) {
  DIR* listing = opendir(dir.c_str());
  if (!listing) {
    *error = "cannot list the static folder " + dir;
    return std::nullopt;
  }
  StaticFiles files;
  files.dir_ = dir;
  while (const dirent* entry = readdir(listing)) {
    const std::string name = entry->d_name;
    if (!IsPlainName(name)) continue;
    uint64_t size = 0;
    const int fd = OpenPlainFile(dirfd(listing), name.c_str(), &size);
    // Entries that cannot be opened as regular files are skipped silently; only oversized ones are
    // logged.
    if (fd < 0) continue;
    close(fd);
    if (size > kMaxFileSize) {
      PrintLogLine(dir + "/" + name + " is too large to serve");
      continue;
    }
    files.names_.insert(name);
  }
  closedir(listing);
  return files;
}

std::unique_ptr<FileBody> StaticFiles::Open(std::string_view name) const {
  if (!names_.contains(name)) return nullptr;
  uint64_t size = 0;
  // A relative dir_ is resolved against the working directory at the time of each call.
  const int fd = OpenPlainFile(AT_FDCWD, (dir_ + "/" + std::string(name)).c_str(), &size);
  if (fd < 0) return nullptr;
  auto file = std::make_unique<FileBody>(fd, size);
  // The server's library takes a descriptor in blocking mode.
  if (size > kMaxFileSize || fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
    return nullptr;
  return file;
}

}  // namespace service
