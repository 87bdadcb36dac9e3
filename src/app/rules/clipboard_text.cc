// Classification of clipboard texts.
#include "app/rules/clipboard_text.h"

#include "app/model/ascii_case.h"
#include "base/file_util.h"
#include "base/url.h"

namespace app {
namespace {

// True when `text` has more than `limit` lines; stops counting as soon as it knows.
bool HasMoreLinesThan(std::string_view text, size_t limit) {
  // A text starts as one line and a break adds one only when text follows it, so a trailing break
  // does not count: with limit 2, "a\nb\nc" is true and "a\nb\n" is false.
  size_t lines = 1;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      if (i + 1 < text.size() && ++lines > limit) return true;
    }
  }
  return false;
}

std::string RemoveAll(std::string_view text, std::string_view what) {
  std::string out;
  out.reserve(text.size());
  size_t pos = 0;
  while (true) {
    const size_t hit = text.find(what, pos);
    if (hit == std::string_view::npos) break;
    out.append(text.substr(pos, hit - pos));
    pos = hit + what.size();
  }
  out.append(text.substr(pos));
  return out;
}

std::vector<std::string> NonEmptyLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '\r' || text[i] == '\n') {
      if (i > start) lines.emplace_back(text.substr(start, i - start));
      // A CR directly followed by LF is one break, and empty segments are skipped, so "a\r\n\r\nb"
      // gives "a" and "b".
      if (i < text.size() && text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      start = i + 1;
    }
  }
  return lines;
}

}  // namespace

ClipboardText ClassifyClipboardText(std::string_view text, const PathExistsTest& exists) {
  ClipboardText result;
  if (text.empty()) return result;
  // The line limit is checked before anything is split or tested, so a very long text never
  // reaches the existence test.
  if ((StartsWithIgnoringAsciiCase(text, "file://") || StartsWithIgnoringAsciiCase(text, "/")) &&
      !HasMoreLinesThan(text, kMaxClipboardPathLines)) {
    std::vector<std::string> names = NonEmptyLines(RemoveAll(text, "file://"));
    bool all_exist = !names.empty();
    for (const std::string& name : names) {
      if (!exists(name)) {
        all_exist = false;
        break;
      }
    }
    if (all_exist) {
      result.Kind = ClipboardTextKind::kFileList;
      result.FileNames = std::move(names);
      return result;
    }
  } else if (IsHttpUrl(base::TrimUrl(text))) {
    result.Kind = ClipboardTextKind::kURL;
    return result;
  }
  // Reached by a path-like text whose names do not all exist, which is never tried as an address,
  // and by any other text that is not one http or https address.
  result.Kind = ClipboardTextKind::kDocument;
  return result;
}

ClipboardText ClassifyClipboardText(std::string_view text) {
  return ClassifyClipboardText(text, base::PathExists);
}

bool IsHttpUrl(std::string_view text) {
  size_t rest;
  if (StartsWithIgnoringAsciiCase(text, "http://")) {
    rest = 7;
  } else if (StartsWithIgnoringAsciiCase(text, "https://")) {
    rest = 8;
  } else {
    return false;
  }
  for (const char c : text) {
    // The cast keeps bytes of 0x80 and above allowed, while a blank, control byte or DEL anywhere,
    // the scheme included, rejects the text.
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return false;
  }
  // The authority must name a host: something before the first '/', '?' or '#', beyond any
  // "user:password@" part and any ":port".
  std::string_view authority = text.substr(rest);
  authority = authority.substr(0, authority.find_first_of("/?#"));
  const size_t at = authority.rfind('@');
  if (at != std::string_view::npos) authority.remove_prefix(at + 1);
  std::string_view host = authority;
  if (!host.empty() && host.front() == '[') {
    const size_t close = host.find(']');
    if (close == std::string_view::npos || close == 1) return false;
    return true;
  }
  host = host.substr(0, host.find(':'));
  return !host.empty();
}

}  // namespace app
