// The reader a listing reads children with: the entries of one container, or the top-level
// values of a text of several documents, one at a time, each recorded by where its name and value
// lie. It never decodes or copies. Also where a text's top level begins, which decides what the
// root shows.
//
// Threads: a reader is a value that one thread steps at a time; readers of the same text may run
// on any number of threads at once.
#pragma once

#include <cstdint>

namespace core {

// One child entry as a listing reads it.
struct ListingEntry {
  uint64_t name_pos;
  int32_t name_len;
  bool has_name;
  bool has_children;
  uint64_t value_pos;
  int64_t value_len;
  uint64_t end_pos;  // just after the entry and the blanks after it
};

// Reads the entries of one container, or in documents mode the top-level values, one at a time.
// Given a limit, a step counts only when everything it looked at lies before the limit; otherwise
// it is undone and answers kWait, so that a listing can follow a text still being read and give
// the entries the whole text gives. The bytes at the limit must be zero (a NUL with padding).
class EntryReader {
 public:
  enum class Step {
    kEntry,          // one more entry
    kEnd,            // the closing bracket, or the end of the text in documents mode
    kEndAfterComma,  // the closing bracket after a trailing comma
    kFail,           // an entry that cannot be read, or no container at all
    kWait,           // only with a limit: the step needs bytes from the limit on
  };

  explicit EntryReader(const char* start = nullptr) : start_(start) {}

  // Finds where the top level at or after `from` begins (TopLevelStart); kEntry when found. A
  // text that begins with a scalar is read as documents whatever `sequence` says. `around`
  // containers enclose what is listed: 0 for the root, the depth of an expanded node's value.
  Step Begin(const char* from, bool sequence, const char* limit, int around = 0);

  Step Next(ListingEntry* e, const char* limit);

  // After kEnd: just after the container, or the end of the text in documents mode.
  const char* EndOfListing() const { return mode_ == Mode::kDocuments ? p_ : p_ + 1; }
  // The container's opening bracket, or in documents mode the first document.
  const char* First() const { return first_; }
  // The containers open around each entry's value.
  int OpenContainers() const { return open_; }
  // Where the next step starts reading.
  const char* Position() const { return p_; }

  // The same listing with its next step read from `at`.
  EntryReader At(const char* at) const {
    EntryReader reader = *this;
    reader.p_ = at;
    return reader;
  }
  bool ListsItems() const { return mode_ == Mode::kItems; }

 private:
  enum class Mode { kDocuments, kItems, kMembers };

  Step Read(const char** at, ListingEntry* e) const;
  // The value at `p`, and the position after it and its blanks. A value the listing's skip
  // rejects leaves its position in `e` and a value_len of -1. That skip counts depth from the
  // top of the document and holds objects to members, so every value listed is one the
  // statistics and the export writers read, and its own listing never stops short.
  Step ReadValue(const char** at, const char* value, ListingEntry* e) const;

  const char* start_;
  const char* first_ = nullptr;
  const char* p_ = nullptr;
  int open_ = 0;
  Mode mode_ = Mode::kItems;
  char closing_ = ']';
};

// The first '[' or '{' at or after `p`; nullptr when a NUL comes first or `p` is nullptr.
const char* NextContainerStart(const char* p);
// Where the top level of a text begins: at its first value (after blanks and comments) when that
// is a JSON scalar (a string, a number, true, false or null), and then the text is read as a
// sequence of documents (*documents is set); otherwise at the first '[' or '{' at or after
// `text`, whatever stands before it. nullptr when neither.
const char* TopLevelStart(const char* text, bool* documents);

}  // namespace core
