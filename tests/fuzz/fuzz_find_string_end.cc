// FindJsonStringEnd on the input after an opening quote: every kernel agrees with the reference,
// and the result is a quote, the NUL, or a backslash right before the NUL.
#include <cstdint>
#include <string>

#include "core/json_reader.h"
#include "core/json_reader_kernels.h"
#include "core/json_reader_reference.h"
#include "fuzz_reader_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string quoted = "\"" + std::string(reinterpret_cast<const char*>(data), size);
  fuzz::Text text(reinterpret_cast<const uint8_t*>(quoted.data()), quoted.size());
  const char* begin = text.data();
  const char* want = reference::FindJsonStringEnd(begin);
  fuzz::Check(core::FindJsonStringEnd(begin) == want);
  fuzz::Check(core::json_kernels::Sse2Kernel().find_string_end(begin) == want);
  for (const auto* kernel : {core::json_kernels::Avx2Kernel(), core::json_kernels::Avx512Kernel()})
    if (kernel) fuzz::Check(kernel->find_string_end(begin) == want);
  fuzz::Check(*want == '"' || *want == '\0' || (*want == '\\' && want[1] == '\0'));
  return 0;
}
