#include "base/replacement_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace base {
namespace {

// Folder part of `path` for creating a sibling file: "." when there is none.
std::string ParentOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string NameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

}  // namespace

FileStatus FollowLinks(const std::string& path, std::string* target) {
  std::string current = path;
  for (int hops = 0;; ++hops) {
    struct stat info;
    if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) break;
    if (hops == 40) return FileStatus::FromErrno(ELOOP, "cannot follow the links of", path);
    std::string link(static_cast<size_t>(info.st_size > 0 ? info.st_size : 255) + 1, '\0');
    ssize_t length = ::readlink(current.c_str(), link.data(), link.size());
    if (length < 0) return FileStatus::FromErrno(errno, "cannot read the link", current);
    if (static_cast<size_t>(length) == link.size()) {
      return FileStatus::FromErrno(ENAMETOOLONG, "cannot read the link", current);
    }
    link.resize(static_cast<size_t>(length));
    current = link.front() == '/' ? link : ParentOf(current) + "/" + link;
  }
  *target = std::move(current);
  return {};
}

namespace {

// A hidden sibling name, so a folder listing never shows a half-written file under a real name.
std::string TemporaryName(const std::string& folder, const std::string& name) {
  static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  unsigned char random[8] = {};
  if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
    // No entropy to spare: the exclusive create below still guarantees a fresh file.
    const auto seed = static_cast<unsigned long>(::getpid()) ^ reinterpret_cast<uintptr_t>(&name);
    for (size_t i = 0; i < sizeof random; ++i) random[i] = static_cast<unsigned char>(seed >> (i * 5));
  }
  std::string temp = folder + "/." + name + ".";
  for (unsigned char r : random) temp += kChars[r % (sizeof kChars - 1)];
  return temp;
}

}  // namespace

ReplacementFile::~ReplacementFile() { Discard(); }

FileStatus ReplacementFile::Fail(int error, const char* what, const std::string& subject) {
  FileStatus status = FileStatus::FromErrno(error, what, subject);
  Discard();
  return status;
}

FileStatus ReplacementFile::Open(const std::string& path, LinkPolicy links,
                                 std::optional<mode_t> mode) {
  Discard();
  if (path.empty() || path.back() == '/') return FileStatus::FromErrno(EISDIR, "cannot write", path);
  std::string target = path;
  if (links == LinkPolicy::kWriteThrough) {
    if (FileStatus status = FollowLinks(path, &target); !status.ok()) return status;
  }
  struct stat existing;
  const bool exists = ::lstat(target.c_str(), &existing) == 0;
  if (exists && !S_ISREG(existing.st_mode) && !S_ISLNK(existing.st_mode)) {
    return FileStatus{S_ISDIR(existing.st_mode) ? EISDIR : EINVAL,
                      "cannot write " + target + ": not a regular file"};
  }
  const std::string folder = ParentOf(target);
  // 0666: a new file gets what a plain create would give it (the umask and a default ACL apply).
  const mode_t create_mode = mode ? 0600 : 0666;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp_ = TemporaryName(folder, NameOf(target));
    fd = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, create_mode);
    if (fd < 0 && errno != EEXIST && errno != EINTR) break;
  }
  if (fd < 0) {
    int error = errno;
    temp_.clear();
    return FileStatus::FromErrno(error, "cannot create a temporary file in", folder);
  }
  fd_ = fd;
  target_ = std::move(target);
  if (mode) {
    if (::fchmod(fd_, *mode) != 0) return Fail(errno, "cannot set the mode of", temp_);
  } else if (exists && S_ISREG(existing.st_mode)) {
    // The replacement looks like the file it replaces; only the owner may not carry over when
    // another user writes it, which the system refuses quietly here.
    [[maybe_unused]] const int owned = ::fchown(fd_, existing.st_uid, existing.st_gid);
    if (::fchmod(fd_, existing.st_mode & 07777) != 0) {
      return Fail(errno, "cannot set the mode of", temp_);
    }
  }
  return {};
}

FileStatus ReplacementFile::Commit() {
  if (fd_ < 0) return FileStatus::FromErrno(EBADF, "cannot write", target_);
  if (::fsync(fd_) != 0) return Fail(errno, "cannot write", target_);
  // close() can report a deferred write error (NFS, quotas); the descriptor is gone either way.
  const int fd = std::exchange(fd_, -1);
  if (::close(fd) != 0) return Fail(errno, "cannot write", target_);
  // The folder may have been removed or renamed meanwhile: then there is nothing to replace and
  // the write failed, whatever the bytes written so far.
  if (::rename(temp_.c_str(), target_.c_str()) != 0) return Fail(errno, "cannot replace", target_);
  temp_.clear();
  // Make the rename itself durable. The new content is complete whatever happens here, so a
  // failure to sync the folder is not worth failing the write for.
  int dir = ::open(ParentOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return {};
}

void ReplacementFile::Discard() {
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
}

}  // namespace base
