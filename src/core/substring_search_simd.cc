// The SSE2 and AVX2 builds of the substring search loop, and the choice between them.
//
// The loop lives in substring_search_kernel.inc and is included once per kernel, each time in a
// namespace of its own; the AVX2 copy sits in a target region so it runs only where the processor
// has AVX2. Every header is included before that region, so no inline function of a header is
// compiled for AVX2 and shared with the baseline code.
#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "core/substring_search_kernels.h"

namespace core::substring_kernels {
namespace {
constexpr size_t kNotFound = static_cast<size_t>(-1);
}  // namespace

namespace sse2 {

constexpr size_t kBlock = 32;

struct Filter {
  __m128i first, first_mask, second, second_mask;
};

static inline Filter MakeFilter(const Pattern& p) {
  return {_mm_set1_epi8(static_cast<char>(p.bytes[p.first])),
          _mm_set1_epi8(static_cast<char>(p.mask[p.first])),
          _mm_set1_epi8(static_cast<char>(p.bytes[p.second])),
          _mm_set1_epi8(static_cast<char>(p.mask[p.second]))};
}

static inline __attribute__((always_inline)) uint64_t BlockMask(const char* a, const char* b,
                                                                const Filter& f, bool fold) {
  __m128i a0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
  __m128i a1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + 16));
  __m128i b0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
  __m128i b1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 16));
  if (fold) {
    a0 = _mm_or_si128(a0, f.first_mask);
    a1 = _mm_or_si128(a1, f.first_mask);
    b0 = _mm_or_si128(b0, f.second_mask);
    b1 = _mm_or_si128(b1, f.second_mask);
  }
  __m128i m0 = _mm_and_si128(_mm_cmpeq_epi8(a0, f.first), _mm_cmpeq_epi8(b0, f.second));
  __m128i m1 = _mm_and_si128(_mm_cmpeq_epi8(a1, f.first), _mm_cmpeq_epi8(b1, f.second));
  return static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(m0))) |
         (static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(m1))) << 16);
}

#include "core/substring_search_kernel.inc"

}  // namespace sse2

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#elif defined(__GNUC__)
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

namespace avx2 {

constexpr size_t kBlock = 64;

struct Filter {
  __m256i first, first_mask, second, second_mask;
};

static inline Filter MakeFilter(const Pattern& p) {
  return {_mm256_set1_epi8(static_cast<char>(p.bytes[p.first])),
          _mm256_set1_epi8(static_cast<char>(p.mask[p.first])),
          _mm256_set1_epi8(static_cast<char>(p.bytes[p.second])),
          _mm256_set1_epi8(static_cast<char>(p.mask[p.second]))};
}

static inline __attribute__((always_inline)) uint64_t BlockMask(const char* a, const char* b,
                                                                const Filter& f, bool fold) {
  __m256i a0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a));
  __m256i a1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + 32));
  __m256i b0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b));
  __m256i b1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + 32));
  if (fold) {
    a0 = _mm256_or_si256(a0, f.first_mask);
    a1 = _mm256_or_si256(a1, f.first_mask);
    b0 = _mm256_or_si256(b0, f.second_mask);
    b1 = _mm256_or_si256(b1, f.second_mask);
  }
  __m256i m0 = _mm256_and_si256(_mm256_cmpeq_epi8(a0, f.first), _mm256_cmpeq_epi8(b0, f.second));
  __m256i m1 = _mm256_and_si256(_mm256_cmpeq_epi8(a1, f.first), _mm256_cmpeq_epi8(b1, f.second));
  return static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(m0))) |
         (static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(m1))) << 32);
}

#include "core/substring_search_kernel.inc"

}  // namespace avx2

#if defined(__clang__)
#pragma clang attribute pop
#elif defined(__GNUC__)
#pragma GCC pop_options
#endif

const Kernel& Sse2Kernel() {
  static constexpr Kernel kernel{"sse2", sse2::FindImpl};
  return kernel;
}

const Kernel* Avx2Kernel() {
  static constexpr Kernel kernel{"avx2", avx2::FindImpl};
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") ? &kernel : nullptr;
}

const Kernel& ActiveKernel() {
  static const Kernel& active = Avx2Kernel() ? *Avx2Kernel() : Sse2Kernel();
  return active;
}

}  // namespace core::substring_kernels
