/*
 * Checks that OrderedDictionary gives each distinct key the next dense index on its first Add and
 * returns that same index on every later Add, comparing keys as exact bytes, and that Find, KeyAt,
 * Keys and Count agree with those indexes. Each rule is tested both directly and through an
 * OrderedDictionary::Cache, which must give the same answers even when one cache serves several
 * dictionaries or outlives a Clear. The last two tests run writers beside a polling reader or
 * repeated Clear calls, then check that indexes stayed unique, stable and matched to their keys.
 */
#include "base/ordered_dictionary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace base {
namespace {

TEST(OrderedDictionaryTest, IndexesFollowFirstSightAndKeysCompareAsExactBytes) {
  struct Step {
    std::string key;
    size_t index;
  };
  const std::string long_key(40000, 'k');
  // Each step names the index Add must return: a key already present returns its first index, so
  // the second "/user/name" gives 0 and the second "" gives 2.
  const std::vector<Step> steps = {
      {"/user/name", 0},
      {"/user/Name", 1},  // case matters
      {"/user/name", 0},  // present: keeps its index
      {"", 2},            // the empty key is a key
      {std::string("a\0b", 3), 3},
      {std::string("a\0c", 3), 4},  // bytes after a NUL count
      {"a", 5},
      {"", 2},
      {long_key, 6},
      {long_key + "!", 7},
      {std::string("a\0b", 3), 3},
      {"/user/name/", 8},  // a longer key with the same prefix
  };
  // The same steps run once through each Add overload, each pass on a fresh dictionary and cache,
  // so the cached path must match the direct one exactly.
  for (bool cached : {false, true}) {
    SCOPED_TRACE(cached ? "through a cache" : "direct");
    OrderedDictionary dictionary;
    OrderedDictionary::Cache cache;
    for (const Step& step : steps) {
      size_t index = cached ? dictionary.Add(step.key, &cache) : dictionary.Add(step.key);
      EXPECT_EQ(index, step.index) << step.key.substr(0, 20);
    }
    // Twelve steps, of which three repeat earlier keys, leave nine entries.
    EXPECT_EQ(dictionary.Count(), 9u);
    for (const Step& step : steps) {
      EXPECT_EQ(dictionary.Find(step.key), step.index);
      EXPECT_EQ(dictionary.KeyAt(step.index), step.key);
    }
    EXPECT_EQ(dictionary.Find("/USER/NAME"), OrderedDictionary::npos);
    EXPECT_FALSE(dictionary.Contains("b"));
    // One past the last index gives nullopt rather than failing.
    EXPECT_EQ(dictionary.KeyAt(9), std::nullopt);
    std::vector<std::string> keys = dictionary.Keys();
    ASSERT_EQ(keys.size(), 9u);
    EXPECT_EQ(keys[0], "/user/name");
    EXPECT_EQ(keys[8], "/user/name/");
  }
}

TEST(OrderedDictionaryTest, ClearStartsOverAndCachesNoticeIt) {
  OrderedDictionary dictionary;
  OrderedDictionary::Cache cache;
  EXPECT_EQ(dictionary.Add("a", &cache), 0u);
  EXPECT_EQ(dictionary.Add("b", &cache), 1u);
  dictionary.Clear();
  EXPECT_EQ(dictionary.Count(), 0u);
  EXPECT_EQ(dictionary.Find("a"), OrderedDictionary::npos);
  // The cache remembers "b" at 1; after Clear it must add it again, as index 0.
  EXPECT_EQ(dictionary.Add("b", &cache), 0u);
  EXPECT_EQ(dictionary.Count(), 1u);
  EXPECT_EQ(dictionary.Add("a", &cache), 1u);
  EXPECT_EQ(dictionary.KeyAt(0), "b");
}

TEST(OrderedDictionaryTest, OneCacheServesSeveralDictionaries) {
  OrderedDictionary first, second;
  OrderedDictionary::Cache cache;
  EXPECT_EQ(first.Add("x", &cache), 0u);
  EXPECT_EQ(second.Add("y", &cache), 0u);
  // "x" is in the cache from `first`, but `second` has never seen it.
  EXPECT_EQ(second.Add("x", &cache), 1u);
  EXPECT_EQ(second.Count(), 2u);
  EXPECT_EQ(first.Add("y", &cache), 1u);
  {
    // A dictionary built at a freed one's address is still a different dictionary.
    auto gone = std::make_unique<OrderedDictionary>();
    gone->Add("z", &cache);
  }
  // fresh may be built where gone lived, so these answers show the cache does not take it for
  // gone: "z" must be added anew, as index 1.
  OrderedDictionary fresh;
  EXPECT_EQ(fresh.Add("q", &cache), 0u);
  EXPECT_EQ(fresh.Add("z", &cache), 1u);
}

TEST(OrderedDictionaryTest, ManyKeysKeepTheirIndexesAcrossGrowth) {
  OrderedDictionary dictionary;
  OrderedDictionary::Cache cache;
  // Each Add must return i, the count before it, across the dictionary's growth.
  const size_t count = 200000;
  for (size_t i = 0; i < count; ++i) {
    ASSERT_EQ(dictionary.Add("/features/" + std::to_string(i) + "/id", &cache), i);
  }
  // Present keys in another order, both paths.
  for (size_t i = count; i-- > 0;) {
    std::string key = "/features/" + std::to_string(i) + "/id";
    // Odd i goes direct and even i through the cache, so both paths must still find existing keys
    // after growth.
    ASSERT_EQ((i % 2) ? dictionary.Add(key) : dictionary.Add(key, &cache), i);
  }
  EXPECT_EQ(dictionary.Count(), count);
  EXPECT_EQ(dictionary.KeyAt(123456), "/features/123456/id");
}

// Several statistics-like writers add overlapping keys while a reader polls, as the main thread
// does while the statistics thread fills the CSV columns.
TEST(OrderedDictionaryTest, ConcurrentWritersAgreeOnEveryIndex) {
  const size_t kKeys = 2000;
  const int kWriters = 4;
  std::vector<std::string> keys;
  // i % 97 gives many keys a shared prefix, while the trailing i keeps all 2000 distinct.
  for (size_t i = 0; i < kKeys; ++i) keys.push_back("/rows/" + std::to_string(i % 97) + "/" + std::to_string(i));

  OrderedDictionary dictionary;
  std::vector<std::vector<size_t>> seen(kWriters, std::vector<size_t>(kKeys));
  std::atomic<bool> done{false};
  std::atomic<bool> reader_failed{false};
  std::thread reader([&] {
    while (!done.load()) {
      size_t count = dictionary.Count();
      // Count may only grow up to kKeys, and the entry at count - 1 must already be readable and
      // findable, so no index shows before its key.
      if (count > kKeys) reader_failed.store(true);
      if (count > 0) {
        std::optional<std::string> key = dictionary.KeyAt(count - 1);
        if (!key || dictionary.Find(*key) != count - 1) reader_failed.store(true);
      }
      if (dictionary.Keys().size() < count) reader_failed.store(true);
    }
  });
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w) {
    writers.emplace_back([&, w] {
      std::vector<size_t> order(kKeys);
      for (size_t i = 0; i < kKeys; ++i) order[i] = i;
      // Seeding each shuffle with w gives every writer its own order, so writers race on which key
      // takes each index first.
      std::shuffle(order.begin(), order.end(), std::mt19937(w));
      OrderedDictionary::Cache cache;
      for (int round = 0; round < 3; ++round) {
        for (size_t i : order) {
          // Odd writers use a private cache and even writers go direct, so both Add paths race
          // against each other.
          size_t index = (w % 2) ? dictionary.Add(keys[i], &cache) : dictionary.Add(keys[i]);
          // Round 0 records each index; a later round that sees a different one leaves npos, which
          // fails the range check below.
          if (round == 0) {
            seen[w][i] = index;
          } else if (seen[w][i] != index) {
            seen[w][i] = OrderedDictionary::npos;  // an index changed
          }
        }
      }
    });
  }
  for (std::thread& writer : writers) writer.join();
  done.store(true);
  reader.join();

  EXPECT_FALSE(reader_failed.load());
  ASSERT_EQ(dictionary.Count(), kKeys);
  // All 2000 indexes below kKeys with none used twice means each index belongs to exactly one key.
  std::vector<bool> used(kKeys, false);
  for (size_t i = 0; i < kKeys; ++i) {
    size_t index = seen[0][i];
    ASSERT_LT(index, kKeys);
    for (int w = 1; w < kWriters; ++w) ASSERT_EQ(seen[w][i], index) << keys[i];
    ASSERT_FALSE(used[index]);
    used[index] = true;
    ASSERT_EQ(dictionary.KeyAt(index), keys[i]);
  }
}

TEST(OrderedDictionaryTest, ClearWhileOthersAddLeavesAConsistentDictionary) {
  OrderedDictionary dictionary;
  std::atomic<bool> stop{false};
  std::vector<std::thread> writers;
  for (int w = 0; w < 3; ++w) {
    writers.emplace_back([&] {
      OrderedDictionary::Cache cache;
      size_t i = 0;
      while (!stop.load()) dictionary.Add("/k/" + std::to_string(i++ % 300), &cache);
    });
  }
  // Two hundred Clear calls land at random points among the writers' Adds of the 300 keys each
  // cycles through.
  for (int i = 0; i < 200; ++i) {
    dictionary.Clear();
    std::this_thread::yield();
  }
  stop.store(true);
  for (std::thread& writer : writers) writer.join();

  // Whatever survived the last Clear is dense and self-consistent.
  std::vector<std::string> keys = dictionary.Keys();
  EXPECT_EQ(keys.size(), dictionary.Count());
  for (size_t index = 0; index < keys.size(); ++index) EXPECT_EQ(dictionary.Find(keys[index]), index);
}

}  // namespace
}  // namespace base
