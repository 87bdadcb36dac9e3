#include "service/service_data.h"

#include <nlohmann/json.hpp>

#include "base/file_util.h"
#include "service/json_nesting.h"

namespace service {

std::optional<ServiceData> LoadServiceData(const std::string& path, std::string* error) {
  std::string text;
  if (!base::ReadFileToString(path, &text).ok()) {
    *error = "cannot read the data file " + path;
    return std::nullopt;
  }
  // Checked before parsing: copying the members out and writing them back recurse per level.
  if (JsonNestingDepth(text) > kMaxJsonDepth) {
    *error = "the data file " + path + " nests deeper than " + std::to_string(kMaxJsonDepth) +
             " levels, the most the service takes";
    return std::nullopt;
  }
  const nlohmann::ordered_json data = nlohmann::ordered_json::parse(text, nullptr, false);
  if (data.is_discarded() || !data.is_object()) {
    *error = "the data file " + path + " is not a JSON object";
    return std::nullopt;
  }
  const nlohmann::ordered_json update = data.value("update", nlohmann::ordered_json::object());
  const nlohmann::ordered_json messages = data.value("messages", nlohmann::ordered_json::array());
  if (!update.is_object() || !messages.is_array()) {
    *error = "in " + path + ", \"update\" must be an object and \"messages\" an array";
    return std::nullopt;
  }
  // The parser accepted the file, so its strings are valid UTF-8 and dump cannot throw.
  return ServiceData{std::make_shared<const std::string>(update.dump()),
                     std::make_shared<const std::string>(messages.dump())};
}

}  // namespace service
