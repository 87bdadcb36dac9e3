#include "app/model/embedded_resource.h"

#include "app/model/ascii_case.h"

namespace app {

const TEmbeddedResource* FindEmbeddedResource(std::span<const TEmbeddedResource> table,
                                              std::string_view name) {
  for (const TEmbeddedResource& resource : table)
    if (EqualsIgnoringAsciiCase(resource.Name, name)) return &resource;
  return nullptr;
}

}  // namespace app
