// The byte loops behind SubstringSearcher, one per instruction set, plus the plain reference loop
// they are tested against. The loop is written once (substring_search_kernel.inc) and compiled
// per kernel; the fastest kernel the processor runs is picked once, on first use.
#pragma once

#include <cstddef>
#include <cstdint>

namespace core::substring_kernels {

// A prepared pattern. A text byte t matches pattern byte i when (t | mask[i]) == bytes[i].
struct Pattern {
  const uint8_t* bytes = nullptr;
  const uint8_t* mask = nullptr;  // 0x20 at a folded ASCII letter (bytes[i] is lower case), else 0
  size_t length = 0;              // at least 1
  size_t first = 0;               // the two offsets the block filter compares: first < second,
  size_t second = 0;              // or both 0 when length is 1
  bool folds = false;             // some mask byte is not 0
};

struct Kernel {
  const char* name;  // "scalar", "sse2" or "avx2"
  // First position >= from where the pattern occurs wholly inside text[0, size), or SIZE_MAX.
  // Reads only text[0, size).
  size_t (*find)(const char* text, size_t size, size_t from, const Pattern& pattern);
};

// Byte-by-byte reference: slow, obviously right.
const Kernel& ScalarKernel();
// SSE2 is part of x86-64, so this kernel always runs.
const Kernel& Sse2Kernel();
// nullptr when the processor lacks AVX2.
const Kernel* Avx2Kernel();
// The kernel SubstringSearcher uses: AVX2 when available, else SSE2. Thread-safe.
const Kernel& ActiveKernel();

}  // namespace core::substring_kernels
