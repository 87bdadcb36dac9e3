// The fifteen colours of the document tree, each with a light value and a dark twin.
//
// One enumeration names them for everyone who handles them: the settings' Style section (which
// stores each under its own key with its default), the tree control (which paints with the light
// table or, in a dark theme, the dark one) and the Preferences window (which edits the two row
// colours of the theme in force). Values are $00BBGGRR, red in the low byte. Header only, so the
// headless settings can use it without linking the core.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace core {

// In the order of the settings file.
enum class TreeColor {
  kContentEven,           // rows with an even visible row number
  kContentOdd,            // rows with an odd visible row number
  kTreeLines,             // tree lines
  kInformationPanel,      // not used by the tree
  kSearchResultsFocused,  // background of the current match
  kSearchResults,         // background of the other matches
  kString,                // string values
  kObject,                // object and array summaries
  kBoolean,               // true, false and null
  kNumber,                // numbers
  kTextLow,               // not used by the tree
  kTextMedium,            // tree lines of the focused node's branch
  kTextHigh,              // labels in the name-value mode
  kFousedLine,            // not used by the tree
  kCrem,                  // not used by the tree
};

inline constexpr size_t kTreeColorCount = 15;

// The light table and the dark table.
struct TreeColors {
  std::array<std::int32_t, kTreeColorCount> light{};
  std::array<std::int32_t, kTreeColorCount> dark{};

  std::int32_t Get(TreeColor color, bool in_dark) const {
    return (in_dark ? dark : light)[static_cast<size_t>(color)];
  }
  std::int32_t& At(TreeColor color, bool in_dark) {
    return (in_dark ? dark : light)[static_cast<size_t>(color)];
  }
  bool operator==(const TreeColors&) const = default;
};

}  // namespace core
