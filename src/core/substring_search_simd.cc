// The SSE2 and AVX2 builds of the substring search loop, and the choice between them.
//
// Each kernel supplies only its few vector operations; the block filter and the loop live in
// substring_search_kernel.inc, included once per kernel, each time in a namespace of its own. The
// AVX2 copy sits in a target region so it runs only where the processor has AVX2. Every header
// is included before that region, so no inline function of a header is compiled for AVX2 and
// shared with the baseline code.
#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "core/simd_target.h"
#include "core/substring_search_kernels.h"

namespace core::substring_kernels {
namespace {
constexpr size_t kNotFound = static_cast<size_t>(-1);
}  // namespace

// The vector operations below are always inlined, so that the shared loop compiles into each
// kernel's own instructions.
#define VECTOR_FN __attribute__((always_inline)) static inline

namespace sse2 {

// The filter works on two 16-byte vectors per block.
using Vector = __m128i;
constexpr size_t kWidth = 16;

VECTOR_FN Vector Splat(uint8_t c) { return _mm_set1_epi8(static_cast<char>(c)); }
VECTOR_FN Vector Load(const char* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
VECTOR_FN Vector Or(Vector a, Vector b) { return _mm_or_si128(a, b); }
VECTOR_FN uint64_t BothEqual(Vector a, Vector x, Vector b, Vector y) {
  return static_cast<uint32_t>(
      _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, x), _mm_cmpeq_epi8(b, y))));
}

#include "core/substring_search_kernel.inc"

}  // namespace sse2

SIMD_TARGET_BEGIN("avx2")

namespace avx2 {

// The filter works on two 32-byte vectors per block.
using Vector = __m256i;
constexpr size_t kWidth = 32;

VECTOR_FN Vector Splat(uint8_t c) { return _mm256_set1_epi8(static_cast<char>(c)); }
VECTOR_FN Vector Load(const char* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
VECTOR_FN Vector Or(Vector a, Vector b) { return _mm256_or_si256(a, b); }
VECTOR_FN uint64_t BothEqual(Vector a, Vector x, Vector b, Vector y) {
  return static_cast<uint32_t>(
      _mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi8(a, x), _mm256_cmpeq_epi8(b, y))));
}

#include "core/substring_search_kernel.inc"

}  // namespace avx2

SIMD_TARGET_END

#undef VECTOR_FN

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
