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

// Open for reading too: the last byte of the file tells whether its last line is whole. A file
// the service may only write to is still appended to, as it always was.
int OpenForAppend(const std::string& path) {
  const int fd = open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd >= 0 || errno != EACCES) return fd;
  return open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
}

// True when the file ends in the middle of a line. A file that cannot be read back (a pipe, a
// file open for writing only) is taken as ending with a line feed.
bool EndsInsideALine(int fd, off_t end) {
  char last = '\n';
  return end > 0 && pread(fd, &last, 1, end - 1) == 1 && last != '\n';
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

bool LineFile::Append(std::string_view line, std::string* error) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto fail = [&](const char* what) {
    if (error) *error = what + path_ + ": " + std::strerror(errno);
    return false;
  };
  // A second round covers a removal that lands while the line is written: the line would be in
  // a file that no longer exists.
  for (int round = 0; round < 2; ++round) {
    if (!FollowPath()) return fail("cannot open ");
    if (!WriteWhole(line)) return fail("cannot write ");
    struct stat open_file {};
    if (fstat(fd_, &open_file) == 0 && open_file.st_nlink > 0) return true;
  }
  if (error) *error = path_ + " was removed while the line was written";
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
  // The line and its line feed in one call, without copying the line; after a cut line, a line
  // feed before it.
  char* const line_feed = const_cast<char*>("\n");
  iovec parts[3] = {{line_feed, 1}, {const_cast<char*>(line.data()), line.size()}, {line_feed, 1}};
  iovec* const parts_end = parts + 3;
  iovec* part = EndsInsideALine(fd_, end) ? parts : parts + 1;
  size_t written = 0;
  while (part != parts_end) {
    const ssize_t n = writev(fd_, part, static_cast<int>(parts_end - part));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int cause = n < 0 ? errno : ENOSPC;
      // A cut line would run into the next one: take the part back. A file that cannot be
      // truncated (a pipe, say) keeps it; there is nothing more to do about that here.
      if (written > 0 && end >= 0) {
        const int truncated = ftruncate(fd_, end);
        static_cast<void>(truncated);
      }
      errno = cause;
      return false;
    }
    written += static_cast<size_t>(n);
    for (size_t left = static_cast<size_t>(n); left > 0 && part != parts_end;) {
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
