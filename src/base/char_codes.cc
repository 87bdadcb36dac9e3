/*
 * Appends a code point's UTF-8 bytes, encoded by EncodeUtf8 into a four-byte buffer.
 */
#include "base/char_codes.h"

namespace base {

void AppendUtf8(std::string& out, uint32_t code) {
  char bytes[4];
  out.append(bytes, static_cast<size_t>(EncodeUtf8(code, bytes)));
}

}  // namespace base
