/*
 * Fills and clears the vfJSON registry entry; registering sets only the provider factory and the
 * finder, leaving the tree control entry untouched.
 */
#include "core/json_format.h"

#include "core/format_registry.h"
#include "core/json_finder.h"
#include "core/json_provider.h"

namespace core {

void RegisterJsonFormat() {
  FormatClasses& entry = FormatClassRegistry::Entry(TVFormat::vfJSON);
  entry.Provider = [] { return std::make_unique<TVJSONProvider>(); };
  entry.Finder = &TVJSONFinder::Create;
}

void UnregisterJsonFormat() { FormatClassRegistry::Clear(TVFormat::vfJSON); }

}  // namespace core
