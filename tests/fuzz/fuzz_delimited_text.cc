// The hand-over's comma-delimited text, as a running instance reads it from any local sender:
// splitting never crashes, and whatever list comes out is written and read back unchanged.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "base/delimited_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::string> items =
      base::SplitDelimited(std::string_view(reinterpret_cast<const char*>(data), size));
  if (base::SplitDelimited(base::JoinDelimited(items)) != items) std::abort();
  return 0;
}
