// A JSON provider whose listing during the read is handed every front of the text, for tests that
// compare it with the listing of the whole text. Header-only.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "base/file_util.h"
#include "core/json_provider.h"

namespace core::testing {

// Hands the listing that follows the read every front of the text, a byte at a time, as if the
// file arrived in as many chunks; the bytes from the front on are zero each time, as the reader
// leaves them, and the real bytes follow. Given `fronts`, only the first that many fronts come
// before the whole text.
class ByteByByteProvider : public TVJSONProvider {
 public:
  explicit ByteByByteProvider(uint64_t fronts = UINT64_MAX) : fronts_(fronts) {}

 protected:
  void PartArrived(const char* text, uint64_t ready, uint64_t size) override {
    if (ready == size) {
      char* bytes = const_cast<char*>(text);  // still the reader's part: nothing shares it
      const std::string saved(text, size);
      for (uint64_t front = 0; front < std::min(size, fronts_); ++front) {
        const size_t guard =
            static_cast<size_t>(std::min<uint64_t>(base::kReadGuard, size - front));
        std::memset(bytes + front, 0, guard);
        TVJSONProvider::PartArrived(text, front, size);
        std::memcpy(bytes + front, saved.data() + front, guard);
      }
    }
    TVJSONProvider::PartArrived(text, ready, size);
  }

 private:
  const uint64_t fronts_;
};

}  // namespace core::testing
