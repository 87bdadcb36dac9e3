// Where the unfinished tail of a text begins that a writer may still be at work on: the
// half-written last line of a log, the last document of a sequence not all written yet, a document
// rewritten in place. A load of a file read while its writer was at work keeps the text up to
// there, so it shows the documents the writer has finished and leaves the rest for its next change;
// a reload that follows changes on disk waits for that change instead when the writer has finished
// none.
//
// The documents are the root listing's (EntryReader from TopLevelStart, each value taken by the
// listing's own skip): the one container, or the documents when another bracket follows it or the
// text begins with a scalar. So the text up to the tail lists, counts and writes as a whole text
// does. The tail is unfinished only when the end of the text cut it off: the statistics walk,
// which reads the same grammar, gives up on it where what is left runs to the end: the end
// itself, separators and comments (one the end cuts off among them), a string still open, or a
// number, literal or bare name still being written. A document the listing rejects anywhere else
// is malformed, not unfinished: nothing is cut, and the text fails to load as it does at rest. A
// last scalar that runs to the very end with no byte after it (a number, a literal) may still
// grow, so it counts as unfinished when a document comes before it.
//
// Pure; any thread.
#pragma once

#include <cstddef>

#include "base/document_buffer.h"

namespace core {

struct UnfinishedTail {
  // The text ends in a part the end of the text cut off (or holds no document yet).
  bool found = false;
  // Where that part begins: just after the last complete document and the blanks after it; 0
  // when no document is complete. The text's size when nothing is unfinished.
  size_t begin = 0;
};

// `text` runs to its first NUL (the text contract of json_reader.h). Walks every document.
UnfinishedTail FindUnfinishedTail(const base::DocumentBuffer& text);

// Whether a writer at work on `text` has finished no document yet: exactly when
// FindUnfinishedTail finds a tail that begins at 0. Walks the first document only (or the one
// container).
bool NothingFinished(const base::DocumentBuffer& text);

}  // namespace core
