/*
 * Implements the out-of-line half of TTextWriter: the escape tables, the byte sink and the
 * end-of-output steps. Inline Add calls fill the buffer at pos_; when a piece does not fit, Spill
 * or AddLong hand bytes to Emit, which appends them to memory_ or writes them to fd_. Emit records
 * the first error, and every later Emit drops its bytes. Close either commits the ReplacementFile
 * or discards it, then marks the writer closed.
 */
#include "core/text_writer.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "core/block_scan.h"

namespace core {

namespace {

// What a byte becomes inside a JSON string: 0 = itself, `u` = \u00XX, any other code = backslash
// followed by that code.
constexpr std::array<char, 256> MakeJsonEscapes() {
  std::array<char, 256> t{};
  for (int c = 0; c < 0x20; ++c) t[c] = 'u';
  t[0x08] = 'b';
  t[0x09] = 't';
  t[0x0A] = 'n';
  t[0x0C] = 'f';
  t[0x0D] = 'r';
  t['"'] = '"';
  t['\\'] = '\\';
  return t;
}
constexpr std::array<char, 256> kJsonEscapes = MakeJsonEscapes();

// What a byte becomes in XML text: 0 = itself, 1 = nothing, else an index into kXmlEntities.
constexpr std::string_view kXmlEntities[] = {"", "", "&#x09;", "&#x0a;", "&#x0d;", "&quot;",
                                             "&amp;", "&apos;", "&lt;", "&gt;"};
constexpr std::array<uint8_t, 256> MakeXmlEscapes() {
  std::array<uint8_t, 256> t{};
  // Code 1 maps to the empty entity, so control bytes other than TAB, LF and CR are dropped.
  for (int c = 0; c < 0x20; ++c) t[c] = 1;
  t['\t'] = 2;
  t['\n'] = 3;
  t['\r'] = 4;
  t['"'] = 5;
  t['&'] = 6;
  t['\''] = 7;
  t['<'] = 8;
  t['>'] = 9;
  return t;
}
constexpr std::array<uint8_t, 256> kXmlEscapes = MakeXmlEscapes();

inline uint8_t Byte(char c) { return static_cast<uint8_t>(c); }

size_t ClampedLevel(int32_t level) {
  // Examples: -1 gives 0, 20000 gives 0, 5 gives 5 TABs.
  return level < 0 || static_cast<size_t>(level) >= TTextWriter::kBufferSize
             ? 0
             : static_cast<size_t>(level);
}

// The first byte in [p, end) that needs escaping in JSON (a control byte, `"` or `\`) or in XML
// (a control byte, " & ' < >), or `end`.
const char* FindJsonEscapeByte(const char* p, const char* end) {
  return block_scan::FindMarked<block_scan::ControlOrMask<'"', '\\'>>(p, end);
}
const char* FindXmlEscapeByte(const char* p, const char* end) {
  return block_scan::FindMarked<block_scan::ControlOrMask<'"', '&', '\'', '<', '>'>>(p, end);
}

}  // namespace


TTextWriter::TTextWriter()
    : buffer_(new char[kBufferSize]), pos_(buffer_.get()), end_(buffer_.get() + kBufferSize) {}

TTextWriter::TTextWriter(std::unique_ptr<base::ReplacementFile> file) : TTextWriter() {
  file_ = std::move(file);
  // fd_ is cached here, and Close sets it to -1 so the file is committed or discarded only once.
  fd_ = file_->fd();
  is_file_ = true;
}

std::unique_ptr<TTextWriter> TTextWriter::CreateFile(const std::string& path,
                                                     base::FileStatus* status) {
  auto file = std::make_unique<base::ReplacementFile>();
  base::FileStatus opened = file->Open(path, base::LinkPolicy::kWriteThrough);
  const bool ok = opened.ok();
  // *status receives the outcome on success as well as on failure.
  if (status) *status = std::move(opened);
  if (!ok) return nullptr;
  return std::unique_ptr<TTextWriter>(new TTextWriter(std::move(file)));
}

TTextWriter::~TTextWriter() = default;

std::string TTextWriter::ErrorText() const {
  if (!error_) return {};
  if (!close_error_.empty()) return close_error_;
  std::string text = "cannot write";
  if (file_) text += " " + file_->target();
  return text + ": " + std::strerror(error_);
}

void TTextWriter::Emit(const char* bytes, size_t length) {
  if (length == 0) return;
  // The byte count and last byte are updated before the error check, so Size() and LastByte()
  // still advance while output is being dropped.
  flushed_ += length;
  last_flushed_ = Byte(bytes[length - 1]);
  if (error_) return;
  if (closed_) {
    error_ = EBADF;
    return;
  }
  if (!is_file_) {
    memory_.append(bytes, length);
    return;
  }
  // write may accept only part of the bytes, so the loop continues from where it stopped. EINTR is
  // retried, and a zero-byte write counts as EIO so the loop cannot spin.
  while (length > 0) {
    ssize_t written = ::write(fd_, bytes, length);
    if (written < 0) {
      if (errno == EINTR) continue;
      error_ = errno;
      return;
    }
    if (written == 0) {
      error_ = EIO;
      return;
    }
    bytes += written;
    length -= static_cast<size_t>(written);
  }
}

void TTextWriter::Spill() {
  char* start = buffer_.get();
  size_t length = static_cast<size_t>(pos_ - start);
  if (length == 0) return;
  // Only the last byte is held back. It moves to the front of the buffer so CancelLastComma can
  // still remove it.
  Emit(start, length - 1);
  start[0] = pos_[-1];
  pos_ = start + 1;
}

void TTextWriter::AddLong(const char* bytes, size_t length) {
  char* start = buffer_.get();
  // The whole buffer goes out here. If the new bytes are 16000 and fit, they are copied into the
  // empty buffer; otherwise all but their final byte are written directly. Either way the buffer
  // ends with the newest byte.
  Emit(start, static_cast<size_t>(pos_ - start));
  pos_ = start;
  if (length <= kBufferSize) {
    std::memcpy(start, bytes, length);
    pos_ = start + length;
  } else {
    // Straight to the target, all but the last byte, which the buffer keeps.
    Emit(bytes, length - 1);
    start[0] = bytes[length - 1];
    pos_ = start + 1;
  }
}

void TTextWriter::AddRepeated(char c, size_t count) {
  while (count > 0) {
    if (pos_ == end_) Spill();
    // Filling can never spill the last byte, because Spill keeps one byte and so leaves room for
    // at least one more.
    size_t n = std::min(count, static_cast<size_t>(end_ - pos_));
    std::memset(pos_, c, n);
    pos_ += n;
    count -= n;
  }
}

bool TTextWriter::CancelLastComma() {
  // Only the buffer is checked, so after Flush, which leaves pos_ at the start, this returns
  // false.
  if (pos_ > buffer_.get() && pos_[-1] == ',') {
    --pos_;
    return true;
  }
  return false;
}

void TTextWriter::AddJsonEscaped(const char* text, size_t length) {
  const char* end = text + length;
  while (text < end) {
    const char* run = text;
    text = FindJsonEscapeByte(text, end);
    Add(run, static_cast<size_t>(text - run));
    if (text == end) break;
    char code = kJsonEscapes[Byte(*text)];
    if (code == 'u') {
      static constexpr char kHex[] = "0123456789ABCDEF";
      char escape[6] = {'\\', 'u', '0', '0', kHex[Byte(*text) >> 4], kHex[Byte(*text) & 15]};
      Add(escape, sizeof escape);
    } else {
      char escape[2] = {'\\', code};
      Add(escape, sizeof escape);
    }
    ++text;
  }
}

void TTextWriter::AddJsonEscaped(const char* text) {
  if (text) AddJsonEscaped(text, std::strlen(text));
}

void TTextWriter::AddJsonQuoted(const char* text) {
  Add('"');
  AddJsonEscaped(text);
  Add('"');
}

void TTextWriter::AddJsonQuoted(std::string_view text) {
  Add('"');
  AddJsonEscaped(text.data(), text.size());
  Add('"');
}

void TTextWriter::AddXmlEscaped(const char* text, size_t length) {
  const char* end = text + length;
  while (text < end) {
    const char* run = text;
    text = FindXmlEscapeByte(text, end);
    Add(run, static_cast<size_t>(text - run));
    if (text == end) break;
    // FindXmlEscapeByte stops only at bytes whose table entry is 1 to 9, so index 0 is never
    // looked up here.
    Add(kXmlEntities[kXmlEscapes[Byte(*text)]]);
    ++text;
  }
}

void TTextWriter::AddXmlEscaped(const char* text) {
  if (text) AddXmlEscaped(text, std::strlen(text));
}

void TTextWriter::AddLineBreakAndIndentSlow() {
  Add("\r\n", 2);
  AddRepeated('\t', ClampedLevel(IndentLevel));
}

void TTextWriter::AddXmlIndentSlow() { AddRepeated('\t', ClampedLevel(XmlLevel)); }

bool TTextWriter::Flush() {
  char* start = buffer_.get();
  Emit(start, static_cast<size_t>(pos_ - start));
  pos_ = start;
  return !Failed();
}

bool TTextWriter::Close() {
  Flush();
  if (file_ && fd_ >= 0) {
    fd_ = -1;
    // If a write has already failed, the temporary file is discarded, so the chosen file keeps its
    // old bytes.
    if (!error_) {
      base::FileStatus status = file_->Commit();
      if (!status.ok()) {
        error_ = status.error;
        close_error_ = std::move(status.message);
      }
    } else {
      file_->Discard();
    }
  }
  closed_ = true;
  return !Failed();
}

std::string TTextWriter::TakeText() {
  Flush();
  std::string text;
  text.swap(memory_);
  // The counters are reset along with the text, so Size() and LastByte() start over as if nothing
  // had been written.
  flushed_ = 0;
  last_flushed_ = -1;
  return text;
}

}  // namespace core
