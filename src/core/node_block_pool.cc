#include "core/node_block_pool.h"

#include <new>
#include <utility>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define VIEWER_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define VIEWER_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define VIEWER_POISON(p, n) ((void)(p), (void)(n))
#define VIEWER_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace core {

NodeBlockPool::NodeBlockPool(size_t block_bytes)
    : block_bytes_(block_bytes), blocks_per_slab_(static_cast<uint32_t>(kSlabBytes / block_bytes)) {}

NodeBlockPool::~NodeBlockPool() {
  for (auto& [start, slab] : slabs_) VIEWER_UNPOISON(slab.memory.data(), slab.memory.length());
}

void* NodeBlockPool::Allocate() {
  // A freed block before a fresh one: freed blocks were touched already, and the others' slabs
  // may empty out to be unmapped.
  for (auto& [start, slab] : slabs_) {
    if (slab.freed.empty()) continue;
    char* const block = slab.freed.back();
    slab.freed.pop_back();
    VIEWER_UNPOISON(block, block_bytes_);
    return block;
  }
  for (auto& [start, slab] : slabs_) {
    if (slab.fresh == blocks_per_slab_) continue;
    char* const block = slab.memory.data() + size_t{slab.fresh++} * block_bytes_;
    VIEWER_UNPOISON(block, block_bytes_);
    return block;
  }
  Slab slab;
  slab.memory = base::HugePageMapping(kSlabBytes);
  slab.freed.reserve(blocks_per_slab_);
  slab.fresh = 1;
  char* const block = slab.memory.data();
  const size_t length = slab.memory.length();
  slabs_.emplace(reinterpret_cast<uintptr_t>(block), std::move(slab));
  // Only once the slab is kept: a mapping dropped while poisoned would pass its poison on to the
  // next mapping at its address.
  VIEWER_POISON(block + block_bytes_, length - block_bytes_);
  return block;
}

void NodeBlockPool::Free(void* block) {
  auto it = slabs_.upper_bound(reinterpret_cast<uintptr_t>(block));
  --it;  // the slab that starts at or before the block holds it
  Slab& slab = it->second;
  slab.freed.push_back(static_cast<char*>(block));  // never grows past its reserve
  VIEWER_POISON(block, block_bytes_);
  if (slab.freed.size() == slab.fresh) {
    VIEWER_UNPOISON(slab.memory.data(), slab.memory.length());
    slabs_.erase(it);
  }
}

}  // namespace core
