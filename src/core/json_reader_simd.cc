// The SSE2 and AVX2 builds of the reader's byte loops, and the choice between them.
//
// The loop itself lives in json_reader_kernel.inc and is included once per kernel, each time in a
// namespace of its own; the AVX2 copy sits in a target region so it runs only where the processor
// has AVX2. Every header is included before that region, so no inline function of a header is
// ever compiled for AVX2 and shared with the baseline code.
#include <immintrin.h>

#include <cstdint>

#include "core/json_reader.h"
#include "core/json_reader_kernels.h"

// The block loads deliberately read whole aligned blocks around the text (see json_reader.h).
// Under AddressSanitizer those loads go through small uninstrumented functions, so the sanitizer
// keeps checking every other access of the loops.
#if defined(__SANITIZE_ADDRESS__)
#define JSON_READER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define JSON_READER_ASAN 1
#endif
#endif
#ifdef JSON_READER_ASAN
#define JSON_BLOCK_FN __attribute__((noinline, no_sanitize_address)) static
#else
#define JSON_BLOCK_FN __attribute__((always_inline)) static inline
#endif

namespace core::json_kernels {

namespace sse2 {

constexpr int kBlock = 16;

JSON_BLOCK_FN uint32_t StopMask(const char* block) {
  __m128i bytes = _mm_load_si128(reinterpret_cast<const __m128i*>(block));
  __m128i stop = _mm_or_si128(
      _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('"')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\'))),
      _mm_cmpeq_epi8(bytes, _mm_setzero_si128()));
  return static_cast<uint32_t>(_mm_movemask_epi8(stop));
}

JSON_BLOCK_FN uint32_t NonBlankMask(const char* block) {
  __m128i bytes = _mm_load_si128(reinterpret_cast<const __m128i*>(block));
  // Blanks are 0x01..0x20: after subtracting one they are exactly the bytes up to 0x1F.
  __m128i shifted = _mm_sub_epi8(bytes, _mm_set1_epi8(1));
  __m128i limit = _mm_set1_epi8(0x1F);
  __m128i blank = _mm_cmpeq_epi8(_mm_max_epu8(shifted, limit), limit);
  return static_cast<uint32_t>(_mm_movemask_epi8(blank)) ^ 0xFFFFu;
}

#include "core/json_reader_kernel.inc"

}  // namespace sse2

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,bmi,bmi2"))), apply_to = function)
#elif defined(__GNUC__)
#pragma GCC push_options
#pragma GCC target("avx2,bmi,bmi2")
#endif

namespace avx2 {

constexpr int kBlock = 32;

JSON_BLOCK_FN uint32_t StopMask(const char* block) {
  __m256i bytes = _mm256_load_si256(reinterpret_cast<const __m256i*>(block));
  __m256i stop = _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('"')),
                                                 _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('\\'))),
                                 _mm256_cmpeq_epi8(bytes, _mm256_setzero_si256()));
  return static_cast<uint32_t>(_mm256_movemask_epi8(stop));
}

JSON_BLOCK_FN uint32_t NonBlankMask(const char* block) {
  __m256i bytes = _mm256_load_si256(reinterpret_cast<const __m256i*>(block));
  __m256i shifted = _mm256_sub_epi8(bytes, _mm256_set1_epi8(1));
  __m256i limit = _mm256_set1_epi8(0x1F);
  __m256i blank = _mm256_cmpeq_epi8(_mm256_max_epu8(shifted, limit), limit);
  return ~static_cast<uint32_t>(_mm256_movemask_epi8(blank));
}

#include "core/json_reader_kernel.inc"

}  // namespace avx2

#if defined(__clang__)
#pragma clang attribute pop
#elif defined(__GNUC__)
#pragma GCC pop_options
#endif

const Kernel& Sse2Kernel() {
  static constexpr Kernel kernel{"sse2", sse2::SkipValueImpl, sse2::FindStringEndImpl};
  return kernel;
}

const Kernel* Avx2Kernel() {
  static constexpr Kernel kernel{"avx2", avx2::SkipValueImpl, avx2::FindStringEndImpl};
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi2") ? &kernel : nullptr;
}

const Kernel& ActiveKernel() {
  static const Kernel& active = Avx2Kernel() ? *Avx2Kernel() : Sse2Kernel();
  return active;
}

}  // namespace core::json_kernels
