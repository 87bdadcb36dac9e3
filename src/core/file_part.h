// One file of a document as a load reads it: its bytes straight into a document buffer, the
// byte-order mark dropped, and, when its writer may be at work on it, the unfinished tail left
// out (core/unfinished_json.h). A load and the reload check that waits for a writer both read a
// file through here, so they take the same bytes for the document.
//
// A file that only grew while it was read is taken as it stood when it was opened (see
// base::ReadOptions::take_grown_file); any other change while it is read reads it again, and a
// second one fails the read. A file that grew and has nothing finished in what it held when it was
// opened is read once more as it is now (a rewrite in place that made it longer, which the read
// met from its first byte on). Any thread; it shares nothing.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "base/document_buffer.h"
#include "base/file_util.h"

namespace core {

struct FilePart {
  // The bytes kept; set only when the read succeeded.
  std::unique_ptr<base::DocumentBuffer> text;
  // The byte-order mark dropped before them: 3 for UTF-8, 2 for UTF-16 (not converted), else 0.
  int mark_length = 0;
  // Bytes of the file as it was read that were left out: the mark and an unfinished tail.
  size_t left_out = 0;
  // A writer may be at work on the file (it grew while it was read, or was modified just before).
  bool writer_at_work = false;
  // Its writer is at work and has finished no document yet: the text is kept whole and fails to
  // load as it would at rest, and a reload for a change waits for the writer's next one.
  bool nothing_finished = false;
};

// Reads `path` with `options` (take_grown_file is set whatever they say) into `*part`. On failure
// the status says why and `*part` holds no text.
base::FileStatus ReadFilePart(const std::string& path, base::ReadOptions options, FilePart* part);

// Whether a load of `path` would show nothing of it now: it cannot be read, or its writer at work
// has finished no document yet (ReadFilePart's nothing_finished). Reads only as much of the file's
// front as its first document (or its one container) needs, `first_look` bytes first and sixteen
// times more each time that is not enough, and walks that document alone. The front is read
// without the change checks of a load: a file rewritten meanwhile may be judged by a mixture,
// which only decides whether the reload, which reads it as a load does, is tried now.
inline constexpr size_t kFirstLookAtAFile = 64 * 1024;
bool FileShowsNothing(const std::string& path, size_t first_look = kFirstLookAtAFile);

}  // namespace core
