// Open addressing with linear probing over a power-of-two table kept at most half full. A slot
// holds the upper half of the key's hash and its index, so a probe rarely touches key bytes of
// another key. Keys are copied into 64 KiB arena chunks that never move, which lets the key
// table hold plain pointers and makes Clear one sweep.
//
// The hash is seeded per process: document keys come from untrusted files, and a fixed hash
// would let a crafted document turn every probe into a walk over the whole table.
#include "base/ordered_dictionary.h"

#include <time.h>

#include <cstring>
#include <stdexcept>

namespace base {
namespace {

constexpr size_t kInitialSlots = 64;
constexpr size_t kArenaChunk = 64 * 1024;
constexpr size_t kMaxKeys = 0xFFFFFFFEu;  // indexes must fit a slot's 32 bits with room for +1

// Every dictionary instance and every Clear draw a fresh generation, so a Cache can never take
// entries of one dictionary (or of one life of it) for another, even at a reused address.
std::atomic<uint64_t> g_next_generation{1};
uint64_t NextGeneration() { return g_next_generation.fetch_add(1, std::memory_order_relaxed); }

uint64_t ProcessSeed() {
  static const uint64_t seed = [] {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    static int anchor;  // its address varies from run to run with ASLR
    return static_cast<uint64_t>(now.tv_nsec) * 0x9E3779B97F4A7C15ull ^
           reinterpret_cast<uintptr_t>(&anchor) ^ static_cast<uint64_t>(now.tv_sec);
  }();
  return seed;
}

inline uint64_t Load64(const char* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

inline uint64_t Load32(const char* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// Folds the 128-bit product of two words: cheap and mixes every input bit into every output bit.
inline uint64_t Mix(uint64_t a, uint64_t b) {
  unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
  return static_cast<uint64_t>(product) ^ static_cast<uint64_t>(product >> 64);
}

inline bool SameBytes(const char* data, size_t size, std::string_view key) {
  return size == key.size() && (size == 0 || std::memcmp(data, key.data(), size) == 0);
}

}  // namespace

OrderedDictionary::Cache::Cache() : entries_(new Entry[kSize]) {}

OrderedDictionary::Cache::~Cache() = default;

void OrderedDictionary::Cache::Reset(uint64_t generation) {
  generation_ = generation;
  for (size_t i = 0; i < kSize; ++i) entries_[i].index = npos;
}

OrderedDictionary::OrderedDictionary() : generation_(NextGeneration()) {}

OrderedDictionary::~OrderedDictionary() = default;

uint64_t OrderedDictionary::Hash(std::string_view key) {
  constexpr uint64_t k0 = 0x9E3779B97F4A7C15ull, k1 = 0xC2B2AE3D27D4EB4Full,
                     k2 = 0x165667B19E3779F9ull;
  const char* p = key.data();
  size_t n = key.size();
  uint64_t h = ProcessSeed() ^ (n * k0);
  while (n > 16) {
    h = Mix(Load64(p) ^ k1, Load64(p + 8) ^ h);
    p += 16;
    n -= 16;
  }
  uint64_t a = 0, b = 0;
  if (n >= 8) {
    a = Load64(p);
    b = Load64(p + n - 8);
  } else if (n >= 4) {
    a = Load32(p);
    b = Load32(p + n - 4);
  } else if (n > 0) {
    a = (uint64_t{static_cast<unsigned char>(p[0])} << 16) |
        (uint64_t{static_cast<unsigned char>(p[n / 2])} << 8) | static_cast<unsigned char>(p[n - 1]);
  }
  return Mix(Mix(a ^ k1, b ^ h ^ k2), k0 ^ n);
}

size_t OrderedDictionary::FindLocked(std::string_view key, uint64_t hash) const {
  if (slots_.empty()) return npos;
  const size_t mask = slots_.size() - 1;
  const uint32_t tag = static_cast<uint32_t>(hash >> 32);
  for (size_t pos = hash & mask;; pos = (pos + 1) & mask) {
    const Slot& slot = slots_[pos];
    if (slot.index_plus_one == 0) return npos;
    if (slot.tag == tag) {
      const Key& stored = keys_[slot.index_plus_one - 1];
      if (SameBytes(stored.data, stored.size, key)) return slot.index_plus_one - 1;
    }
  }
}

const char* OrderedDictionary::StoreKey(std::string_view key) {
  if (key.empty()) return nullptr;
  if (key.size() > kArenaChunk / 4) {
    // A long key gets a chunk of its own rather than wasting the rest of the current one.
    arena_.emplace_back(new char[key.size()]);
    std::memcpy(arena_.back().get(), key.data(), key.size());
    return arena_.back().get();
  }
  if (arena_left_ < key.size()) {
    arena_.emplace_back(new char[kArenaChunk]);
    arena_next_ = arena_.back().get();
    arena_left_ = kArenaChunk;
  }
  char* stored = arena_next_;
  std::memcpy(stored, key.data(), key.size());
  arena_next_ += key.size();
  arena_left_ -= key.size();
  return stored;
}

void OrderedDictionary::Grow() {
  std::vector<Slot> grown(slots_.empty() ? kInitialSlots : slots_.size() * 2, Slot{0, 0});
  const size_t mask = grown.size() - 1;
  for (size_t index = 0; index < keys_.size(); ++index) {
    size_t pos = keys_[index].hash & mask;
    while (grown[pos].index_plus_one != 0) pos = (pos + 1) & mask;
    grown[pos] = Slot{static_cast<uint32_t>(keys_[index].hash >> 32), static_cast<uint32_t>(index + 1)};
  }
  slots_.swap(grown);
}

size_t OrderedDictionary::AddLocked(std::string_view key, uint64_t hash) {
  size_t found = FindLocked(key, hash);
  if (found != npos) return found;
  if (keys_.size() >= kMaxKeys) throw std::length_error("OrderedDictionary: too many keys");
  if ((keys_.size() + 1) * 2 > slots_.size()) Grow();
  // Everything that can throw comes before the slot is taken, so a failed add changes nothing
  // that a later lookup could trip over.
  const char* data = StoreKey(key);
  const size_t index = keys_.size();
  keys_.push_back(Key{data, key.size(), hash});
  const size_t mask = slots_.size() - 1;
  size_t pos = hash & mask;
  while (slots_[pos].index_plus_one != 0) pos = (pos + 1) & mask;
  slots_[pos] = Slot{static_cast<uint32_t>(hash >> 32), static_cast<uint32_t>(index + 1)};
  count_.store(keys_.size(), std::memory_order_release);
  return index;
}

size_t OrderedDictionary::Add(std::string_view key) {
  const uint64_t hash = Hash(key);
  std::lock_guard<std::mutex> lock(mutex_);
  return AddLocked(key, hash);
}

size_t OrderedDictionary::Add(std::string_view key, Cache* cache) {
  const uint64_t hash = Hash(key);
  // A hit is only trusted while the generation it was stored under is current; a Clear racing
  // with this check orders the add before the Clear, as if it had taken the lock first.
  if (cache->generation_ != generation_.load(std::memory_order_acquire)) {
    cache->Reset(generation_.load(std::memory_order_acquire));
  }
  Cache::Entry& entry = cache->entries_[hash & (Cache::kSize - 1)];
  if (entry.index != npos && entry.hash == hash && entry.key == key) return entry.index;

  size_t index;
  size_t count_before;
  uint64_t generation;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    count_before = keys_.size();
    index = AddLocked(key, hash);
    generation = generation_.load(std::memory_order_relaxed);
  }
  // Only keys seen before are worth a cache entry: a key met once (a member of one very wide
  // object) would just push out the keys that repeat.
  if (index == count_before) return index;
  if (cache->generation_ != generation) cache->Reset(generation);
  entry.hash = hash;
  entry.key.assign(key.data(), key.size());
  entry.index = index;
  return index;
}

size_t OrderedDictionary::Find(std::string_view key) const {
  const uint64_t hash = Hash(key);
  std::lock_guard<std::mutex> lock(mutex_);
  return FindLocked(key, hash);
}

std::optional<std::string> OrderedDictionary::KeyAt(size_t index) const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (index >= keys_.size()) return std::nullopt;
  const Key& stored = keys_[index];
  return stored.size ? std::string(stored.data, stored.size) : std::string();
}

std::vector<std::string> OrderedDictionary::Keys() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> keys;
  keys.reserve(keys_.size());
  for (const Key& stored : keys_) {
    keys.push_back(stored.size ? std::string(stored.data, stored.size) : std::string());
  }
  return keys;
}

void OrderedDictionary::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  slots_.clear();
  slots_.shrink_to_fit();
  keys_.clear();
  keys_.shrink_to_fit();
  arena_.clear();
  arena_next_ = nullptr;
  arena_left_ = 0;
  count_.store(0, std::memory_order_release);
  generation_.store(NextGeneration(), std::memory_order_release);
}

}  // namespace base
