// The block kernels behind SkipJsonValue, SkipListedJsonValue and FindJsonStringEnd, one per
// instruction set. The loop is written once (json_reader_kernel.inc) and compiled per kernel; the
// fastest kernel the processor runs is picked once, on first use. Tests reach every kernel
// through this header to check each against the plain reference reader.
#pragma once

#include <cstddef>

namespace core::json_kernels {

struct Kernel {
  const char* name;  // "sse2", "avx2" or "avx512"
  const char* (*skip_value)(const char* position);         // SkipJsonValue, position not nullptr
  const char* (*find_string_end)(const char* opening_quote);  // FindJsonStringEnd, not nullptr
  // skip_value that also adds to *handoffs the number of times its block loop met text it leaves
  // to the step-by-step loop (none for standard JSON); for tests and benchmarks.
  const char* (*skip_value_traced)(const char* position, size_t* handoffs);
  // SkipListedJsonValue, position not nullptr and open_containers from 0 to kMaxJsonDepth; and
  // the same counting its hand-backs.
  const char* (*skip_listed_value)(const char* position, int open_containers);
  const char* (*skip_listed_value_traced)(const char* position, int open_containers,
                                          size_t* handoffs);
};

// SSE2 is part of x86-64, so this kernel always runs.
const Kernel& Sse2Kernel();
// nullptr when the processor lacks AVX2 (with BMI2 and carry-less multiplication).
const Kernel* Avx2Kernel();
// nullptr when the processor lacks that and AVX-512 F and BW.
const Kernel* Avx512Kernel();
// The kernel the public routines use: the widest of the three the processor runs. Thread-safe.
const Kernel& ActiveKernel();

}  // namespace core::json_kernels
