// Target regions for the SIMD kernels. Functions defined between SIMD_TARGET_BEGIN("avx2") and
// SIMD_TARGET_END are compiled for those instruction sets whatever the build's baseline is, so
// one source file can hold a kernel per instruction set and pick one at run time; calling such a
// function on a processor without them is undefined.
//
// Include every header before the first region: an inline function of a header compiled inside
// one would be shared with the baseline code and could run where the instructions are missing.
#pragma once

#define SIMD_TARGET_PRAGMA(text) _Pragma(#text)

#if defined(__clang__)
#define SIMD_TARGET_BEGIN(targets) \
  SIMD_TARGET_PRAGMA(clang attribute push(__attribute__((target(targets))), apply_to = function))
#define SIMD_TARGET_END SIMD_TARGET_PRAGMA(clang attribute pop)
#elif defined(__GNUC__)
#define SIMD_TARGET_BEGIN(targets) \
  SIMD_TARGET_PRAGMA(GCC push_options) SIMD_TARGET_PRAGMA(GCC target(targets))
#define SIMD_TARGET_END SIMD_TARGET_PRAGMA(GCC pop_options)
#endif
