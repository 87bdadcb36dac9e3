// The in-app message reader on any bytes: never crashes, and every item it keeps has the parts
// the dialog relies on.
#include <cstdint>
#include <string_view>

#include "online/msg_items.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const online::TMSGItems items =
      online::JsonToMSGItems(std::string_view(reinterpret_cast<const char*>(data), size));
  for (const online::TMSGItem& item : items) {
    if (item.Icon.empty() || item.Icon.size() > 2) __builtin_trap();
    if (item.HasImage != !item.Image.empty()) __builtin_trap();
  }
  return 0;
}
