// Path queries on arbitrary paths and documents: the input is a path, a line feed, then the
// document. Compiling never crashes; a run reports offsets inside the document, ascending and each
// once, each at the first byte of a value.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base/document_buffer.h"
#include "core/json_path.h"
#include "core/json_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  size_t split = input.find('\n');
  if (split == std::string_view::npos) return 0;
  core::TVJSONPath path;
  if (path.Compile(input.substr(0, split))) return 0;
  auto document = base::DocumentBuffer::FromString(input.substr(split + 1));
  bool any = false;
  uint64_t previous = 0;
  size_t reported = 0;
  path.OnMatch = [&](uint64_t offset) {
    if (offset >= document->size() || (any && offset <= previous) ||
        core::IsJsonBlank(document->data()[offset])) {
      std::abort();
    }
    any = true;
    previous = offset;
    return ++reported < 100000;
  };
  path.Run(document->data());
  return 0;
}
