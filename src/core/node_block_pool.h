// Memory for the fixed-size node blocks of long child lists, carved from large mappings advised
// with huge pages (base/huge_page_mapping.h).
//
// A gigabyte's top level is a million nodes, some fifty megabytes written once, front to back,
// on the main thread: on small pages that is a fault every 85 nodes, and on a virtual machine
// the faults cost more than the listing itself. Blocks of one slab serve any list of the store;
// a freed block is kept for the next one, and a slab whose blocks are all free is unmapped.
//
// Main thread only, like the store that owns it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "base/huge_page_mapping.h"

namespace core {

class NodeBlockPool {
 public:
  // `block_bytes`: the size of every block, at most a slab's.
  explicit NodeBlockPool(size_t block_bytes);
  ~NodeBlockPool();
  NodeBlockPool(const NodeBlockPool&) = delete;
  NodeBlockPool& operator=(const NodeBlockPool&) = delete;

  // A block of block_bytes, its content unspecified. Throws std::bad_alloc.
  void* Allocate();
  // Returns a block from Allocate. Never throws.
  void Free(void* block);

  // Mapped bytes, for tests.
  size_t MappedBytes() const { return slabs_.size() * kSlabBytes; }

  static constexpr size_t kSlabBytes = size_t{32} << 20;

 private:
  struct Slab {
    base::HugePageMapping memory;
    uint32_t fresh = 0;          // blocks from the front never handed out yet start here
    std::vector<char*> freed;    // blocks returned, reserved for every block of the slab
  };

  const size_t block_bytes_;
  const uint32_t blocks_per_slab_;
  std::map<uintptr_t, Slab> slabs_;  // by start address
};

}  // namespace core
