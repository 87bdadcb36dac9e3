/*
 * Finds an entry of an embedded-resource table by name, ignoring ASCII letter case.
 */
#include "app/embedded_resource.h"

namespace app {

namespace {

// Bytes outside A–Z, including non-ASCII ones, are compared unchanged.
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  return true;
}

}  // namespace

const TEmbeddedResource* FindEmbeddedResource(std::span<const TEmbeddedResource> table,
                                              std::string_view name) {
  // The first match wins, so with duplicate names the later entries are never returned; no match
  // gives nullptr.
  for (const TEmbeddedResource& resource : table)
    if (EqualsIgnoringAsciiCase(resource.Name, name)) return &resource;
  return nullptr;
}

}  // namespace app
