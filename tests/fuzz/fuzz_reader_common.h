// Shared by the reader's fuzz targets: the input as NUL-terminated text at the very end of an
// exactly sized heap block (so AddressSanitizer sees any read past the NUL), and a hard stop that
// libFuzzer reports as a crash.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

namespace fuzz {

class Text {
 public:
  Text(const uint8_t* data, size_t size) : size_(size), bytes_(new char[size + 1]) {
    if (size) std::memcpy(bytes_.get(), data, size);
    bytes_[size] = '\0';
  }
  char* data() { return bytes_.get(); }
  size_t size() const { return size_; }
  // Length up to the first NUL, which is where every reader stops.
  size_t text_length() const { return std::strlen(bytes_.get()); }

 private:
  size_t size_;
  std::unique_ptr<char[]> bytes_;
};

inline void Check(bool ok) {
  if (!ok) std::abort();
}

// Whether `s` is well-formed UTF-8 (shortest forms, no surrogates, at most U+10FFFF).
inline bool IsValidUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    uint8_t c = static_cast<uint8_t>(s[i]);
    size_t n;
    uint32_t cp;
    if (c < 0x80) { ++i; continue; }
    if (c >= 0xC2 && c <= 0xDF) { n = 1; cp = c & 0x1F; }
    else if (c >= 0xE0 && c <= 0xEF) { n = 2; cp = c & 0x0F; }
    else if (c >= 0xF0 && c <= 0xF4) { n = 3; cp = c & 0x07; }
    else return false;
    for (size_t k = 1; k <= n; ++k) {
      if (i + k >= s.size()) return false;
      uint8_t d = static_cast<uint8_t>(s[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    if ((n == 2 && cp < 0x800) || (n == 3 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += n + 1;
  }
  return true;
}

}  // namespace fuzz
