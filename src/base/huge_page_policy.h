// When a large anonymous mapping should ask the kernel for transparent huge pages.
//
// One 2 MiB fault instead of 512 small ones makes reading a gigabyte file several times faster,
// but only when a free, backed 2 MiB block is at hand. The hint (MADV_HUGEPAGE) can cost far more
// than it saves in two situations, so it is given only where neither applies:
// - Under the "always", "madvise" and "defer+madvise" defrag modes an advised fault that finds no
//   free 2 MiB block compacts memory first (a stall); we then advise no more than half of the
//   free 2 MiB blocks the system has.
// - In a virtual machine whose balloon reports free pages to the host, free 2 MiB blocks are
//   exactly the ones handed back, and touching one again costs the host a fault per small page:
//   measured on such a VM, a 1 GiB read took 1.8-2.8 s advised against 0.4-0.65 s without.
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
  bool free_page_reporting = false;  // freed 2 MiB blocks are handed back to a hypervisor
  uint64_t free_huge_bytes = 0;      // bytes in free blocks of 2 MiB and more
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
