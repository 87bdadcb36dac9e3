// The buffered text writer that every copy and export writes through, with the escaping rules of
// JSON strings and XML text and the line layout of formatted JSON.
//
// A writer has one target, chosen at creation: a growing string in memory (copies to the
// clipboard) or a file (exports). A file target writes a temporary file beside the chosen one and
// only Close() puts it in place (base::ReplacementFile), so an export that fails or is abandoned
// leaves an existing file with its old bytes. Bytes collect in a 16 KiB buffer
// that goes to the target whenever an addition does not fit; a run longer than the buffer goes to
// the target directly. The buffer always keeps the last byte written, even when it spills, so
// CancelLastComma works after any amount of output (up to an explicit Flush).
//
// Failure: a write to the file that fails (disk full, I/O error, a broken pipe) makes the writer
// failed for good: later output is dropped, Failed() turns true and ErrorNumber() keeps the errno
// of the first failure. Nothing here throws except std::bad_alloc from the memory target. An
// export is only complete when Close() returns true: errors that first show when the last buffer
// goes out, or when the file is closed, are reported there.
//
// Threads: a writer belongs to the one copy or export that created it; no locking.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "base/file_util.h"
#include "base/replacement_file.h"

namespace core {

class TTextWriter {
 public:
  static constexpr size_t kBufferSize = 16384;

  // A writer over memory; TakeText() hands the text over at the end.
  TTextWriter();
  // A writer over the file `path`, which it replaces at Close() (a symbolic link is written
  // through; a new file gets mode 0666 less the umask, a replaced one keeps its mode). A path that
  // exists but is not a regular file is refused. Returns nullptr and sets *status when the
  // temporary file cannot be created.
  static std::unique_ptr<TTextWriter> CreateFile(const std::string& path, base::FileStatus* status);

  // A file target not closed successfully is discarded: the chosen file keeps its old bytes.
  ~TTextWriter();
  // Owns a file descriptor and the pending bytes of one output.
  TTextWriter(const TTextWriter&) = delete;
  TTextWriter& operator=(const TTextWriter&) = delete;

  // ---- plain output
  void Add(char c) {
    if (pos_ == end_) Spill();
    *pos_++ = c;
  }
  void Add(const char* bytes, size_t length) {
    if (length <= static_cast<size_t>(end_ - pos_)) {
      CopySmall(pos_, bytes, length);
      pos_ += length;
    } else {
      AddLong(bytes, length);
    }
  }
  void Add(std::string_view text) { Add(text.data(), text.size()); }
  // `before`, then `length` bytes, then `after` (a tag around a name), in one step when they fit.
  void AddAround(std::string_view before, const char* bytes, size_t length,
                 std::string_view after) {
    if (before.size() + length + after.size() <= static_cast<size_t>(end_ - pos_)) {
      CopySmall(pos_, before.data(), before.size());
      pos_ += before.size();
      CopySmall(pos_, bytes, length);
      pos_ += length;
      CopySmall(pos_, after.data(), after.size());
      pos_ += after.size();
      return;
    }
    Add(before);
    Add(bytes, length);
    Add(after);
  }
  // `count` copies of `c`.
  void AddRepeated(char c, size_t count);

  // The last byte written (0..255), or -1 when nothing was written yet.
  int LastByte() const {
    return pos_ > buffer_.get() ? static_cast<uint8_t>(pos_[-1]) : last_flushed_;
  }
  // Takes back the last byte written when it is a comma and it was not flushed explicitly since.
  // Returns whether a comma was removed.
  bool CancelLastComma();

  // ---- escaping
  // Writes exactly `length` bytes of `text` through the JSON string escape table: `"` and `\`
  // get a backslash, BS TAB LF FF CR become \b \t \n \f \r, the other bytes below 0x20 (NUL
  // included) become \u00XX with upper-case digits, everything else (`/`, 0x7F and 0x80-0xFF
  // included) is copied. A length of 0 writes nothing.
  void AddJsonEscaped(const char* text, size_t length);
  // The same for a C string: stops at its NUL; a nullptr writes nothing.
  void AddJsonEscaped(const char* text);
  // A double quote, the escaped C string, a double quote.
  void AddJsonQuoted(const char* text);
  // A double quote, exactly the bytes of `text` escaped, a double quote.
  void AddJsonQuoted(std::string_view text);
  // Writes exactly `length` bytes through the XML text escape table: TAB LF CR become &#x09;
  // &#x0a; &#x0d;, the other bytes below 0x20 (NUL included) are dropped, " & ' < > become
  // &quot; &amp; &apos; &lt; &gt;, everything else is copied. A length of 0 writes nothing.
  void AddXmlEscaped(const char* text, size_t length);
  // The same for a C string: stops at its NUL; a nullptr writes nothing.
  void AddXmlEscaped(const char* text);

  // ---- line layout
  // The line break of formatted JSON: nothing when the last byte written is a TAB (the line is
  // already broken and indented), else CR LF and IndentLevel TABs (an IndentLevel below 0 or not
  // below kBufferSize counts as 0).
  void AddLineBreakAndIndent() {
    if (LastByte() == '\t') return;
    // The usual case in two fixed stores of TABs; bytes past the new end are free buffer space.
    const uint32_t level = static_cast<uint32_t>(IndentLevel);
    if (level <= 30 && end_ - pos_ >= 32) {
      StoreTabs(pos_);
      pos_[0] = '\r';
      pos_[1] = '\n';
      pos_ += level + 2;
      return;
    }
    AddLineBreakAndIndentSlow();
  }
  // XmlLevel TABs (none when XmlLevel is below 0 or not below kBufferSize).
  void AddXmlIndent() {
    const uint32_t level = static_cast<uint32_t>(XmlLevel);
    if (level <= 32 && end_ - pos_ >= 32) {
      StoreTabs(pos_);
      pos_ += level;
      return;
    }
    AddXmlIndentSlow();
  }

  // Indentation depth of formatted JSON, kept by the JSON reformatter.
  int32_t IndentLevel = 0;
  // Formatted XML: TABs before an element, and values entered since the document began.
  int32_t XmlLevel = 0;
  int32_t XmlValueCount = 0;

  // ---- end of output
  // Sends every pending byte to the target. Returns !Failed(). A comma flushed this way can no
  // longer be taken back.
  bool Flush();
  // File target: flushes, then flushes the file to disk and puts it in place of the chosen file;
  // returns true only when every byte reached the file and it replaced the chosen one (a failure
  // leaves the chosen file as it was). Memory target: the same as Flush(). Output after Close()
  // fails the writer with EBADF.
  bool Close();
  // Memory target: flushes and returns the whole text, leaving the writer empty. A file target
  // returns an empty string.
  std::string TakeText();
  // Memory target: makes room for `bytes` of text up front, so a copy whose size is known does
  // not double its string while it grows. Ignored by a file target.
  void Reserve(size_t bytes) {
    if (!is_file_) memory_.reserve(bytes);
  }

  bool Failed() const { return error_ != 0; }
  // errno of the first failed write or close; 0 while all is well.
  int ErrorNumber() const { return error_; }
  // The first failure as the system tells it, e.g. "cannot write /a/b.csv: No space left on
  // device"; empty while all is well.
  std::string ErrorText() const;
  // Bytes handed to the writer so far (after take-backs).
  uint64_t Size() const { return flushed_ + static_cast<uint64_t>(pos_ - buffer_.get()); }

 private:
  explicit TTextWriter(std::unique_ptr<base::ReplacementFile> file);

  // Most additions are a few bytes: fixed-size moves that overlap beat a call to memcpy, and
  // never touch a byte outside either range.
  static void CopySmall(char* to, const char* from, size_t length) {
    if (length >= 8) {
      if (length > 16) {
        if (length > 32) {
          std::memcpy(to, from, length);
          return;
        }
        char head[16], tail[16];
        std::memcpy(head, from, 16);
        std::memcpy(tail, from + length - 16, 16);
        std::memcpy(to, head, 16);
        std::memcpy(to + length - 16, tail, 16);
        return;
      }
      uint64_t head, tail;
      std::memcpy(&head, from, 8);
      std::memcpy(&tail, from + length - 8, 8);
      std::memcpy(to, &head, 8);
      std::memcpy(to + length - 8, &tail, 8);
    } else if (length >= 4) {
      uint32_t head, tail;
      std::memcpy(&head, from, 4);
      std::memcpy(&tail, from + length - 4, 4);
      std::memcpy(to, &head, 4);
      std::memcpy(to + length - 4, &tail, 4);
    } else if (length > 0) {
      to[0] = from[0];
      to[length / 2] = from[length / 2];
      to[length - 1] = from[length - 1];
    }
  }

  // The buffer is full: sends all of it but the last byte, which stays for CancelLastComma.
  void Spill();
  void AddLong(const char* bytes, size_t length);
  void AddLineBreakAndIndentSlow();
  void AddXmlIndentSlow();
  // 32 TABs at `to`.
  static void StoreTabs(char* to) {
    static constexpr char kTabs[32] = {'\t', '\t', '\t', '\t', '\t', '\t', '\t', '\t',
                                       '\t', '\t', '\t', '\t', '\t', '\t', '\t', '\t',
                                       '\t', '\t', '\t', '\t', '\t', '\t', '\t', '\t',
                                       '\t', '\t', '\t', '\t', '\t', '\t', '\t', '\t'};
    std::memcpy(to, kTabs, 32);
  }
  // Hands bytes to the target; records the first error.
  void Emit(const char* bytes, size_t length);

  std::unique_ptr<char[]> buffer_;
  char* pos_;
  char* end_;
  std::unique_ptr<base::ReplacementFile> file_;  // file target until Close()
  int fd_ = -1;          // -1: memory target (or a closed file)
  bool is_file_ = false;
  std::string close_error_;  // what the replacement of the chosen file said, when it failed
  bool closed_ = false;
  int error_ = 0;
  uint64_t flushed_ = 0;      // bytes handed to the target
  int last_flushed_ = -1;     // last byte handed to the target
  std::string memory_;        // memory target's text
};

}  // namespace core
