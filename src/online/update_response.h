// The answer of the web service to "update": a JSON object with the text members min_version,
// version, message, url and device.
//
// The answer comes from the network: it is read strictly (one JSON value, valid UTF-8, nothing
// after it) without building a tree, so any size or nesting up to the client's response cap is
// read in constant stack.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace online {

struct TVantrelUpdateResponse {
  std::string min_version;
  std::string version;
  std::string message;
  std::string url;
  std::string device;  // read, not used
};

// The five members of the answer; absent members stay empty, other members are skipped.
// nullopt when the text is not a single JSON object or one of the five members is not a string
// (the answer is then unusable as a whole).
std::optional<TVantrelUpdateResponse> ReadUpdateResponse(std::string_view text);

}  // namespace online
