// File and folder routines of the program: queries, whole-file reads, atomic whole-file writes.
//
// Every failure comes back as a FileStatus value holding the errno of the step that failed and a
// message naming the step and the path; nothing here throws for an expected failure (only
// std::bad_alloc escapes when memory runs out). Paths are byte strings passed to the system as
// they are. All routines may be called from any thread; they share no state.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/document_buffer.h"

namespace base {

struct FileStatus {
  // errno of the failed step, 0 on success. Conditions without an errno of their own use:
  // EFBIG (file larger than the room given), EIO (changed while reading, twice),
  // ECANCELED (the progress callback asked to stop), EINVAL (not a regular file).
  int error = 0;
  // Empty on success, else e.g. "cannot open /home/u/a.json: Permission denied".
  std::string message;

  bool ok() const { return error == 0; }
  static FileStatus FromErrno(int error, std::string_view what, std::string_view path);
};

// Queries. Symbolic links are followed; a failed stat answers false / nullopt.
bool PathExists(const std::string& path);
bool IsRegularFile(const std::string& path);
bool IsDirectory(const std::string& path);
// Size of a regular file; nullopt when the path is missing or not a regular file.
std::optional<uint64_t> FileSize(const std::string& path);

// Called on the calling thread once after the file is opened (read = 0), after every chunk that
// thread read with the bytes read so far by all readers, and once more with read = size at the
// end if that call was not made yet. Returning false stops the read with ECANCELED (other readers
// finish the chunk they are in); once every byte is read there is nothing left to stop.
using ReadProgress = std::function<bool(uint64_t read, uint64_t size)>;

// Called on the calling thread with the destination, the first `ready` bytes of which are in
// place, and the file's size.
using ReadInOrder = std::function<void(const char* dest, uint64_t ready, uint64_t size)>;

struct ReadOptions {
  // Largest single read, and the unit the readers take turns on.
  size_t chunk_size = 10 * 1024 * 1024;
  ReadProgress progress;  // may be empty
  // Readers at once, the calling thread included. 0: kParallelReaders for files of at least
  // kParallelReadMinimum bytes, else 1.
  unsigned readers = 0;
  // May be empty. With several readers the calling thread reads nothing itself but hands the
  // bytes over in file order while the others read: after each chunk that completes the file's
  // front (after its progress call) until every chunk has arrived, and then, at once, with
  // ready = size, before the check that the file did not grow. Until the next call the
  // kReadGuard bytes at `ready` are zero, so text read up to a NUL never meets bytes still being
  // written. With one reader it is called once,
  // with ready = size. A call with a `ready` not above the one before starts the file again.
  ReadInOrder in_order;
  // A file that only grew while it was read (the same file, longer, and its first `size` bytes
  // still those read: compared with the disk once more) is taken as it stood when it was opened,
  // its first `size` bytes, instead of being read again: a log its writer appends to. Without it
  // such a file is read again like any other change.
  bool take_grown_file = false;
};

// A file modified no more than this many seconds (of the file system's clock, counted in whole
// seconds) before it was opened may still be in the hands of its writer.
inline constexpr int64_t kRecentWriteSeconds = 2;

// What a successful read found out about the file's writer.
struct ReadFacts {
  // The file grew while it was read and was taken as it stood when it was opened (only with
  // ReadOptions::take_grown_file).
  bool grew = false;
  // The file was modified no more than kRecentWriteSeconds before it was opened.
  bool written_recently = false;
  // A writer may be at work on the file: its last bytes may be a line or a document it has not
  // finished writing.
  bool WriterAtWork() const { return grew || written_recently; }
};

// Zero bytes after the front handed to ReadOptions::in_order: the padding that block loops may
// read past a NUL (DocumentBuffer::kPadding).
inline constexpr size_t kReadGuard = DocumentBuffer::kPadding;

// A gigabyte read into fresh memory is bound by page faults and the kernel's copy, which scale
// with threads: four readers more than halve the time.
inline constexpr unsigned kParallelReaders = 4;
inline constexpr uint64_t kParallelReadMinimum = 64ull * 1024 * 1024;

// Reads the whole regular file at `path` into `dest`, which has room for `capacity` bytes, and
// sets `*length` to the file's size when it was opened. Never writes past dest + capacity: a file
// larger than `capacity` fails with EFBIG before anything is read. A file that was written or
// replaced while it was read (its size, modification or change time, or the file the name leads
// to differ at the end of the read) is read once more; so is a file modified no more than
// kRecentWriteSeconds before it was opened whose bytes differ from the disk's when they are
// compared after the read (a single long write still at work moves none of those times; the
// comparison reads the file once more through a small buffer, with as many readers as the read,
// and calls neither callback). With ReadOptions::take_grown_file a file that only grew is not
// read again: its first `*length` bytes are compared with the disk that way, and kept when they
// are the same (a rewrite in place that made the file longer is read again, unless the read met
// only its new bytes: then they are the new text's first bytes). When the file changes again
// the read fails with EIO, so the bytes are never a mixture of two versions. On success `*facts`
// (when given) says what the read found out about the file's writer. On failure `*length` is 0,
// the bytes of `dest` are unspecified and `*facts` is left alone.
FileStatus ReadFileInto(const std::string& path, char* dest, size_t capacity, size_t* length,
                        const ReadOptions& options = {}, ReadFacts* facts = nullptr);
// Reads the whole regular file, as ReadFileInto does, into a new document buffer sized from the
// open file, so the bytes land straight in their final allocation. `*out` is set only on
// success.
FileStatus ReadFileToBuffer(const std::string& path, std::unique_ptr<DocumentBuffer>* out,
                            const ReadOptions& options = {}, ReadFacts* facts = nullptr);
// Reads the whole regular file into `*out` (replaced only on success).
FileStatus ReadFileToString(const std::string& path, std::string* out);

// Reads at most `limit` bytes from the front of the regular file at `path` into a new document
// buffer, for a look at how the file begins: plain reads, with no check that the file stays the
// same meanwhile, so the bytes are a guide, never text to keep (ReadFileToBuffer is for that).
// `*whole` says whether they are all the file held when it was opened; `facts->written_recently`
// whether it was modified no more than kRecentWriteSeconds before (`grew` stays false). A file
// that shrinks meanwhile gives the bytes it still had, as whole. `*out`, `*whole` and `*facts`
// are set only on success.
FileStatus ReadFileFront(const std::string& path, size_t limit,
                         std::unique_ptr<DocumentBuffer>* out, bool* whole, ReadFacts* facts);

// What a write does with a symbolic link at the path it replaces.
enum class LinkPolicy {
  kReplaceLink,   // the link is replaced by the new file
  kWriteThrough,  // the link (chain) is followed: its final target gets the new content
};

// Replaces the file at `path` with `content` so that readers see either the old or the new file,
// never a part: writes a temporary file in the same folder, flushes it to disk, gives it `mode`
// (exactly, whatever the umask) and renames it over `path` (see ReplacementFile). A target that
// is not a regular file is refused. On failure the temporary file is removed and `path` is
// unchanged.
FileStatus WriteFileAtomically(const std::string& path, std::string_view content,
                               mode_t mode = 0600, LinkPolicy links = LinkPolicy::kReplaceLink);

// Removes a file (not a folder). A missing file fails with ENOENT.
FileStatus DeleteFile(const std::string& path);

// Creates `path` and every missing parent with `mode` (filtered by the umask, as mkdir does).
// An existing folder is success; an existing non-folder fails with ENOTDIR or EEXIST.
FileStatus CreateDirectories(const std::string& path, mode_t mode = 0700);

// Creates `path` like CreateDirectories with mode 0700 and makes sure the last folder is private:
// a real folder (not a link) owned by this user, with every group and other permission removed.
// Fails with ENOTDIR for a link or a non-folder and with EPERM for another user's folder.
FileStatus CreatePrivateDirectory(const std::string& path);

// Removes `path` and, when it is a folder, everything under it; symbolic links are removed, never
// followed. A missing path is success.
FileStatus RemoveRecursively(const std::string& path);

// The system's temporary folder: $TMPDIR when set to an absolute path, else "/tmp". No trailing
// separator.
std::string TempDirectory();
// Creates a new, empty folder of mode 0700 named `prefix` plus six random characters inside
// TempDirectory() and sets `*path` to it.
FileStatus MakeTempDirectory(std::string_view prefix, std::string* path);

}  // namespace base
