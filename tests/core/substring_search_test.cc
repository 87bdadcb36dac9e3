// The plain search: hit tables for both comparison modes, and every kernel against the byte loop.
#include "core/substring_search.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/substring_search_kernels.h"

namespace core {
namespace {

// Every hit of `pattern` in `text`, each search going on one byte after the previous hit.
std::vector<size_t> AllHits(const SubstringSearcher& searcher, std::string_view text) {
  std::vector<size_t> hits;
  for (size_t pos = searcher.Find(text, 0); pos != SubstringSearcher::npos;
       pos = searcher.Find(text, pos + 1)) {
    hits.push_back(pos);
  }
  return hits;
}

struct HitCase {
  const char* text;
  const char* pattern;
  bool case_sensitive;
  std::vector<size_t> hits;
};

TEST(SubstringSearchTest, HitTable) {
  const HitCase cases[] = {
      {"aaaa", "aa", true, {0, 1, 2}},  // overlapping hits
      {"aaaa", "aa", false, {0, 1, 2}},
      {"ab AB aB Ab", "Ab", false, {0, 3, 6, 9}},
      {"ab AB aB Ab", "Ab", true, {9}},
      {"{1} [1]", "[1]", false, {4}},       // no letter: exact, [ is not { with 0x20 ignored
      {"\xc3\xa4 \xc3\x84", "\xc3\xa4", false, {0}},  // ä does not find Ä
      {"@`", "`", false, {1}},              // ` is not @ with 0x20 ignored
      {"[{", "{", false, {1}},
      {"x", "xy", true, {}},                // longer than the text
      {"", "a", false, {}},
      {"abc", "", true, {}},                // an empty pattern finds nothing
      {"abcabc", "abc", true, {0, 3}},
      {"ABCABC", "abc", false, {0, 3}},
      {"zzz\x80\xff\x80", "\xff\x80", true, {4}},
  };
  for (const HitCase& c : cases) {
    SubstringSearcher searcher(c.pattern, c.case_sensitive);
    EXPECT_EQ(AllHits(searcher, c.text), c.hits)
        << "text '" << c.text << "' pattern '" << c.pattern << "' cs " << c.case_sensitive;
  }
}

TEST(SubstringSearchTest, ExactWhenPatternHasNoLetter) {
  EXPECT_TRUE(SubstringSearcher("[1]", false).exact());
  EXPECT_TRUE(SubstringSearcher("\xc3\xa4", false).exact());
  EXPECT_FALSE(SubstringSearcher("a1", false).exact());
  EXPECT_TRUE(SubstringSearcher("a1", true).exact());
}

TEST(SubstringSearchTest, FromBeyondTheTextFindsNothing) {
  SubstringSearcher searcher("a", true);
  EXPECT_EQ(searcher.Find("aaa", 3, 3), SubstringSearcher::npos);
  EXPECT_EQ(searcher.Find("aaa", 3, 99), SubstringSearcher::npos);
}

// The kernels under test, each by name so a failure says which one broke.
std::vector<const substring_kernels::Kernel*> Kernels() {
  std::vector<const substring_kernels::Kernel*> kernels{&substring_kernels::Sse2Kernel()};
  if (const auto* avx2 = substring_kernels::Avx2Kernel()) kernels.push_back(avx2);
  return kernels;
}

struct Prepared {
  std::string bytes, mask;
  substring_kernels::Pattern pattern;
};

Prepared Prepare(const std::string& pattern, bool fold, size_t first, size_t second) {
  Prepared p{pattern, std::string(pattern.size(), '\0'), {}};
  for (size_t i = 0; i < pattern.size(); ++i) {
    uint8_t c = static_cast<uint8_t>(pattern[i]);
    if (fold && static_cast<uint8_t>((c | 0x20) - 'a') < 26) {
      p.bytes[i] = static_cast<char>(c | 0x20);
      p.mask[i] = 0x20;
      p.pattern.folds = true;
    }
  }
  p.pattern.bytes = reinterpret_cast<const uint8_t*>(p.bytes.data());
  p.pattern.mask = reinterpret_cast<const uint8_t*>(p.mask.data());
  p.pattern.length = pattern.size();
  p.pattern.first = first;
  p.pattern.second = second;
  return p;
}

// Random texts over a small alphabet (so hits are frequent, letters of both cases, bytes with and
// without bit 0x20 that fold only when they are letters), each in a heap block of exactly its
// size so that AddressSanitizer sees any read past the end.
TEST(SubstringSearchTest, KernelsAgreeWithScalarOnRandomInputs) {
  const std::string alphabet = "aAbB@`[{\xc3\x84\xa4 ";
  std::mt19937 rng(12345);
  const auto& scalar = substring_kernels::ScalarKernel();
  for (const auto* kernel : Kernels()) {
    SCOPED_TRACE(kernel->name);
    for (int round = 0; round < 4000; ++round) {
      size_t size = rng() % 300;
      std::unique_ptr<char[]> text(new char[size == 0 ? 1 : size]);
      for (size_t i = 0; i < size; ++i) text[i] = alphabet[rng() % alphabet.size()];
      size_t length = 1 + rng() % 9;
      std::string pattern;
      // Half the patterns are cut from the text, so long patterns hit too.
      if (size >= length && rng() % 2) {
        pattern.assign(text.get() + rng() % (size - length + 1), length);
      } else {
        for (size_t i = 0; i < length; ++i) pattern += alphabet[rng() % alphabet.size()];
      }
      bool fold = rng() % 2;
      size_t first = length == 1 ? 0 : rng() % (length - 1);
      size_t second = length == 1 ? 0 : first + 1 + rng() % (length - 1 - first);
      Prepared p = Prepare(pattern, fold, first, second);
      size_t from = 0;
      for (;;) {
        size_t expected = scalar.find(text.get(), size, from, p.pattern);
        size_t got = kernel->find(text.get(), size, from, p.pattern);
        ASSERT_EQ(got, expected) << "round " << round << " from " << from << " pattern '"
                                 << pattern << "' fold " << fold;
        if (expected == SubstringSearcher::npos) break;
        from = expected + 1;
      }
    }
  }
}

// A hit whose last byte is the last byte of an exactly sized block, at every alignment and across
// the block loop's hand-over to the byte loop.
TEST(SubstringSearchTest, HitEndingAtTheLastByte) {
  for (const auto* kernel : Kernels()) {
    SCOPED_TRACE(kernel->name);
    for (size_t size = 3; size < 200; ++size) {
      for (bool fold : {false, true}) {
        std::unique_ptr<char[]> text(new char[size]);
        std::memset(text.get(), 'x', size);
        std::memcpy(text.get() + size - 3, "aBc", 3);
        Prepared p = Prepare(fold ? "ABC" : "aBc", fold, 0, 2);
        EXPECT_EQ(kernel->find(text.get(), size, 0, p.pattern), size - 3) << size;
        Prepared longer = Prepare("aBcd", fold, 0, 3);
        EXPECT_EQ(kernel->find(text.get(), size, 0, longer.pattern), SubstringSearcher::npos);
      }
    }
  }
}

TEST(SubstringSearchTest, ActiveKernelIsTheBestAvailable) {
  const char* expected = substring_kernels::Avx2Kernel() ? "avx2" : "sse2";
  EXPECT_STREQ(substring_kernels::ActiveKernel().name, expected);
}

}  // namespace
}  // namespace core
