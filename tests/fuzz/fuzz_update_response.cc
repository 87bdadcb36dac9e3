// The update answer reader on any bytes: never crashes, and agrees with a full JSON parse on
// which answers are usable and what they hold.
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string_view>

#include "online/update_response.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto answer = online::ReadUpdateResponse(text);

  const nlohmann::json reference = nlohmann::json::parse(text, nullptr, false);
  bool usable = !reference.is_discarded() && reference.is_object();
  for (const char* name : {"min_version", "version", "message", "url", "device"})
    if (usable && reference.contains(name) && !reference[name].is_string()) usable = false;
  if (answer.has_value() != usable) std::abort();
  if (!usable) return 0;
  const auto member = [&](const char* name) {
    return reference.contains(name) ? reference[name].get<std::string>() : std::string();
  };
  if (answer->min_version != member("min_version") || answer->version != member("version") ||
      answer->message != member("message") || answer->url != member("url") ||
      answer->device != member("device"))
    std::abort();
  return 0;
}
