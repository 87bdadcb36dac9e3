// The SSE2, AVX2 and AVX-512 builds of the reader's byte loops, and the choice between them.
//
// The loop itself lives in json_reader_kernel.inc and is included once per kernel, each time in a
// namespace of its own; the AVX2 and AVX-512 copies sit in target regions, so they run only where
// the processor has those instructions. Every header is included before those regions, so no
// inline function of a header is ever compiled for them and shared with the baseline code.
#include <immintrin.h>

#include <cstdint>

#include "core/json_reader.h"
#include "core/json_reader_kernels.h"
#include "core/simd_target.h"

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

// Byte classes of one aligned 64-byte block, bit i for byte i.
struct BlockMasks {
  uint64_t quote;         // "
  uint64_t backslash;     // the backslash
  uint64_t zero;          // NUL
  uint64_t colon;         // :
  uint64_t comma;         // ,
  uint64_t open;          // { [
  uint64_t close;         // } ]
  uint64_t curly;         // bytes with bit 0x20 set: tells { } from [ ] among the brackets
  uint64_t blank;         // 0x01..0x20
  uint64_t number_part;   // + - . 0-9 E e
  uint64_t number_start;  // - 0-9
};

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

static inline __m128i Eq(__m128i a, char c) { return _mm_cmpeq_epi8(a, _mm_set1_epi8(c)); }
static inline uint32_t Bits(__m128i a) { return static_cast<uint32_t>(_mm_movemask_epi8(a)); }
// Bytes from lo to hi (unsigned).
static inline __m128i InRange(__m128i a, char lo, char hi) {
  __m128i span = _mm_set1_epi8(static_cast<char>(hi - lo));
  return _mm_cmpeq_epi8(_mm_max_epu8(_mm_sub_epi8(a, _mm_set1_epi8(lo)), span), span);
}

static inline uint64_t Join(__m128i a, __m128i b, __m128i c, __m128i d) {
  return uint64_t{Bits(a)} | uint64_t{Bits(b)} << 16 | uint64_t{Bits(c)} << 32 | uint64_t{Bits(d)} << 48;
}

// One class at a time over the four quarters, so that few vectors are live at once.
JSON_BLOCK_FN BlockMasks Classify(const char* block) {
  const __m128i* at = reinterpret_cast<const __m128i*>(block);
  __m128i v[4] = {_mm_load_si128(at), _mm_load_si128(at + 1), _mm_load_si128(at + 2), _mm_load_si128(at + 3)};
  // `{` and `[` differ only in bit 0x20, and so do `}` and `]`.
  __m128i f[4];
  for (int i = 0; i < 4; ++i) f[i] = _mm_or_si128(v[i], _mm_set1_epi8(0x20));
  BlockMasks m;
  m.quote = Join(Eq(v[0], '"'), Eq(v[1], '"'), Eq(v[2], '"'), Eq(v[3], '"'));
  m.backslash = Join(Eq(v[0], '\\'), Eq(v[1], '\\'), Eq(v[2], '\\'), Eq(v[3], '\\'));
  m.zero = Join(Eq(v[0], 0), Eq(v[1], 0), Eq(v[2], 0), Eq(v[3], 0));
  m.colon = Join(Eq(v[0], ':'), Eq(v[1], ':'), Eq(v[2], ':'), Eq(v[3], ':'));
  m.comma = Join(Eq(v[0], ','), Eq(v[1], ','), Eq(v[2], ','), Eq(v[3], ','));
  m.open = Join(Eq(f[0], '{'), Eq(f[1], '{'), Eq(f[2], '{'), Eq(f[3], '{'));
  m.close = Join(Eq(f[0], '}'), Eq(f[1], '}'), Eq(f[2], '}'), Eq(f[3], '}'));
  // Bit 0x20 moved to each byte's top bit.
  m.curly = Join(_mm_slli_epi16(v[0], 2), _mm_slli_epi16(v[1], 2), _mm_slli_epi16(v[2], 2),
                 _mm_slli_epi16(v[3], 2));
  m.blank = Join(InRange(v[0], 1, 0x20), InRange(v[1], 1, 0x20), InRange(v[2], 1, 0x20), InRange(v[3], 1, 0x20));
  __m128i start[4], more[4];
  for (int i = 0; i < 4; ++i) {
    start[i] = _mm_or_si128(InRange(v[i], '0', '9'), Eq(v[i], '-'));
    more[i] = _mm_or_si128(_mm_or_si128(Eq(v[i], '+'), Eq(v[i], '.')), Eq(f[i], 'e'));
  }
  m.number_start = Join(start[0], start[1], start[2], start[3]);
  m.number_part = m.number_start | Join(more[0], more[1], more[2], more[3]);
  return m;
}

static inline uint64_t PrefixXor(uint64_t x) {
  x ^= x << 1;
  x ^= x << 2;
  x ^= x << 4;
  x ^= x << 8;
  x ^= x << 16;
  x ^= x << 32;
  return x;
}

#include "core/json_reader_kernel.inc"

}  // namespace sse2

SIMD_TARGET_BEGIN("avx2,bmi,bmi2,pclmul")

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

static inline __m256i Eq(__m256i a, char c) { return _mm256_cmpeq_epi8(a, _mm256_set1_epi8(c)); }
static inline uint32_t Bits(__m256i a) { return static_cast<uint32_t>(_mm256_movemask_epi8(a)); }
static inline __m256i InRange(__m256i a, char lo, char hi) {
  __m256i span = _mm256_set1_epi8(static_cast<char>(hi - lo));
  return _mm256_cmpeq_epi8(_mm256_max_epu8(_mm256_sub_epi8(a, _mm256_set1_epi8(lo)), span), span);
}

static inline uint64_t Join(__m256i low, __m256i high) {
  return uint64_t{Bits(low)} | (uint64_t{Bits(high)} << 32);
}

// One class at a time over both halves, so that few vectors are live at once.
JSON_BLOCK_FN BlockMasks Classify(const char* block) {
  __m256i lo = _mm256_load_si256(reinterpret_cast<const __m256i*>(block));
  __m256i hi = _mm256_load_si256(reinterpret_cast<const __m256i*>(block + 32));
  BlockMasks m;
  m.quote = Join(Eq(lo, '"'), Eq(hi, '"'));
  m.backslash = Join(Eq(lo, '\\'), Eq(hi, '\\'));
  m.zero = Join(Eq(lo, 0), Eq(hi, 0));
  m.colon = Join(Eq(lo, ':'), Eq(hi, ':'));
  m.comma = Join(Eq(lo, ','), Eq(hi, ','));
  m.curly = Join(_mm256_slli_epi16(lo, 2), _mm256_slli_epi16(hi, 2));  // bit 0x20 to the top
  __m256i folded_lo = _mm256_or_si256(lo, _mm256_set1_epi8(0x20));
  __m256i folded_hi = _mm256_or_si256(hi, _mm256_set1_epi8(0x20));
  m.open = Join(Eq(folded_lo, '{'), Eq(folded_hi, '{'));
  m.close = Join(Eq(folded_lo, '}'), Eq(folded_hi, '}'));
  // Blanks are 0x01..0x20: the bytes up to 0x20 but the NUL.
  __m256i space = _mm256_set1_epi8(0x20);
  m.blank = Join(_mm256_cmpeq_epi8(_mm256_max_epu8(lo, space), space),
                 _mm256_cmpeq_epi8(_mm256_max_epu8(hi, space), space)) & ~m.zero;
  __m256i start_lo = _mm256_or_si256(InRange(lo, '0', '9'), Eq(lo, '-'));
  __m256i start_hi = _mm256_or_si256(InRange(hi, '0', '9'), Eq(hi, '-'));
  m.number_start = Join(start_lo, start_hi);
  // The other number bytes: + . and E or e.
  __m256i more_lo = _mm256_or_si256(_mm256_or_si256(Eq(lo, '+'), Eq(lo, '.')), Eq(folded_lo, 'e'));
  __m256i more_hi = _mm256_or_si256(_mm256_or_si256(Eq(hi, '+'), Eq(hi, '.')), Eq(folded_hi, 'e'));
  m.number_part = m.number_start | Join(more_lo, more_hi);
  return m;
}

static inline uint64_t PrefixXor(uint64_t x) {
  // Carry-less multiplication by all ones XORs every lower bit into each bit.
  __m128i product = _mm_clmulepi64_si128(_mm_set_epi64x(0, static_cast<long long>(x)), _mm_set1_epi8(-1), 0);
  return static_cast<uint64_t>(_mm_cvtsi128_si64(product));
}

#include "core/json_reader_kernel.inc"

}  // namespace avx2

SIMD_TARGET_END

SIMD_TARGET_BEGIN("avx512f,avx512bw,avx2,bmi,bmi2,pclmul")

// AVX-512 compares give the 64-bit masks of a whole block directly. The string and blank loops
// keep 32-byte vectors: their stretches are short.
namespace avx512 {

constexpr int kBlock = 32;

// The string and blank loops are the AVX2 ones (their vectors stay 32 bytes wide), and so is the
// carry-less prefix XOR.
using avx2::NonBlankMask;
using avx2::PrefixXor;
using avx2::StopMask;

static inline uint64_t Eq(__m512i a, char c) { return _mm512_cmpeq_epi8_mask(a, _mm512_set1_epi8(c)); }
// Bytes from lo to hi (unsigned).
static inline uint64_t InRange(__m512i a, char lo, char hi) {
  return _mm512_cmple_epu8_mask(_mm512_sub_epi8(a, _mm512_set1_epi8(lo)), _mm512_set1_epi8(static_cast<char>(hi - lo)));
}

JSON_BLOCK_FN BlockMasks Classify(const char* block) {
  __m512i v = _mm512_load_si512(block);
  __m512i folded = _mm512_or_si512(v, _mm512_set1_epi8(0x20));
  BlockMasks m;
  m.quote = Eq(v, '"');
  m.backslash = Eq(v, '\\');
  m.zero = _mm512_testn_epi8_mask(v, v);
  m.colon = Eq(v, ':');
  m.comma = Eq(v, ',');
  m.open = Eq(folded, '{');
  m.close = Eq(folded, '}');
  m.curly = _mm512_test_epi8_mask(v, _mm512_set1_epi8(0x20));
  m.blank = InRange(v, 1, 0x20);
  m.number_start = InRange(v, '0', '9') | Eq(v, '-');
  m.number_part = m.number_start | Eq(v, '+') | Eq(v, '.') | Eq(folded, 'e');
  return m;
}

#include "core/json_reader_kernel.inc"

}  // namespace avx512

SIMD_TARGET_END

const Kernel& Sse2Kernel() {
  static constexpr Kernel kernel{"sse2",
                                 sse2::SkipValueImpl,
                                 sse2::FindStringEndImpl,
                                 sse2::SkipValueTracedImpl,
                                 sse2::SkipListedValueImpl,
                                 sse2::SkipListedValueTracedImpl};
  return kernel;
}

const Kernel* Avx2Kernel() {
  static constexpr Kernel kernel{"avx2",
                                 avx2::SkipValueImpl,
                                 avx2::FindStringEndImpl,
                                 avx2::SkipValueTracedImpl,
                                 avx2::SkipListedValueImpl,
                                 avx2::SkipListedValueTracedImpl};
  __builtin_cpu_init();
  bool usable = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi2") &&
                __builtin_cpu_supports("pclmul");
  return usable ? &kernel : nullptr;
}

const Kernel* Avx512Kernel() {
  static constexpr Kernel kernel{"avx512",
                                 avx512::SkipValueImpl,
                                 avx512::FindStringEndImpl,
                                 avx512::SkipValueTracedImpl,
                                 avx512::SkipListedValueImpl,
                                 avx512::SkipListedValueTracedImpl};
  __builtin_cpu_init();
  bool usable = Avx2Kernel() && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
  return usable ? &kernel : nullptr;
}

const Kernel& ActiveKernel() {
  static const Kernel& active = Avx512Kernel() ? *Avx512Kernel() : Avx2Kernel() ? *Avx2Kernel() : Sse2Kernel();
  return active;
}

}  // namespace core::json_kernels
