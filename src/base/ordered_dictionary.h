// An ordered set of byte-string keys, each with the index it got when first added.
//
// The statistics thread adds one key per leaf value of a document (most of them already present)
// while the main thread reads the keys, so the dictionary locks internally and adding a present
// key is made cheap: keys live in stable arena storage, an open-addressing table of hashes finds
// them, and a caller that adds from one thread can pass a Cache that answers repeated keys
// without taking the lock at all.
//
// Keys are compared as exact bytes (case-sensitive, NUL bytes allowed). Indexes run from 0 in
// first-seen order and never change until Clear. Every method may be called from any thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace base {

class OrderedDictionary {
 public:
  static constexpr size_t npos = static_cast<size_t>(-1);

  // A small table of keys one caller has already added, with their indexes. Owned and used by
  // one thread at a time (it is not locked). It may be passed to any dictionary: it notices a
  // different dictionary, or a Clear, and forgets what it held.
  class Cache {
   public:
    Cache();
    ~Cache();
    // Holds copies of keys: cheap to keep per thread, pointless to share.
    Cache(const Cache&) = delete;
    Cache& operator=(const Cache&) = delete;

   private:
    friend class OrderedDictionary;
    struct Entry {
      uint64_t hash = 0;
      size_t index = npos;  // npos: empty
      std::string key;
    };
    static constexpr size_t kSize = 256;
    void Reset(uint64_t generation);

    uint64_t generation_ = 0;  // of the dictionary contents the entries belong to; 0: none
    std::unique_ptr<Entry[]> entries_;
  };

  OrderedDictionary();
  ~OrderedDictionary();
  // Holds a mutex and possibly millions of keys; share it by pointer.
  OrderedDictionary(const OrderedDictionary&) = delete;
  OrderedDictionary& operator=(const OrderedDictionary&) = delete;

  // Adds a copy of `key` when it is absent. Returns the key's index: the existing one when it
  // was present, else Count() before the call. Throws std::bad_alloc when memory runs out and
  // std::length_error past 2^32 - 2 keys.
  size_t Add(std::string_view key);
  // The same, answering keys already in `cache` without the lock.
  size_t Add(std::string_view key, Cache* cache);

  // Index of `key`, or npos.
  size_t Find(std::string_view key) const;
  bool Contains(std::string_view key) const { return Find(key) != npos; }
  // Number of keys; lock-free.
  size_t Count() const { return count_.load(std::memory_order_acquire); }
  // Copy of the key at `index`; nullopt when index >= Count().
  std::optional<std::string> KeyAt(size_t index) const;
  // Copies of all keys in index order (one consistent snapshot).
  std::vector<std::string> Keys() const;
  // Removes every key; the next key added gets index 0 again.
  void Clear();

 private:
  struct Slot {
    uint32_t tag;             // upper half of the hash, to skip most key comparisons
    uint32_t index_plus_one;  // 0: empty
  };
  struct Key {
    const char* data;  // in arena_; null for the empty key
    size_t size;
    uint64_t hash;     // kept so that growing the table never rehashes key bytes
  };

  static uint64_t Hash(std::string_view key);
  size_t FindLocked(std::string_view key, uint64_t hash) const;
  size_t AddLocked(std::string_view key, uint64_t hash);
  const char* StoreKey(std::string_view key);
  void Grow();

  mutable std::mutex mutex_;
  // Guarded by mutex_.
  std::vector<Slot> slots_;  // power-of-two size, at most half full
  std::vector<Key> keys_;    // by index; point into arena_
  std::vector<std::unique_ptr<char[]>> arena_;
  size_t arena_left_ = 0;
  char* arena_next_ = nullptr;
  // Written under mutex_, read without it.
  std::atomic<size_t> count_{0};
  // Unique across all dictionaries and renewed by Clear; caches compare it.
  std::atomic<uint64_t> generation_;
};

}  // namespace base
