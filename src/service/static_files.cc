#include "service/static_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "service/log_line.h"

namespace service {
namespace {

std::optional<std::string> ReadWhole(int fd, size_t size) {
  std::string bytes(size, '\0');
  for (size_t done = 0; done < size;) {
    const ssize_t n = read(fd, bytes.data() + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    done += static_cast<size_t>(n);
  }
  return bytes;
}

// Reads the regular file `name` of the folder `dir_fd`. A symbolic link is never followed, so
// nothing outside the folder can be served; a FIFO or a device is not read.
std::optional<std::string> ReadPlainFile(int dir_fd, const std::string& name, size_t max_size,
                                         bool* too_large) {
  *too_large = false;
  const int fd = openat(dir_fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::optional<std::string> content;
  struct stat info {};
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    *too_large = static_cast<uint64_t>(info.st_size) > max_size;
    if (!*too_large) content = ReadWhole(fd, static_cast<size_t>(info.st_size));
  }
  close(fd);
  return content;
}

}  // namespace

bool StaticFiles::IsPlainName(std::string_view name) {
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
  while (const dirent* entry = readdir(listing)) {
    const std::string name = entry->d_name;
    if (!IsPlainName(name)) continue;
    bool too_large = false;
    std::optional<std::string> content =
        ReadPlainFile(dirfd(listing), name, kMaxFileSize, &too_large);
    if (too_large) PrintLogLine(dir + "/" + name + " is too large to serve");
    if (!content) continue;
    files.files_.emplace(name, StaticFile{std::string(ContentTypeOf(name)), std::move(*content)});
  }
  closedir(listing);
  return files;
}

const StaticFile* StaticFiles::Find(std::string_view name) const {
  const auto it = files_.find(name);
  return it == files_.end() ? nullptr : &it->second;
}

}  // namespace service
