// POSIX file routines. Reads take the size from the open descriptor and check at the end that
// the file neither shrank nor grew, so a file rewritten under our feet gives an error instead of
// a torn document. Writes go through a temporary file in the target's folder (rename is atomic
// only within one file system) and are flushed before the rename, so a crash leaves either the
// old or the new content, never an empty file.
#include "base/file_util.h"

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace base {
namespace {

std::string ErrnoText(int error) {
  char buffer[256];
  // The GNU strerror_r returns its text, which may or may not live in `buffer`.
  return strerror_r(error, buffer, sizeof buffer);
}

FileStatus Failure(int error, std::string message) { return FileStatus{error, std::move(message)}; }

class ScopedFd {
 public:
  explicit ScopedFd(int fd = -1) : fd_(fd) {}
  ~ScopedFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  ScopedFd(const ScopedFd&) = delete;
  ScopedFd& operator=(const ScopedFd&) = delete;

  int get() const { return fd_; }
  // Gives up ownership without closing.
  int release() { return std::exchange(fd_, -1); }
  void reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

// Opens a regular file for reading and takes its size from the open descriptor.
FileStatus OpenForReading(const std::string& path, ScopedFd* fd, uint64_t* size) {
  // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer forever. It has
  // no effect on the regular files we go on to read.
  int raw = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (raw < 0) return FileStatus::FromErrno(errno, "cannot open", path);
  ScopedFd opened(raw);
  struct stat info;
  if (::fstat(raw, &info) != 0) return FileStatus::FromErrno(errno, "cannot query", path);
  if (S_ISDIR(info.st_mode)) return FileStatus::FromErrno(EISDIR, "cannot read", path);
  if (!S_ISREG(info.st_mode)) return Failure(EINVAL, "not a regular file: " + path);
  *size = static_cast<uint64_t>(info.st_size);
  fd->reset(opened.release());
  return {};
}

// Reads exactly `size` bytes into `dest` and checks that the file ends there.
FileStatus ReadOpenFile(int fd, const std::string& path, uint64_t size, char* dest,
                        const ReadOptions& options) {
  const size_t chunk = options.chunk_size ? options.chunk_size : ReadOptions().chunk_size;
  if (options.progress && !options.progress(0, size)) {
    return Failure(ECANCELED, "reading cancelled: " + path);
  }
  uint64_t done = 0;
  while (done < size) {
    size_t want = static_cast<size_t>(std::min<uint64_t>(chunk, size - done));
    ssize_t got = ::read(fd, dest + done, want);
    if (got < 0) {
      if (errno == EINTR) continue;
      return FileStatus::FromErrno(errno, "cannot read", path);
    }
    if (got == 0) return Failure(EIO, "file shrank while it was read: " + path);
    done += static_cast<uint64_t>(got);
    bool go_on = !options.progress || options.progress(done, size);
    if (!go_on && done < size) return Failure(ECANCELED, "reading cancelled: " + path);
  }
  // One byte more than the size we planned for means the file grew; it goes to a local byte so
  // the caller's buffer is never written past `size`.
  char extra;
  ssize_t got;
  do {
    got = ::read(fd, &extra, 1);
  } while (got < 0 && errno == EINTR);
  if (got < 0) return FileStatus::FromErrno(errno, "cannot read", path);
  if (got > 0) return Failure(EIO, "file grew while it was read: " + path);
  return {};
}

// Folder part of `path` for creating a sibling file: "." when there is none.
std::string ParentOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

thread_local FileStatus* g_remove_status = nullptr;

int RemoveEntry(const char* entry, const struct stat*, int type, struct FTW*) {
  int result = (type == FTW_DP) ? ::rmdir(entry) : ::unlink(entry);
  if (result != 0 && errno != ENOENT) {
    *g_remove_status = FileStatus::FromErrno(errno, "cannot remove", entry);
    return 1;
  }
  return 0;
}

}  // namespace

FileStatus FileStatus::FromErrno(int error, std::string_view what, std::string_view path) {
  std::string message(what);
  message += ' ';
  message += path;
  message += ": ";
  message += ErrnoText(error);
  return Failure(error, std::move(message));
}

bool PathExists(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0;
}

bool IsRegularFile(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool IsDirectory(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::optional<uint64_t> FileSize(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return static_cast<uint64_t>(info.st_size);
}

FileStatus ReadFileInto(const std::string& path, char* dest, size_t capacity, size_t* length,
                        const ReadOptions& options) {
  *length = 0;
  ScopedFd fd;
  uint64_t size = 0;
  FileStatus status = OpenForReading(path, &fd, &size);
  if (!status.ok()) return status;
  if (size > capacity) return Failure(EFBIG, "file is larger than expected: " + path);
  status = ReadOpenFile(fd.get(), path, size, dest, options);
  if (status.ok()) *length = static_cast<size_t>(size);
  return status;
}

FileStatus ReadFileToBuffer(const std::string& path, std::unique_ptr<DocumentBuffer>* out,
                            const ReadOptions& options) {
  ScopedFd fd;
  uint64_t size = 0;
  FileStatus status = OpenForReading(path, &fd, &size);
  if (!status.ok()) return status;
  if (size > SIZE_MAX - DocumentBuffer::kPadding) {
    return Failure(EFBIG, "file is too large for memory: " + path);
  }
  std::unique_ptr<DocumentBuffer> buffer = DocumentBuffer::Allocate(static_cast<size_t>(size));
  status = ReadOpenFile(fd.get(), path, size, buffer->mutable_data(), options);
  if (status.ok()) *out = std::move(buffer);
  return status;
}

FileStatus ReadFileToString(const std::string& path, std::string* out) {
  ScopedFd fd;
  uint64_t size = 0;
  FileStatus status = OpenForReading(path, &fd, &size);
  if (!status.ok()) return status;
  if (size > std::string().max_size()) return Failure(EFBIG, "file is too large for memory: " + path);
  std::string text(static_cast<size_t>(size), '\0');
  status = ReadOpenFile(fd.get(), path, size, text.data(), {});
  if (status.ok()) *out = std::move(text);
  return status;
}

FileStatus WriteFileAtomically(const std::string& path, std::string_view content, mode_t mode) {
  const std::string folder = ParentOf(path);
  const std::string name = path.substr(path.rfind('/') + 1);  // npos + 1 == 0
  if (name.empty()) return FileStatus::FromErrno(EISDIR, "cannot write", path);

  // A hidden sibling, so a folder listing never shows a half-written file under a real name.
  std::string temp = folder + "/." + name + ".XXXXXX";
  int raw = ::mkostemp(temp.data(), O_CLOEXEC);
  if (raw < 0) return FileStatus::FromErrno(errno, "cannot create a temporary file in", folder);
  ScopedFd fd(raw);
  auto fail = [&](int error, std::string_view what, const std::string& subject) {
    FileStatus status = FileStatus::FromErrno(error, what, subject);
    if (fd.get() >= 0) ::close(fd.release());
    ::unlink(temp.c_str());
    return status;
  };

  if (::fchmod(fd.get(), mode) != 0) return fail(errno, "cannot set the mode of", temp);
  size_t written = 0;
  while (written < content.size()) {
    ssize_t n = ::write(fd.get(), content.data() + written, content.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(errno, "cannot write", temp);
    }
    written += static_cast<size_t>(n);
  }
  if (::fsync(fd.get()) != 0) return fail(errno, "cannot flush", temp);
  // close() can report a deferred write error (NFS, quotas); the descriptor is gone either way.
  if (::close(fd.release()) != 0) return fail(errno, "cannot close", temp);
  if (::rename(temp.c_str(), path.c_str()) != 0) return fail(errno, "cannot replace", path);

  // Make the rename itself durable. The new content is complete whatever happens here, so a
  // failure to sync the folder is not worth failing the write for.
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return {};
}

FileStatus DeleteFile(const std::string& path) {
  if (::unlink(path.c_str()) != 0) return FileStatus::FromErrno(errno, "cannot delete", path);
  return {};
}

FileStatus CreateDirectories(const std::string& path, mode_t mode) {
  if (path.empty()) return FileStatus::FromErrno(ENOENT, "cannot create folder", path);
  // Top-down over every prefix that ends before a separator, then the whole path.
  for (size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
    std::string prefix = path.substr(0, end);
    bool last = end == std::string::npos;
    if (!prefix.empty() && prefix.back() != '/') {
      if (::mkdir(prefix.c_str(), mode) != 0) {
        int error = errno;
        if (error != EEXIST) return FileStatus::FromErrno(error, "cannot create folder", prefix);
        if (!IsDirectory(prefix)) return FileStatus::FromErrno(ENOTDIR, "cannot create folder", prefix);
      }
    }
    if (last) break;
  }
  return {};
}

FileStatus RemoveRecursively(const std::string& path) {
  struct stat info;
  if (::lstat(path.c_str(), &info) != 0) {
    if (errno == ENOENT) return {};
    return FileStatus::FromErrno(errno, "cannot remove", path);
  }
  FileStatus status;
  FileStatus* outer = std::exchange(g_remove_status, &status);
  int result = ::nftw(path.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
  g_remove_status = outer;
  if (result != 0 && status.ok()) return FileStatus::FromErrno(errno, "cannot remove", path);
  return status;
}

std::string TempDirectory() {
  const char* env = std::getenv("TMPDIR");
  std::string folder = (env && env[0] == '/') ? env : "/tmp";
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

FileStatus MakeTempDirectory(std::string_view prefix, std::string* path) {
  std::string folder = TempDirectory();
  std::string pattern = (folder == "/" ? "" : folder) + "/" + std::string(prefix) + "XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) {
    return FileStatus::FromErrno(errno, "cannot create a temporary folder in", folder);
  }
  *path = std::move(pattern);
  return {};
}

}  // namespace base
