// The update decision: what the running version should do, given the newest and the oldest
// still supported version the web service named.
#pragma once

#include <string_view>

namespace online {

enum class UpdateOutcome {
  kNoUpdate,        // the newest version is not newer than the running one (or unknown)
  kOptionalUpdate,  // a newer version exists and the running one is still supported
  kForcedUpdate,    // the running version is older than the oldest supported one
};

// By CompareVersions: no update while `latest` <= `running` (an empty `latest`, no answer yet,
// is always no update), else optional while `minimum` <= `running`, else forced.
UpdateOutcome DecideUpdate(std::string_view running, std::string_view latest,
                           std::string_view minimum);

}  // namespace online
