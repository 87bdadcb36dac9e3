#include "base/document_buffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/huge_page_policy.h"

namespace base {
namespace {

// Every reader relies on the NUL and the zero padding after the text, whatever was done to it.
void ExpectPadded(const DocumentBuffer& b) {
  for (size_t i = 0; i < DocumentBuffer::kPadding; ++i) ASSERT_EQ(b.data()[b.size() + i], 0) << i;
}

TEST(DocumentBuffer, PaddingHoldsAfterEveryChange) {
  auto owned = DocumentBuffer::Allocate(5);
  std::memcpy(owned->mutable_data(), "\xEF\xBB\xBF[1]", 5);
  ExpectPadded(*owned);
  owned->DropPrefix(3);
  EXPECT_EQ(owned->view(), "[1");
  ExpectPadded(*owned);
  owned->Truncate(1);
  EXPECT_EQ(owned->view(), "[");
  ExpectPadded(*owned);
  owned->Truncate(7);  // never grows
  EXPECT_EQ(owned->size(), 1u);
}

TEST(DocumentBuffer, EmptyAndCopiedText) {
  auto empty = DocumentBuffer::FromString("");
  EXPECT_EQ(empty->size(), 0u);
  ExpectPadded(*empty);
  auto text = DocumentBuffer::FromString("{\"a\":1}");
  EXPECT_EQ(text->view(), "{\"a\":1}");
  ExpectPadded(*text);
}

// Fills a fresh buffer of `size` bytes, then drops a mark and cuts it, checking the padding.
void ExpectPaddedThroughEdits(size_t size) {
  auto owned = DocumentBuffer::Allocate(size);
  ExpectPadded(*owned);
  std::memset(owned->mutable_data(), 'x', size);
  ExpectPadded(*owned);
  owned->DropPrefix(3);
  ExpectPadded(*owned);
  owned->Truncate(1000);
  ExpectPadded(*owned);
  EXPECT_EQ(owned->view(), std::string(1000, 'x'));
}

TEST(DocumentBuffer, LargeBuffersAreMappedAndPaddedToo) {
  // Large buffers take another allocation path; the padding rule must hold there as well.
  for (size_t size : {size_t{32} << 20, (size_t{48} << 20) + 13}) ExpectPaddedThroughEdits(size);
}

TEST(DocumentBuffer, MappedBuffersKeepThePaddingWithAndWithoutHugePages) {
  // Buffers from kMappedMinimum up are mappings of their own, advised or not by the system's
  // state; every way must hand out the same padded text.
  for (HugePageOverride advice :
       {HugePageOverride::kAuto, HugePageOverride::kAlways, HugePageOverride::kNever}) {
    SetHugePageOverride(advice);
    for (size_t size : {DocumentBuffer::kMappedMinimum, DocumentBuffer::kMappedMinimum + 13}) {
      ExpectPaddedThroughEdits(size);
    }
    auto owned = DocumentBuffer::Allocate(DocumentBuffer::kMappedMinimum);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(owned->data()) % kHugePageSize, 0u);
    if (advice == HugePageOverride::kNever) {
      EXPECT_EQ(owned->huge_page_bytes(), 0u);
    }
  }
  SetHugePageOverride(HugePageOverride::kAuto);
}

}  // namespace
}  // namespace base
