// DecodeJsonUnicode: valid UTF-8 in gives valid UTF-8 out (lone and mismatched surrogates become
// `?`), and the result never outgrows the input.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/json_reader.h"
#include "fuzz_reader_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string out = core::DecodeJsonUnicode(input);
  fuzz::Check(out.size() <= input.size());
  if (fuzz::IsValidUtf8(input)) fuzz::Check(fuzz::IsValidUtf8(out));
  fuzz::Check(core::DetectBOM(data, size) >= 0 && core::DetectBOM(data, size) <= 2);
  return 0;
}
