// Files compiled into the program (see cmake/embed_resources.cmake): the .po texts and other
// raw-data resources, found by name so that nothing is looked up on disk at run time.
// Immutable static data; any thread.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace app {

struct EmbeddedResource {
  std::string_view Name;      // the source file's base name
  const unsigned char* Data;  // followed by one zero byte that Size does not count
  std::size_t Size;

  std::string_view Text() const { return {reinterpret_cast<const char*>(Data), Size}; }
};

// The entry of `table` whose name equals `name` without regard to ASCII case, or null.
const EmbeddedResource* FindEmbeddedResource(std::span<const EmbeddedResource> table,
                                             std::string_view name);

}  // namespace app
