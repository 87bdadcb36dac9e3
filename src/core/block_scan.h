// Byte scans over whole aligned 16-byte blocks, shared by the string scans of the export walk and
// the escaping of the text writer: a short run costs one load, and a load never leaves the block
// of a byte it is for, so never its page.
//
// Such a load may reach before the text and past its end (its NUL), which AddressSanitizer would
// report: under it the loads go through uninstrumented functions, so that everything else stays
// checked.
#pragma once

#include <emmintrin.h>

#include <cstdint>

#if defined(__SANITIZE_ADDRESS__)
#define BLOCK_SCAN_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BLOCK_SCAN_ASAN 1
#endif
#endif
#ifdef BLOCK_SCAN_ASAN
#define BLOCK_SCAN_FN __attribute__((noinline, no_sanitize_address)) static
#else
#define BLOCK_SCAN_FN __attribute__((always_inline)) static inline
#endif

namespace core::block_scan {

// Bit i set when byte i of the aligned block at `block` is below 0x20 (the NUL included) or one
// of `kBytes`.
template <char... kBytes>
BLOCK_SCAN_FN unsigned ControlOrMask(const char* block) {
  const __m128i bytes = _mm_load_si128(reinterpret_cast<const __m128i*>(block));
  __m128i hit = _mm_cmpeq_epi8(_mm_subs_epu8(bytes, _mm_set1_epi8(0x1F)), _mm_setzero_si128());
  ((hit = _mm_or_si128(hit, _mm_cmpeq_epi8(bytes, _mm_set1_epi8(kBytes)))), ...);
  return static_cast<unsigned>(_mm_movemask_epi8(hit));
}

// The first byte at or after `p` whose bit `mask_of` sets. One must come (a mask that marks
// control bytes stops at the text's NUL).
template <unsigned (*mask_of)(const char*)>
inline const char* FindMarked(const char* p) {
  const uintptr_t offset = reinterpret_cast<uintptr_t>(p) & 15;
  const char* block = p - offset;
  unsigned mask = mask_of(block) >> offset << offset;
  while (mask == 0) {
    block += 16;
    mask = mask_of(block);
  }
  return block + __builtin_ctz(mask);
}

// The first byte in [p, end) whose bit `mask_of` sets, or `end`.
template <unsigned (*mask_of)(const char*)>
inline const char* FindMarked(const char* p, const char* end) {
  if (p >= end) return end;
  const uintptr_t offset = reinterpret_cast<uintptr_t>(p) & 15;
  const char* block = p - offset;
  unsigned mask = mask_of(block) >> offset << offset;
  for (;;) {
    if (end - block < 16) mask &= (1u << (end - block)) - 1;
    if (mask) return block + __builtin_ctz(mask);
    block += 16;
    if (block >= end) return end;
    mask = mask_of(block);
  }
}

}  // namespace core::block_scan
