// Every substring kernel against the byte-by-byte reference: the first byte picks the pattern
// length, the fold mode and the two filter offsets; the rest is the text, copied into a block of
// exactly its size so that a read past the end is caught.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "core/substring_search_kernels.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace core::substring_kernels;
  if (size < 3) return 0;
  const size_t length = 1 + (data[0] & 15);
  const bool fold = data[0] & 16;
  if (size < 3 + length) return 0;
  std::string bytes(reinterpret_cast<const char*>(data + 3), length);
  std::string mask(length, '\0');
  Pattern p;
  for (size_t i = 0; i < length && fold; ++i) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (static_cast<unsigned char>((c | 0x20) - 'a') < 26) {
      bytes[i] = static_cast<char>(c | 0x20);
      mask[i] = 0x20;
      p.folds = true;
    }
  }
  p.bytes = reinterpret_cast<const uint8_t*>(bytes.data());
  p.mask = reinterpret_cast<const uint8_t*>(mask.data());
  p.length = length;
  if (length > 1) {
    p.first = data[1] % (length - 1);
    p.second = p.first + 1 + data[2] % (length - 1 - p.first);
  }
  const size_t text_size = size - 3;
  std::unique_ptr<char[]> text(new char[text_size]);
  std::memcpy(text.get(), data + 3, text_size);
  const Kernel* kernels[] = {&Sse2Kernel(), Avx2Kernel()};
  for (const Kernel* kernel : kernels) {
    if (kernel == nullptr) continue;
    size_t from = 0;
    for (;;) {
      size_t expected = ScalarKernel().find(text.get(), text_size, from, p);
      if (kernel->find(text.get(), text_size, from, p) != expected) std::abort();
      if (expected == static_cast<size_t>(-1)) break;
      from = expected + 1;
    }
  }
  return 0;
}
