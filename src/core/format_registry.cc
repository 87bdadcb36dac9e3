/*
 * Holds one static table of format classes, indexed by the TVFormat value.
 */
#include "core/format_registry.h"

#include <array>

namespace core {

FormatClasses& FormatClassRegistry::Entry(TVFormat format) {
  static std::array<FormatClasses, 5> entries;
  return entries[static_cast<size_t>(format)];
}

}  // namespace core
