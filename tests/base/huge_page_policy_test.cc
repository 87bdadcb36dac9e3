#include "base/huge_page_policy.h"

#include <gtest/gtest.h>

namespace base {
namespace {

constexpr size_t kMiB = size_t{1} << 20;

TEST(HugePagePolicy, AdvisesOnlyWhereNoStallCanFollow) {
  struct Case {
    const char* enabled;
    const char* defrag;
    uint64_t free_huge;
    size_t size;
    size_t advised;
  } cases[] = {
      // Faults never compact: the whole buffer.
      {"madvise", "defer", 0, 1024 * kMiB, 1024 * kMiB},
      {"madvise", "never", 0, 1024 * kMiB, 1024 * kMiB},
      // Faults compact when no free block is left: half of the free blocks at most.
      {"madvise", "madvise", 4096 * kMiB, 1024 * kMiB, 1024 * kMiB},
      {"madvise", "madvise", 1000 * kMiB, 1024 * kMiB, 500 * kMiB},
      {"madvise", "defer+madvise", 1001 * kMiB, 1024 * kMiB, 500 * kMiB},
      {"madvise", "always", 3 * kMiB, 1024 * kMiB, 0},
      // Whole huge pages only.
      {"madvise", "defer", 0, 65 * kMiB + 7, 64 * kMiB},
      // The kernel already decides alone, or huge pages are off or unknown.
      {"always", "defer", 8192 * kMiB, 1024 * kMiB, 0},
      {"never", "defer", 8192 * kMiB, 1024 * kMiB, 0},
      {"", "", 8192 * kMiB, 1024 * kMiB, 0},
  };
  for (const Case& c : cases) {
    HugePageSystem system{c.enabled, c.defrag, c.free_huge};
    EXPECT_EQ(HugePageAdviceBytes(system, c.size), c.advised)
        << c.enabled << " " << c.defrag << " " << c.free_huge << " " << c.size;
  }
}

TEST(HugePagePolicy, ReadsTheKernelTexts) {
  EXPECT_EQ(SelectedMode("always [madvise] never\n"), "madvise");
  EXPECT_EQ(SelectedMode("always defer [defer+madvise] madvise never\n"), "defer+madvise");
  EXPECT_EQ(SelectedMode("madvise never"), "");
  EXPECT_EQ(SelectedMode(""), "");

  const char* buddyinfo =
      "Node 0, zone      DMA      0      0      0      0      0      0      0      0      1      1"
      "      3 \n"
      "Node 0, zone    DMA32      0      1      1      1      2      2      1      0      1      2"
      "    752 \n"
      "Node 0, zone   Normal   1231    912    620   1971   3805   2711   1417    676    334    118"
      "    187 \n";
  // Orders 9 and 10 only: 2 MiB and 4 MiB blocks.
  EXPECT_EQ(FreeHugeBytes(buddyinfo), (1 + 2 + 118) * 2 * kMiB + (3 + 752 + 187) * 4 * kMiB);
  EXPECT_EQ(FreeHugeBytes(""), 0u);
  EXPECT_EQ(FreeHugeBytes("garbage\nNode 0, zone\n"), 0u);
}

}  // namespace
}  // namespace base
