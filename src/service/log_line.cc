/*
 * Provides two escapers for client text. EscapeForLog works byte by byte and keeps only printable
 * ASCII. AppendLogJsonString decodes UTF-8 with base::Utf8SequenceLength, asks GLib for each
 * character's Unicode category and escapes only the categories that act on the display.
 * PrintLogLine builds the whole line before a single fwrite.
 */
#include "service/log_line.h"

#include <glib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "base/json_text.h"

namespace service {
namespace {

constexpr char kHex[] = "0123456789abcdef";

// The code point of the valid UTF-8 sequence of `length` bytes at text[i].
uint32_t CodePointAt(std::string_view text, size_t i, size_t length) {
  // kLeadBits keeps the payload bits of the lead byte by sequence length. For bytes C3 A9 (length
  // 2): (C3 & 1F) << 6 | (A9 & 3F) = 3 << 6 | 0x29 = 0xE9.
  static constexpr unsigned char kLeadBits[] = {0, 0x7f, 0x1f, 0x0f, 0x07};
  uint32_t code = static_cast<unsigned char>(text[i]) & kLeadBits[length];
  for (size_t k = 1; k < length; ++k)
    code = code << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3f);
  return code;
}

bool ActsOnTheText(uint32_t code) {
  switch (g_unichar_type(code)) {
    case G_UNICODE_CONTROL:
    case G_UNICODE_FORMAT:
    case G_UNICODE_LINE_SEPARATOR:
    case G_UNICODE_PARAGRAPH_SEPARATOR: return true;
    default: return false;
  }
}

void AppendUnicodeEscape(std::string& out, uint32_t unit) {
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(unit >> shift) & 0xf];
}

}  // namespace

std::string EscapeForLog(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == '\\') {
      out += "\\\\";
    } else if (byte >= 0x20 && byte < 0x7f) {
      out += c;
    } else {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xf];
    }
  }
  return out;
}

void PrintLogLine(std::string_view text) {
  const std::string line = "vantrel-service: " + EscapeForLog(text) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

void AppendLogJsonString(std::string& out, std::string_view text) {
  // Runs of plain ASCII are copied whole: a report's body is megabytes of them.
  const auto plain = [](char c) { return c >= 0x20 && c < 0x7f && c != '"' && c != '\\'; };
  out += '"';
  for (size_t i = 0; i < text.size();) {
    // find_if_not finds the first byte needing attention, and the run before it is appended in one
    // call.
    const size_t run_end = std::find_if_not(text.begin() + i, text.end(), plain) - text.begin();
    out.append(text, i, run_end - i);
    i = run_end;
    if (i == text.size()) break;
    if (text[i] == '"' || text[i] == '\\') {
      out += '\\';
      out += text[i++];
      continue;
    }
    const size_t length = base::Utf8SequenceLength(text, i);
    // A byte that starts no valid sequence is replaced and skipped alone, so the scan picks up
    // again at the next byte.
    if (length == 0) {
      out += "\\ufffd";
      ++i;
      continue;
    }
    const uint32_t code = CodePointAt(text, i, length);
    if (!ActsOnTheText(code)) {
      out.append(text, i, length);
    } else if (code < 0x10000) {
      AppendUnicodeEscape(out, code);
    } else {  // a surrogate pair, as JSON writes characters beyond the first plane
      // For U+E0001, code - 0x10000 = 0xD0001. The high unit is 0xD800 + 0x340 = 0xDB40, and the
      // low unit is 0xDC00 + 0x001 = 0xDC01.
      AppendUnicodeEscape(out, 0xd800 + ((code - 0x10000) >> 10));
      AppendUnicodeEscape(out, 0xdc00 + ((code - 0x10000) & 0x3ff));
    }
    i += length;
  }
  out += '"';
}

}  // namespace service
