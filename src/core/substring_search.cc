// SubstringSearcher: pattern preparation and the plain reference kernel.
#include "core/substring_search.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/substring_search_kernels.h"

namespace core {
namespace {

bool IsAsciiLetter(uint8_t c) { return static_cast<uint8_t>((c | 0x20) - 'a') < 26; }

substring_kernels::Pattern MakePattern(const std::string& bytes, const std::string& mask,
                                       size_t first, size_t second, bool folds) {
  substring_kernels::Pattern p;
  p.bytes = reinterpret_cast<const uint8_t*>(bytes.data());
  p.mask = reinterpret_cast<const uint8_t*>(mask.data());
  p.length = bytes.size();
  p.first = first;
  p.second = second;
  p.folds = folds;
  return p;
}

}  // namespace

SubstringSearcher::SubstringSearcher(std::string_view pattern, bool case_sensitive)
    : bytes_(pattern), mask_(pattern.size(), '\0') {
  if (!case_sensitive) {
    for (size_t i = 0; i < bytes_.size(); ++i) {
      uint8_t c = static_cast<uint8_t>(bytes_[i]);
      if (!IsAsciiLetter(c)) continue;
      bytes_[i] = static_cast<char>(c | 0x20);
      mask_[i] = 0x20;
      folds_ = true;
    }
  }
  ChooseFilterBytes();
}

// How common a byte is in JSON text, roughly: structure, digits and the commonest letters of
// English text score high. A folded letter scores as its lower-case form, which dominates.
int SubstringSearcher::Commonness(uint8_t c) {
  if (c >= '0' && c <= '9') return 8;
  if (c >= 0x80) return 3;
  switch (c) {
    case '"': return 9;
    case ':': case ',': return 8;
    case ' ': case 'e': return 7;
    case 'a': case 't': case 'o': case 'i': case 'n': case 's': case 'r': return 6;
    case 'l': case 'c': case 'd': case 'u': case 'm': case 'h': case '.': case '-': case '_':
    case '{': case '}': case '[': case ']': case '\n': case '\t': case '\r': return 5;
    case 'p': case 'g': case 'f': case 'y': case 'b': case 'w': case 'v': case 'k': case '\\':
      return 4;
    default: break;
  }
  if (c >= 'A' && c <= 'Z') return 3;
  return 2;
}

// The block filter compares two bytes of the pattern; the rarer they are, the fewer candidates
// reach the full comparison. Ties keep the classic pair, the first and the last byte.
void SubstringSearcher::ChooseFilterBytes() {
  const size_t n = bytes_.size();
  first_ = second_ = 0;
  if (n < 2) return;
  auto score = [&](size_t i) { return Commonness(static_cast<uint8_t>(bytes_[i])); };
  size_t rare = 0;
  for (size_t i = 1; i < n; ++i) {
    if (score(i) < score(rare) || (score(i) == score(rare) && rare != 0 && i == n - 1)) rare = i;
  }
  // The partner: the rarest other offset, preferring one whose byte differs (two equal bytes
  // pass or fail together more often), then the last or the first byte on ties.
  size_t partner = SIZE_MAX;
  auto better = [&](size_t i, size_t j) {
    if (j == SIZE_MAX) return true;
    bool i_differs = bytes_[i] != bytes_[rare], j_differs = bytes_[j] != bytes_[rare];
    if (i_differs != j_differs) return i_differs;
    if (score(i) != score(j)) return score(i) < score(j);
    return i == n - 1 || (i == 0 && j != n - 1);
  };
  for (size_t i = 0; i < n; ++i) {
    if (i != rare && better(i, partner)) partner = i;
  }
  first_ = std::min(rare, partner);
  second_ = std::max(rare, partner);
}

size_t SubstringSearcher::Find(const char* text, size_t size, size_t from) const {
  if (bytes_.empty()) return npos;
  static const substring_kernels::Kernel& kernel = substring_kernels::ActiveKernel();
  return kernel.find(text, size, from, MakePattern(bytes_, mask_, first_, second_, folds_));
}

namespace substring_kernels {
namespace {

size_t ScalarFind(const char* text, size_t size, size_t from, const Pattern& p) {
  if (p.length == 0 || p.length > size || from > size - p.length) return static_cast<size_t>(-1);
  for (size_t s = from; s <= size - p.length; ++s) {
    size_t i = 0;
    while (i < p.length && (static_cast<uint8_t>(text[s + i]) | p.mask[i]) == p.bytes[i]) ++i;
    if (i == p.length) return s;
  }
  return static_cast<size_t>(-1);
}

}  // namespace

const Kernel& ScalarKernel() {
  static constexpr Kernel kernel{"scalar", ScalarFind};
  return kernel;
}

}  // namespace substring_kernels
}  // namespace core
