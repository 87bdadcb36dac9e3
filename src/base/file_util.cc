// POSIX file routines. Reads take the size from the open descriptor and check at the end that
// the file was neither written nor replaced meanwhile (size, modification and change times,
// inode), and a file written just before it was opened is compared with the disk once more, since
// a single long write still at work moves none of those: a file rewritten under our feet is read
// once more, and gives an error instead of a torn document when it changes again. A file that
// only grew (a log its writer appends to) may instead be kept as it stood at the open, once the
// same comparison found its first bytes unchanged. Writes go
// through a temporary file in the target's folder (rename is atomic only within one file system)
// and are flushed before the rename, so a crash leaves either the old or the new content, never
// an empty file.
#include "base/file_util.h"
#include "base/replacement_file.h"

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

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

// Opens a regular file for reading and takes its size (and the rest of `*info`) from the open
// descriptor.
FileStatus OpenForReading(const std::string& path, ScopedFd* fd, uint64_t* size,
                          struct stat* opened) {
  // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer forever. It has
  // no effect on the regular files we go on to read.
  int raw = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (raw < 0) return FileStatus::FromErrno(errno, "cannot open", path);
  ScopedFd opened_fd(raw);
  struct stat info;
  if (::fstat(raw, &info) != 0) return FileStatus::FromErrno(errno, "cannot query", path);
  if (S_ISDIR(info.st_mode)) return FileStatus::FromErrno(EISDIR, "cannot read", path);
  if (!S_ISREG(info.st_mode)) return Failure(EINVAL, "not a regular file: " + path);
  *size = static_cast<uint64_t>(info.st_size);
  *opened = info;
  fd->reset(opened_fd.release());
  return {};
}

bool SameTime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// How the file open at `fd`, and the file the name `path` leads to, differ from `before`.
enum class Change {
  kNone,
  // The same file, longer: appended to, or rewritten longer (which only a comparison of its
  // first bytes tells apart).
  kGrew,
  // Anything else: written at the same size, shortened, or the name given to another file.
  kOther,
};

// What changed since `before` was taken. A rewrite that keeps the size still moves the
// modification and change times (the kernel gives a fine-grained time to a change after a query),
// so a reader can tell its bytes may be a mixture.
Change ChangeSince(int fd, const std::string& path, const struct stat& before) {
  struct stat now;
  struct stat named;
  if (::fstat(fd, &now) != 0 || ::stat(path.c_str(), &named) != 0 ||
      named.st_ino != before.st_ino || named.st_dev != before.st_dev) {
    return Change::kOther;
  }
  if (now.st_size > before.st_size) return Change::kGrew;
  if (now.st_size != before.st_size || !SameTime(now.st_mtim, before.st_mtim) ||
      !SameTime(now.st_ctim, before.st_ctim)) {
    return Change::kOther;
  }
  return Change::kNone;
}

bool Later(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

// File times come from the system's coarse clock: two changes within one of its ticks (a few
// milliseconds) may carry the same time. Waits, at most about one tick, until that clock has
// passed `stamp`, so that every later change carries a later time.
void WaitForClockPast(const struct timespec& stamp) {
  for (int i = 0; i < 100; ++i) {
    struct timespec now;
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    if (Later(now, stamp)) return;
    struct timespec pause = {0, 1000 * 1000};
    ::nanosleep(&pause, nullptr);
  }
}

// The chunks of one file read by several threads: each reader takes the next chunk in file
// order, so with one reader the file is read front to back. The first failure stops every reader
// before its next chunk. To compare, each chunk is read into a buffer of the reader's own and
// compared with the bytes already in place; the first difference stops the readers too.
//
// Handed over in order, every chunk but the first keeps its first kReadGuard bytes aside until
// the calling thread puts them in place, once every chunk before it has arrived: they belong to
// the calling thread alone, which zeroes them as it hands over the chunk before and reads the
// front up to them. Zeroing them all up front would fault in a page (a huge page: 2 MiB to clear)
// per chunk on that thread before any reader starts.
class ChunkedRead {
 public:
  enum class Mode { kRead, kReadInOrder, kCompare };

  ChunkedRead(int fd, const std::string& path, uint64_t size, char* dest, size_t chunk, Mode mode)
      : fd_(fd), path_(path), size_(size), dest_(dest), chunk_(chunk), mode_(mode) {
    if (mode == Mode::kReadInOrder) {
      const uint64_t chunks = ChunkCount();
      heads_.resize(chunks);
      arrived_.assign(chunks, false);
    }
  }

  uint64_t ChunkCount() const { return (size_ + chunk_ - 1) / chunk_; }

  // Reads one more chunk; false when none is left or the read is stopping.
  bool ReadNextChunk() {
    if (stopping_.load(std::memory_order_relaxed)) return false;
    const uint64_t offset = next_.fetch_add(chunk_, std::memory_order_relaxed);
    if (offset >= size_) return false;
    const uint64_t end = std::min<uint64_t>(offset + chunk_, size_);
    if (mode_ == Mode::kCompare) return CompareRange(offset, end);
    const uint64_t k = offset / chunk_;
    uint64_t at = offset;
    if (!heads_.empty() && k > 0) {
      at += HeadLength(k);
      if (!ReadRange(heads_[k].data(), offset, at)) return false;
    }
    if (!ReadRange(dest_ + at, at, end)) return false;
    done_.fetch_add(end - offset, std::memory_order_relaxed);
    if (!heads_.empty()) {
      std::lock_guard lock(mutex_);
      arrived_[k] = true;
      arrival_.notify_all();
    }
    return true;
  }
  void ReadAll() {
    while (ReadNextChunk()) {
    }
  }
  void Stop() {
    std::lock_guard lock(mutex_);
    stopping_.store(true, std::memory_order_relaxed);
    arrival_.notify_all();
  }

  // In order only: waits until chunk `k` has arrived, puts its first bytes in place and zeroes
  // those of the next chunk; false when the read stops first.
  bool WaitForChunk(uint64_t k) {
    {
      std::unique_lock lock(mutex_);
      arrival_.wait(lock, [&] { return arrived_[k] || stopping_.load(std::memory_order_relaxed); });
      if (!arrived_[k]) return false;
    }
    // Outside the lock: a fault here must not hold up the readers' arrivals.
    if (k > 0) std::memcpy(dest_ + k * chunk_, heads_[k].data(), HeadLength(k));
    if (k + 1 < ChunkCount()) std::memset(dest_ + (k + 1) * chunk_, 0, HeadLength(k + 1));
    return true;
  }

  uint64_t Done() const { return done_.load(std::memory_order_relaxed); }
  // Read after every reader has finished.
  const FileStatus& Status() const { return status_; }

 private:
  size_t HeadLength(uint64_t k) const {
    return static_cast<size_t>(std::min<uint64_t>(kReadGuard, size_ - k * chunk_));
  }
  // Reads the file's bytes [from, to) into `into`.
  bool ReadRange(char* into, uint64_t from, uint64_t to) {
    for (uint64_t at = from; at < to;) {
      ssize_t got =
          ::pread(fd_, into + (at - from), static_cast<size_t>(to - at), static_cast<off_t>(at));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return Fail(FileStatus::FromErrno(errno, "cannot read", path_));
      if (got == 0) return Fail(Failure(EIO, "file shrank while it was read: " + path_));
      at += static_cast<uint64_t>(got);
    }
    return true;
  }
  // Compares the file's bytes [from, to) with those in place, a block at a time.
  bool CompareRange(uint64_t from, uint64_t to) {
    constexpr size_t kBlock = 256 << 10;
    const size_t block = static_cast<size_t>(std::min<uint64_t>(kBlock, to - from));
    std::unique_ptr<char[]> disk(new char[block]);
    for (uint64_t at = from; at < to; at += block) {
      if (stopping_.load(std::memory_order_relaxed)) return false;
      const uint64_t end = std::min<uint64_t>(at + block, to);
      if (!ReadRange(disk.get(), at, end)) return false;
      if (std::memcmp(disk.get(), dest_ + at, static_cast<size_t>(end - at)) != 0) {
        return Fail(Failure(EAGAIN, "file differs from what was read: " + path_));
      }
    }
    return true;
  }
  bool Fail(FileStatus status) {
    {
      std::lock_guard lock(mutex_);
      if (status_.ok()) status_ = std::move(status);
    }
    Stop();
    return false;
  }

  const int fd_;
  const std::string& path_;
  const uint64_t size_;
  char* const dest_;
  const size_t chunk_;
  const Mode mode_;
  std::atomic<uint64_t> next_{0};
  std::atomic<uint64_t> done_{0};
  std::atomic<bool> stopping_{false};
  // Only in order: the first bytes of each chunk, and which chunks are complete (guarded by
  // mutex_, which orders a reader's bytes before the calling thread's use of them).
  std::vector<std::array<char, kReadGuard>> heads_;
  std::vector<bool> arrived_;
  std::mutex mutex_;
  std::condition_variable arrival_;
  FileStatus status_;
};

// The extra reader threads of one read. However the read is left, an exception from the
// progress or the in-order callback included, they are stopped and joined first: a joinable
// thread destroyed during the unwinding would end the process instead of the exception reaching
// the caller.
class HelperReaders {
 public:
  explicit HelperReaders(ChunkedRead& read) : read_(read) {}
  ~HelperReaders() {
    read_.Stop();
    JoinAll();
  }
  HelperReaders(const HelperReaders&) = delete;
  HelperReaders& operator=(const HelperReaders&) = delete;

  // Starts up to `count` readers; returns how many run.
  size_t Start(uint64_t count) {
    for (uint64_t i = 0; i < count; ++i) {
      try {
        threads_.emplace_back([this] { read_.ReadAll(); });
      } catch (const std::system_error&) {
        break;  // no thread to spare: the readers there are share the work
      }
    }
    return threads_.size();
  }
  void JoinAll() {
    for (std::thread& thread : threads_) thread.join();
    threads_.clear();
  }

 private:
  ChunkedRead& read_;
  std::vector<std::thread> threads_;
};

unsigned ReadersFor(uint64_t size, const ReadOptions& options) {
  if (options.readers) return options.readers;
  return size >= kParallelReadMinimum ? kParallelReaders : 1;
}

// Reads exactly `size` bytes into `dest` and, unless a grown file may be taken, checks that the
// file ends there. Extra readers are threads of this call alone, joined before it returns;
// progress and cancellation stay on the calling thread, which reads chunks too unless it hands
// them over in order.
FileStatus ReadOpenFile(int fd, const std::string& path, uint64_t size, char* dest,
                        const ReadOptions& options) {
  const size_t chunk = options.chunk_size ? options.chunk_size : ReadOptions().chunk_size;
  if (options.progress && !options.progress(0, size)) {
    return Failure(ECANCELED, "reading cancelled: " + path);
  }
  const uint64_t wanted = std::min<uint64_t>(ReadersFor(size, options), (size + chunk - 1) / chunk);
  const bool in_order = options.in_order && wanted > 1;
  ChunkedRead read(fd, path, size, dest, chunk,
                   in_order ? ChunkedRead::Mode::kReadInOrder : ChunkedRead::Mode::kRead);
  HelperReaders helpers(read);
  // Handed over in order, the calling thread works on the front while all the others read.
  // Otherwise it is one of the readers.
  const uint64_t others = std::max<uint64_t>(wanted, 1) - 1;
  // Not one reader could start: this thread reads the chunks before it hands them over.
  if (helpers.Start(others) == 0 && in_order) read.ReadAll();
  bool cancelled = false;
  uint64_t reported = 0;
  auto report = [&] {
    reported = read.Done();
    if (options.progress && !options.progress(reported, size) && reported < size) {
      cancelled = true;
      read.Stop();
    }
    return !cancelled;
  };
  if (in_order) {
    for (uint64_t k = 0; k < read.ChunkCount() && read.WaitForChunk(k); ++k) {
      // The other readers may be far ahead: no report until they read more.
      if (read.Done() > reported && !report()) break;
      // The readers are done: whatever the front's work still has to do waits for nothing now,
      // and may go faster another way than chunk by chunk.
      if (read.Done() == size && k + 1 < read.ChunkCount()) {
        uint64_t rest = k + 1;
        while (rest < read.ChunkCount() && read.WaitForChunk(rest)) ++rest;
        if (rest == read.ChunkCount()) options.in_order(dest, size, size);
        break;
      }
      options.in_order(dest, std::min<uint64_t>((k + 1) * chunk, size), size);
    }
  } else {
    while (read.ReadNextChunk()) report();
  }
  helpers.JoinAll();
  if (!read.Status().ok()) return read.Status();
  if (cancelled) return Failure(ECANCELED, "reading cancelled: " + path);
  if (options.progress && reported < size) options.progress(size, size);
  if (options.in_order && !in_order) options.in_order(dest, size, size);
  // A file that grew is judged by the caller, which compares its first bytes with the disk.
  if (options.take_grown_file) return {};
  // One byte more than the size we planned for means the file grew; it goes to a local byte so
  // the caller's buffer is never written past `size`.
  char extra;
  ssize_t got;
  do {
    got = ::pread(fd, &extra, 1, static_cast<off_t>(size));
  } while (got < 0 && errno == EINTR);
  if (got < 0) return FileStatus::FromErrno(errno, "cannot read", path);
  if (got > 0) return Failure(EIO, "file grew while it was read: " + path);
  return {};
}

// A write that is still at work when the read ends began before the file was opened (a later one
// moves the times ChangeSince looks at), and sets the modification time as it begins: a file
// modified no more than kRecentWriteSeconds before it was opened may be in the middle of one. A
// single write lasting longer than that, plus the read, is not what programs that save files do;
// a file saved earlier is read once, at no extra cost.
bool WrittenRecently(const struct stat& info, const struct timespec& opened) {
  return info.st_mtim.tv_sec >= opened.tv_sec - kRecentWriteSeconds;
}

// Whether the file still holds the `size` bytes at `dest`, read again chunk by chunk through a
// small buffer by as many readers as the read had: ok when it does, EAGAIN when it does not.
FileStatus CompareWithFile(int fd, const std::string& path, uint64_t size, char* dest,
                           const ReadOptions& options) {
  const size_t chunk = options.chunk_size ? options.chunk_size : ReadOptions().chunk_size;
  const uint64_t wanted = std::min<uint64_t>(ReadersFor(size, options), (size + chunk - 1) / chunk);
  ChunkedRead compare(fd, path, size, dest, chunk, ChunkedRead::Mode::kCompare);
  HelperReaders helpers(compare);
  helpers.Start(std::max<uint64_t>(wanted, 1) - 1);
  compare.ReadAll();
  // Every chunk is taken; the helpers compare their last ones.
  helpers.JoinAll();
  return compare.Status();
}

// Opens `path`, reads it into the room `place(size, &dest)` gives and checks that the file did
// not change meanwhile, comparing it with the disk once more when it was written recently. A
// change means a writer was at work: the file is opened and read once more, and a second change
// fails with EIO, so a document is never a mixture of two versions. With take_grown_file a file
// that only grew is compared instead, and kept as it was opened when its first bytes are the
// same: an appending writer changes the file during every read of a large log.
template <typename Place>
FileStatus ReadUnchanged(const std::string& path, const ReadOptions& options, ReadFacts* facts,
                         Place place) {
  const FileStatus changed = Failure(EIO, "file changed while it was read: " + path);
  // Whether `change` means the bytes read cannot be kept as they are.
  auto read_again = [&](Change change) {
    return change == Change::kOther || (change == Change::kGrew && !options.take_grown_file);
  };
  FileStatus status;
  for (int attempt = 0; attempt < 2; ++attempt) {
    ScopedFd fd;
    uint64_t size = 0;
    struct stat before;
    status = OpenForReading(path, &fd, &size, &before);
    if (!status.ok()) return status;
    struct timespec now;
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    const bool recent = WrittenRecently(before, now);
    // Changed within the current tick: a change during the read could keep that time. Growth
    // moves the size, which tells it whatever the times say.
    if (!Later(now, before.st_ctim)) {
      WaitForClockPast(before.st_ctim);
      if (read_again(ChangeSince(fd.get(), path, before))) {
        status = changed;
        continue;
      }
    }
    char* dest = nullptr;
    status = place(size, &dest);
    if (status.ok()) status = ReadOpenFile(fd.get(), path, size, dest, options);
    if (status.error == ECANCELED) return status;
    const Change change = ChangeSince(fd.get(), path, before);
    // A read that failed on a file that changed meanwhile (cut short by a rewrite that made it
    // longer in the end) is read again too.
    if (read_again(change) || (!status.ok() && change != Change::kNone)) {
      // The read's own finding (the file grew or shrank) says more than "changed".
      if (status.ok()) status = changed;
      continue;
    }
    const bool grew = change == Change::kGrew;
    if (status.ok() && (recent || grew)) {
      status = CompareWithFile(fd.get(), path, size, dest, options);
      if (status.error == EAGAIN) {
        status = changed;
        continue;
      }
    }
    if (status.ok() && facts) *facts = ReadFacts{grew, recent};
    return status;
  }
  return status;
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
                        const ReadOptions& options, ReadFacts* facts) {
  *length = 0;
  uint64_t read_size = 0;
  FileStatus status = ReadUnchanged(path, options, facts, [&](uint64_t size, char** room) {
    if (size > capacity) return Failure(EFBIG, "file is larger than expected: " + path);
    read_size = size;
    *room = dest;
    return FileStatus();
  });
  if (status.ok()) *length = static_cast<size_t>(read_size);
  return status;
}

FileStatus ReadFileToBuffer(const std::string& path, std::unique_ptr<DocumentBuffer>* out,
                            const ReadOptions& options, ReadFacts* facts) {
  std::unique_ptr<DocumentBuffer> buffer;
  FileStatus status = ReadUnchanged(path, options, facts, [&](uint64_t size, char** room) {
    if (size > SIZE_MAX - DocumentBuffer::kPadding) {
      return Failure(EFBIG, "file is too large for memory: " + path);
    }
    buffer = DocumentBuffer::Allocate(static_cast<size_t>(size));
    *room = buffer->mutable_data();
    return FileStatus();
  });
  if (status.ok()) *out = std::move(buffer);
  return status;
}

FileStatus ReadFileToString(const std::string& path, std::string* out) {
  std::string text;
  FileStatus status = ReadUnchanged(path, ReadOptions(), nullptr, [&](uint64_t size, char** room) {
    if (size > std::string().max_size()) {
      return Failure(EFBIG, "file is too large for memory: " + path);
    }
    text.assign(static_cast<size_t>(size), '\0');
    *room = text.data();
    return FileStatus();
  });
  if (status.ok()) *out = std::move(text);
  return status;
}

FileStatus ReadFileFront(const std::string& path, size_t limit,
                         std::unique_ptr<DocumentBuffer>* out, bool* whole, ReadFacts* facts) {
  ScopedFd fd;
  uint64_t size = 0;
  struct stat opened;
  if (FileStatus status = OpenForReading(path, &fd, &size, &opened); !status.ok()) return status;
  struct timespec now;
  ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
  const size_t wanted = static_cast<size_t>(std::min<uint64_t>(size, limit));
  std::unique_ptr<DocumentBuffer> buffer = DocumentBuffer::Allocate(wanted);
  size_t got = 0;
  while (got < wanted) {
    const ssize_t n =
        ::pread(fd.get(), buffer->mutable_data() + got, wanted - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return FileStatus::FromErrno(errno, "cannot read", path);
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  buffer->Truncate(got);
  *whole = got == size || got < wanted;
  *facts = ReadFacts{false, WrittenRecently(opened, now)};
  *out = std::move(buffer);
  return {};
}

FileStatus WriteFileAtomically(const std::string& path, std::string_view content, mode_t mode,
                               LinkPolicy links) {
  ReplacementFile file;
  if (FileStatus status = file.Open(path, links, mode); !status.ok()) return status;
  size_t written = 0;
  while (written < content.size()) {
    ssize_t n = ::write(file.fd(), content.data() + written, content.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return FileStatus::FromErrno(errno, "cannot write", file.target());
    }
    written += static_cast<size_t>(n);
  }
  return file.Commit();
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
        if (!IsDirectory(prefix))
          return FileStatus::FromErrno(ENOTDIR, "cannot create folder", prefix);
      }
    }
    if (last) break;
  }
  return {};
}

FileStatus CreatePrivateDirectory(const std::string& path) {
  if (FileStatus made = CreateDirectories(path, 0700); !made.ok()) return made;
  std::string folder = path;
  // A trailing "/" would make the open below follow a link.
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno == ELOOP ? ENOTDIR : errno;
    return FileStatus::FromErrno(error, "cannot use folder", path);
  }
  struct stat info;
  FileStatus status;
  if (::fstat(fd, &info) != 0) {
    status = FileStatus::FromErrno(errno, "cannot use folder", path);
  } else if (info.st_uid != ::geteuid()) {
    status = FileStatus::FromErrno(EPERM, "folder belongs to another user", path);
  } else if ((info.st_mode & 077) != 0 && ::fchmod(fd, info.st_mode & 07700) != 0) {
    status = FileStatus::FromErrno(errno, "cannot make folder private", path);
  }
  ::close(fd);
  return status;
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
