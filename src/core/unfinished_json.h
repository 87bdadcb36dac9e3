// Whether a text read from a file that may still be being written is unfinished: a log whose
// writer has written part of its last line, or a document rewritten in place that is not all
// there yet. Loading such a text fails, so a reload that follows changes on disk looks first and
// waits for the writer instead.
//
// Every top-level container, from the first '[' or '{' on, is skipped as the reader skips it
// (SkipJsonValue), and the bytes between containers are passed over, as the listing of a
// document's top level and the statistics walk pass them. The text is unfinished when a
// container does not close before the end; one that the reader cannot read counts the same, as
// the writer may still be at work on it. Pure; any thread.
#pragma once

namespace core {

// `text` runs to its first NUL (the text contract of json_reader.h).
bool IsUnfinishedJson(const char* text);

}  // namespace core
