// .po reader and the UI text table on any bytes: never crashes.
#include <cstdint>
#include <string_view>

#include "app/model/po_file.h"
#include "app/model/translation_tools.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const app::POFile po(std::string_view(reinterpret_cast<const char*>(data), size));
  app::UITextTable table;
  table.Translate(po);
  return 0;
}
