#include "core/node_block_pool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "base/huge_page_policy.h"

namespace core {
namespace {

// Blocks of a size that leaves a slab's tail unused, as the store's do.
constexpr size_t kBlock = 4095 * 48;
constexpr size_t kPerSlab = NodeBlockPool::kSlabBytes / kBlock;

TEST(NodeBlockPool, BlocksNeverOverlapAcrossSlabsAndFreedOnesComeBack) {
  for (base::HugePageOverride advice : {base::HugePageOverride::kAlways,
                                        base::HugePageOverride::kNever}) {
    base::SetHugePageOverride(advice);
    NodeBlockPool pool(kBlock);
    std::vector<char*> blocks;
    for (size_t i = 0; i < kPerSlab + 3; ++i) {
      blocks.push_back(static_cast<char*>(pool.Allocate()));
      std::memset(blocks.back(), static_cast<int>(i), kBlock);
    }
    EXPECT_EQ(pool.MappedBytes(), 2 * NodeBlockPool::kSlabBytes);
    for (size_t i = 0; i < blocks.size(); ++i) {
      ASSERT_EQ(blocks[i][0], static_cast<char>(i));
      ASSERT_EQ(blocks[i][kBlock - 1], static_cast<char>(i)) << "block " << i << " was overwritten";
    }
    // A freed block is handed out again before any fresh memory.
    char* freed = blocks[5];
    pool.Free(freed);
    EXPECT_EQ(pool.Allocate(), freed);
    // The second slab goes once its last block is back; the first stays for its live blocks.
    for (size_t i = kPerSlab; i < blocks.size(); ++i) pool.Free(blocks[i]);
    EXPECT_EQ(pool.MappedBytes(), NodeBlockPool::kSlabBytes);
    for (size_t i = 0; i < kPerSlab; ++i) pool.Free(blocks[i]);
    EXPECT_EQ(pool.MappedBytes(), 0u);
    // And a new slab serves after that.
    char* again = static_cast<char*>(pool.Allocate());
    std::memset(again, 1, kBlock);
    pool.Free(again);
  }
  base::SetHugePageOverride(base::HugePageOverride::kAuto);
}

}  // namespace
}  // namespace core
