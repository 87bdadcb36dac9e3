// The Unicode classes of the linear matcher against RE2's own: for every name, the same code
// points, all 1.1 million of them looked at.
#include "base/unicode_groups.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/regex.h"

namespace base {
namespace {

void AppendUtf8(uint32_t c, std::string* out) {
  if (c < 0x80) {
    *out += static_cast<char>(c);
  } else if (c < 0x800) {
    *out += static_cast<char>(0xc0 | (c >> 6));
    *out += static_cast<char>(0x80 | (c & 0x3f));
  } else if (c < 0x10000) {
    *out += static_cast<char>(0xe0 | (c >> 12));
    *out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
    *out += static_cast<char>(0x80 | (c & 0x3f));
  } else {
    *out += static_cast<char>(0xf0 | (c >> 18));
    *out += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
    *out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
    *out += static_cast<char>(0x80 | (c & 0x3f));
  }
}

// A family of names that share out the code points, each code point belonging to one of them or
// to none, as RE2's own families do (one general category, one script per code point). In the
// text every code point, surrogates included (encoded as UTF-8 encodes the others, as RE2 does
// for its classes), is followed by a NUL and the tag of the name our tables give it, and RE2 must
// read the whole text as pairs of \p{name} and that name's tag: then RE2 gives every code point
// the name we give it. One pass of RE2 for the whole family.
void ExpectFamilyIsRe2s(const std::vector<std::string_view>& names) {
  constexpr uint32_t kCodePoints = 0x110000;
  const size_t none = names.size();
  // Three letters for each name, "A" and the index in base 26.
  auto tag = [](size_t index) {
    return std::string{'A', static_cast<char>('A' + index / 26),
                       static_cast<char>('A' + index % 26)};
  };
  std::vector<uint16_t> owner(kCodePoints, static_cast<uint16_t>(none));
  std::string pattern = "(?:", all = "[^";
  for (size_t i = 0; i < names.size(); ++i) {
    const std::vector<CodePointRange>* ranges = UnicodeGroup(names[i]);
    ASSERT_NE(ranges, nullptr) << names[i];
    for (const CodePointRange& r : *ranges) {
      for (uint32_t c = r.lo; c <= r.hi; ++c) {
        ASSERT_EQ(owner[c], none) << "U+" << std::hex << c << " in two names";
        owner[c] = static_cast<uint16_t>(i);
      }
    }
    pattern += "\\p{" + std::string(names[i]) + "}\\x00" + tag(i) + "|";
    all += "\\p{" + std::string(names[i]) + "}";
  }
  pattern += all + "]\\x00" + tag(none) + ")*";
  std::string text;
  text.reserve(kCodePoints * 8);
  std::vector<uint32_t> offsets(kCodePoints);
  for (uint32_t c = 0; c < kCodePoints; ++c) {
    offsets[c] = static_cast<uint32_t>(text.size());
    AppendUtf8(c, &text);
    text += '\0';
    text += 'A';
    text += static_cast<char>('A' + owner[c] / 26);
    text += static_cast<char>('A' + owner[c] % 26);
  }
  Regex::Options options;
  options.case_sensitive = true;
  // Asked only whether it matches, RE2 answers with its DFA in one pass.
  const Regex whole(pattern + "\\z", options);
  ASSERT_TRUE(whole.ok()) << whole.error();
  if (whole.MatchesAt(text.data(), text.size(), 0, text.size())) return;
  // How far it matches tells the first code point RE2 names otherwise.
  size_t length = 0;
  ASSERT_TRUE(Regex(pattern, options).MatchesAt(text.data(), text.size(), 0, text.size(), &length));
  const uint32_t c = static_cast<uint32_t>(
      std::upper_bound(offsets.begin(), offsets.end(), length) - offsets.begin() - 1);
  ADD_FAILURE() << "U+" << std::hex << c << " is "
                << (owner[c] == none ? "in none" : std::string(names[owner[c]]))
                << " here, not in RE2";
}

TEST(UnicodeGroupsTest, EveryNameHoldsRe2sCodePoints) {
  std::vector<std::string_view> categories, letters, scripts;
  for (std::string_view name : UnicodeGroupNames()) {
    if (name == "Any") continue;
    const bool category =
        name.size() <= 2 && std::string_view("CLMNPSZ").find(name[0]) != std::string_view::npos;
    (category ? name.size() == 1 ? letters : categories : scripts).push_back(name);
  }
  EXPECT_EQ(letters.size(), 7u);
  EXPECT_EQ(categories.size(), 29u);
  EXPECT_GT(scripts.size(), 160u);
  for (const auto* family : {&categories, &letters, &scripts}) ExpectFamilyIsRe2s(*family);
  const std::vector<CodePointRange>* any = UnicodeGroup("Any");
  ASSERT_NE(any, nullptr);
  ASSERT_EQ(any->size(), 1u);
  EXPECT_EQ(any->front().lo, 0u);
  EXPECT_EQ(any->front().hi, 0x10FFFFu);
}

TEST(UnicodeGroupsTest, NamesRe2RefusesAreUnknown) {
  for (const char* name : {"Cn", "LC", "L&", "greek", "Grek", "Unknown", "Zzzz", "", "Latin "}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(Regex("\\p{" + std::string(name) + "}").ok());
    EXPECT_EQ(UnicodeGroup(name), nullptr);
  }
}

}  // namespace
}  // namespace base
