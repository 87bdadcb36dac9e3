/*
 * Turns an export writer's ExportResult into one line for the user or a log, worded by error kind,
 * with the offset, key path or errno text that kind carries.
 */
#include "core/export_result.h"

#include <cstring>

namespace core {

std::string ExportResult::Message() const {
  switch (error) {
    case ExportError::kNone:
      return {};
    case ExportError::kMalformed:
      return "Malformed JSON at byte " + std::to_string(offset);
    case ExportError::kTooDeep:
      return "JSON nested more than 501 levels deep at byte " + std::to_string(offset);
    case ExportError::kMissingKeyPath:
      return "Problem in CSV export: " + key;
    case ExportError::kTooLarge:
      return "The text at byte " + std::to_string(offset) +
             " is too large to convert: strings and names with escapes are limited to 2 GiB";
    case ExportError::kWriteFailed:
      return std::string("Cannot write the output: ") + std::strerror(write_error);
  }
  // Reached only for a value outside the listed enumerators; it then answers empty, as kNone does.
  return {};
}

}  // namespace core
