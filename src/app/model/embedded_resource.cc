/*
 * Looks up a compiled-in resource by name, scanning the given table in order.
 */
#include "app/model/embedded_resource.h"

#include "app/model/ascii_case.h"

namespace app {

const EmbeddedResource* FindEmbeddedResource(std::span<const EmbeddedResource> table,
                                             std::string_view name) {
  // With duplicate names, the earliest entry wins.
  for (const EmbeddedResource& resource : table)
    if (EqualsIgnoringAsciiCase(resource.Name, name)) return &resource;
  return nullptr;
}

}  // namespace app
