#include "service/line_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace service {
namespace {

int OpenForAppend(const std::string& path) {
  return open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
}

}  // namespace

std::unique_ptr<LineFile> LineFile::Open(const std::string& path, std::string* error) {
  const int fd = OpenForAppend(path);
  if (fd < 0) {
    *error = "cannot open " + path + ": " + std::strerror(errno);
    return nullptr;
  }
  return std::unique_ptr<LineFile>(new LineFile(path, fd));
}

LineFile::~LineFile() { close(fd_); }

bool LineFile::Append(std::string_view line) {
  std::lock_guard<std::mutex> lock(mutex_);
  // A second round covers a removal that lands while the line is written: the line would be in
  // a file that no longer exists.
  for (int round = 0; round < 2; ++round) {
    if (!FollowPath() || !WriteWhole(line)) return false;
    struct stat open_file {};
    if (fstat(fd_, &open_file) == 0 && open_file.st_nlink > 0) return true;
  }
  return false;
}

bool LineFile::FollowPath() {
  struct stat named {};
  struct stat open_file {};
  if (stat(path_.c_str(), &named) == 0 && fstat(fd_, &open_file) == 0 &&
      named.st_dev == open_file.st_dev && named.st_ino == open_file.st_ino)
    return true;
  const int fd = OpenForAppend(path_);
  if (fd < 0) return false;
  close(fd_);
  fd_ = fd;
  return true;
}

bool LineFile::WriteWhole(std::string_view line) {
  const off_t end = lseek(fd_, 0, SEEK_END);
  // The line and its line feed in one call, without copying the line.
  iovec parts[2] = {{const_cast<char*>(line.data()), line.size()}, {const_cast<char*>("\n"), 1}};
  iovec* part = parts;
  size_t written = 0;
  while (part != parts + 2) {
    const ssize_t n = writev(fd_, part, static_cast<int>(parts + 2 - part));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A cut line would run into the next one: take the part back. A file that cannot be
      // truncated (a pipe, say) keeps it; there is nothing more to do about that here.
      if (written > 0 && end >= 0) {
        const int truncated = ftruncate(fd_, end);
        static_cast<void>(truncated);
      }
      return false;
    }
    written += static_cast<size_t>(n);
    for (size_t left = static_cast<size_t>(n); left > 0 && part != parts + 2;) {
      const size_t taken = std::min(left, part->iov_len);
      part->iov_base = static_cast<char*>(part->iov_base) + taken;
      part->iov_len -= taken;
      left -= taken;
      if (part->iov_len == 0) ++part;
    }
  }
  return true;
}

}  // namespace service
