#include "core/unfinished_json.h"

#include "core/entry_reader.h"
#include "core/json_reader.h"

namespace core {

bool IsUnfinishedJson(const char* text) {
  for (const char* p = NextContainerStart(text); p; p = NextContainerStart(p)) {
    p = SkipJsonValue(p);
    if (!p) return true;
  }
  return false;
}

}  // namespace core
