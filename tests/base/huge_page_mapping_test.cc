#include "base/huge_page_mapping.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "base/huge_page_policy.h"

namespace base {
namespace {

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

// On small pages, so that residency shows page by page: every page a range touches is in, the
// others stay out, and no byte changes, with ranges that start and end inside pages, share pages,
// or are empty.
TEST(PopulateAtOnce, FaultsInExactlyThePagesOfTheRangesAndKeepsTheirBytes) {
  SetHugePageOverride(HugePageOverride::kNever);
  const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  const size_t pages = 3000;
  for (unsigned threads : {1u, 4u}) {
    SCOPED_TRACE(threads);
    HugePageMapping memory(pages * page);
    char* const base = memory.data();
    {
      HugePageMapping probe(page);
      if (::madvise(probe.data(), page, MADV_POPULATE_WRITE) != 0 && errno == EINVAL) {
        GTEST_SKIP() << "the kernel cannot populate ahead";
      }
    }
    // Written before: the populate must keep these.
    base[10 * page + 5] = 'a';
    base[1500 * page] = 'b';
    const std::vector<MemoryRange> ranges = {
        {base + 10 * page + 100, 2 * page},        // pages 10 to 12
        {base + 12 * page + 7, 1},                 // page 12 again
        {base + 1000 * page - 1, 2},               // the last byte of 999 and the first of 1000
        {base + 1500 * page, 0},                   // empty
        {base + 2000 * page, 900 * page + 1},      // pages 2000 to 2900
    };
    PopulateAtOnce(ranges, threads);
    std::vector<unsigned char> resident(pages);
    ASSERT_EQ(::mincore(base, pages * page, resident.data()), 0);
    for (size_t p = 0; p < pages; ++p) {
      const bool wanted = (p >= 10 && p <= 12) || p == 999 || p == 1000 || (p >= 2000 && p <= 2900);
      // The page written before is in anyway.
      if (p == 1500) continue;
      ASSERT_EQ((resident[p] & 1) != 0, wanted) << "page " << p;
    }
    for (size_t i = 0; i < pages * page; ++i) {
      const char expected = i == 10 * page + 5 ? 'a' : i == 1500 * page ? 'b' : '\0';
      ASSERT_EQ(base[i], expected) << i;
    }
  }
  SetHugePageOverride(HugePageOverride::kAuto);
}

}  // namespace
}  // namespace base
