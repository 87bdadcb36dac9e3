/*
 * Removes downloaded files through a descriptor of the download folder, so the folder is checked
 * once and each removal stays inside it. OpenFolder hands out that descriptor only for a folder
 * this user owns that is not a link. RemoveRegularFile then removes one entry by name relative to
 * that descriptor, and only when the entry is a regular file.
 */
#include "online/download_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string_view>
#include <vector>

namespace online {
namespace {

// The folder opened without following a link, when it is this user's; -1 otherwise.
int OpenFolder(const std::string& folder) {
  std::string path = folder;
  // A trailing "/" would make the open follow a link.
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat info;
  // The owner is compared with the effective user id, the one whose rights the later unlinks use.
  if (::fstat(fd, &info) != 0 || info.st_uid != ::geteuid()) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool RemoveRegularFile(int folder_fd, const char* name) {
  struct stat info;
  return ::fstatat(folder_fd, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode) &&
         ::unlinkat(folder_fd, name, 0) == 0;
}

}  // namespace

bool RemoveDownload(const std::string& folder, const std::string& path) {
  if (folder.empty() || path.size() <= folder.size() || path.compare(0, folder.size(), folder) != 0)
    return false;
  // Example: folder "/x/dl/" with path "/x/dl/a.json" leaves "a.json"; "/x/dl/sub/b" leaves
  // "sub/b", which the slash test refuses.
  const std::string name = path.substr(folder.size());
  if (name.find('/') != std::string::npos || name == "." || name == "..") return false;
  const int fd = OpenFolder(folder);
  if (fd < 0) return false;
  const bool removed = RemoveRegularFile(fd, name.c_str());
  ::close(fd);
  return removed;
}

void RemoveDownloads(const std::string& folder) {
  const int fd = OpenFolder(folder);
  if (fd < 0) return;
  // The listing gets its own descriptor: closedir closes it.
  const int list_fd = ::dup(fd);
  DIR* dir = list_fd >= 0 ? ::fdopendir(list_fd) : nullptr;
  if (dir == nullptr && list_fd >= 0) ::close(list_fd);
  // Names are gathered first and removed only after the listing is closed, so the directory is not
  // changed while it is being read.
  std::vector<std::string> names;
  if (dir != nullptr) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string_view name = entry->d_name;
      if (name != "." && name != "..") names.emplace_back(name);
    }
    ::closedir(dir);
  }
  for (const std::string& name : names) RemoveRegularFile(fd, name.c_str());
  ::close(fd);
}

}  // namespace online
