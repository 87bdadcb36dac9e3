// A file that replaces another only once it is complete: the new content goes to a temporary file
// in the target's folder (rename is atomic only within one file system), and Commit() flushes it
// to disk and renames it over the target. Until then the target keeps its old bytes whatever
// happens (disk full, a failed conversion, a crash, the folder removed), and a ReplacementFile
// that is destroyed without a successful Commit() removes its temporary file.
//
// The target must be a regular file or not exist yet; anything else (a folder, a named pipe, a
// device, a socket) is refused before anything is opened, so a pipe without a reader can never
// block the caller. A symbolic link is either written through (the link stays and its target
// gets the new content) or replaced by the new file, as the caller asks.
//
// Threads: one ReplacementFile belongs to one writer; distinct objects may be used on any threads.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

#include "base/file_util.h"

namespace base {

// Follows a chain of symbolic links from `path` to the path that holds (or will hold) the bytes;
// `path` itself when it is no link. A dangling link gives the missing file it names. Fails with
// ELOOP after 40 links.
FileStatus FollowLinks(const std::string& path, std::string* target);

class ReplacementFile {
 public:
  ReplacementFile() = default;
  ~ReplacementFile();
  // Owns a descriptor and a temporary file.
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  // Opens the temporary file for `path`. With `mode`, the new file gets exactly that mode; without
  // it, the mode of the file it replaces, or for a new file 0666 less the umask (as a plain
  // create would). On failure nothing is left on disk and the object stays closed.
  FileStatus Open(const std::string& path, LinkPolicy links, std::optional<mode_t> mode = {});

  // The temporary file's descriptor, for writing; -1 when not open.
  int fd() const { return fd_; }
  // The file that Commit() replaces (after following links, when asked to).
  const std::string& target() const { return target_; }

  // Flushes the written bytes to disk, closes the file and renames it over the target. On failure
  // the temporary file is removed and the target is untouched.
  FileStatus Commit();
  // Removes the temporary file without touching the target (also done by the destructor).
  void Discard();

 private:
  FileStatus Fail(int error, const char* what, const std::string& subject);

  int fd_ = -1;
  std::string target_;
  std::string temp_;
};

}  // namespace base
