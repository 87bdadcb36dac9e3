/*
 * Picks the update outcome from two version comparisons: first with the newest version, then with
 * the minimum.
 */
#include "online/update_decision.h"

#include "online/version_compare.h"

namespace online {

UpdateOutcome DecideUpdate(std::string_view running, std::string_view latest,
                           std::string_view minimum) {
  if (CompareVersions(latest, running) <= 0) return UpdateOutcome::kNoUpdate;
  // Reached only when latest is newer; a minimum equal to running still counts as supported.
  if (CompareVersions(minimum, running) <= 0) return UpdateOutcome::kOptionalUpdate;
  return UpdateOutcome::kForcedUpdate;
}

}  // namespace online
