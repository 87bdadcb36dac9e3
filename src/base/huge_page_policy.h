// When a large anonymous mapping should ask the kernel for transparent huge pages.
//
// One 2 MiB fault instead of 512 small ones makes reading a gigabyte file several times faster.
// Under the "always", "madvise" and "defer+madvise" defrag modes an advised fault that finds no
// free 2 MiB block compacts memory first (a stall), so we then advise no more than half of the
// free 2 MiB blocks the system has.
// In a virtual machine whose balloon reports free pages to the host, touching a reported block
// again costs the host a fault per small page, with or without the hint; where the guest's page
// tables are shadowed, small pages that the kernel filled cost as much again at the program's
// first pass over them. Measured on such a VM (a gigabyte read, then listed): 2.2-3.4 s for the
// read and 0.06-0.18 s for a first memchr advised, against 3.9-6.9 s and 2.2-6.0 s without; the
// whole load took half the time advised. So the hint is given there too.
// With huge pages "always" enabled the kernel already uses free blocks without the hint, and the
// hint would only add the stall; with "never" it has no effect.
//
// Reads sysfs and procfs only; may be called from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace base {

inline constexpr size_t kHugePageSize = size_t{2} << 20;

// What the running system says about huge pages.
struct HugePageSystem {
  std::string enabled;  // mode of transparent_hugepage/enabled ("always", "madvise", "never")
  std::string defrag;   // mode of transparent_hugepage/defrag
  uint64_t free_huge_bytes = 0;  // bytes in free blocks of 2 MiB and more
};

// Bytes at the start of a fresh mapping of `size` bytes to advise with MADV_HUGEPAGE: a multiple
// of kHugePageSize, 0 for none.
size_t HugePageAdviceBytes(const HugePageSystem& system, size_t size);

// Reads the current state; a file that cannot be read leaves its field empty (no advice).
HugePageSystem ReadHugePageSystem();

// Benchmarks measure both ways; kAuto, the default, decides by the system.
enum class HugePageOverride { kAuto, kAlways, kNever };
void SetHugePageOverride(HugePageOverride value);
HugePageOverride GetHugePageOverride();

// Parsers of the kernel's texts, apart for testing.
// The bracketed word of a sysfs mode list ("always [madvise] never" -> "madvise"); "" if none.
std::string SelectedMode(std::string_view text);
// Free bytes in blocks of order 9 (2 MiB with 4 KiB pages) and above, summed over the zones of
// a /proc/buddyinfo text.
uint64_t FreeHugeBytes(std::string_view buddyinfo);

}  // namespace base
