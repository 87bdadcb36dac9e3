// ScanJsonMemberName: writes nothing, and a name it finds lies inside the text and ends at a
// colon (or `=` after a bare name) that lies inside the text too.
#include <cstdint>
#include <string>

#include "core/json_reader.h"
#include "fuzz_reader_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Text text(data, size);
  const char* begin = text.data();
  const char* end = begin + text.text_length();
  std::string before(begin, size);
  for (size_t start : {size_t{0}, size_t{1}}) {
    if (begin + start > end) continue;  // past the NUL there is no text to read
    core::JsonMemberName name = core::ScanJsonMemberName(begin + start);
    if (!name) continue;
    fuzz::Check(name.NameStart >= begin + start && name.NameLength >= 0);
    fuzz::Check(name.NameStart + name.NameLength <= end);
    fuzz::Check(name.ValuePosition > name.NameStart + name.NameLength && name.ValuePosition <= end);
    fuzz::Check(name.ValuePosition[-1] == ':' || name.ValuePosition[-1] == '=');
  }
  fuzz::Check(before == std::string(begin, size));
  return 0;
}
