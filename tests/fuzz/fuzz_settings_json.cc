// Config.json reader on any bytes: never crashes, and whatever it makes of them is written as
// text that reads back well-formed and settles after one more round.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/model/settings_json.h"
#include "app/model/viewer_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  app::TVantrelViewerSettings first("/nonexistent/");
  app::ReadSettingsJson(text, first);
  const std::string written = first.ToJson();

  // Reading may still trim the recent list (a limit set before the list was read), so compare
  // the second and the third generation.
  app::TVantrelViewerSettings second("/nonexistent/");
  if (!app::ReadSettingsJson(written, second)) std::abort();
  const std::string rewritten = second.ToJson();
  app::TVantrelViewerSettings third("/nonexistent/");
  if (!app::ReadSettingsJson(rewritten, third) || third.ToJson() != rewritten) std::abort();
  return 0;
}
