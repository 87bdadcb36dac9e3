// Defaults and member lists of the settings sections.
#include "app/model/settings_sections.h"

#include <algorithm>
#include <array>

#include "app/model/settings_visitor.h"

namespace app {

namespace {

// Indexed by the TWindowState ordinal, so the order must match the enumerators: the writer writes
// names[ordinal] and a name read back becomes its index here.
constexpr std::array<std::string_view, 4> kWindowStateNames = {"wsNormal", "wsMinimized",
                                                               "wsMaximized", "wsFullScreen"};

// Characters allowed in a scheme after its first letter: ASCII letters, digits, '+', '-' and '.'.
bool IsSchemeChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '-' || c == '.';
}

// Length of "scheme://" at the start of `text`, 0 when it does not start with one.
size_t SchemePrefixLength(std::string_view text) {
  if (text.empty() || !((text[0] >= 'a' && text[0] <= 'z') || (text[0] >= 'A' && text[0] <= 'Z')))
    return 0;
  size_t i = 1;
  while (i < text.size() && IsSchemeChar(text[i])) ++i;
  if (text.substr(i, 3) != "://") return 0;
  return i + 3;
}

}  // namespace

std::string WithoutUrlCredentials(std::string_view entry) {
  const size_t authority = SchemePrefixLength(entry);
  if (authority == 0) return std::string(entry);
  // The authority ends at the first '/', '?' or '#', so an '@' in the path or query is never taken
  // for credentials.
  size_t end = entry.find_first_of("/?#", authority);
  if (end == std::string_view::npos) end = entry.size();
  // The host follows the last '@' of the authority; a password may itself hold '@' signs.
  const size_t at = entry.substr(authority, end - authority).rfind('@');
  if (at == std::string_view::npos) return std::string(entry);
  std::string result(entry.substr(0, authority));
  result.append(entry.substr(authority + at + 1));
  return result;
}

void TVantrelViewerWindowSettings::VisitMembers(SettingsVisitor& visitor) {
  visitor.Int("Left", Left, 150);
  visitor.Int("Top", Top, 150);
  visitor.Int("Width", Width, 600);
  visitor.Int("Height", Height, 800);
  // The enum class goes through an int, and it is assigned back only when the visitor reports a
  // replaced value. WindowState names no default, so SetDefaults leaves it as it is.
  int state = static_cast<int>(WindowState);
  if (visitor.Enum("WindowState", state, kWindowStateNames))
    WindowState = static_cast<TWindowState>(state);
}

void TVantrelViewerViewSettings::VisitMembers(SettingsVisitor& visitor) {
  visitor.Bool("StatusBar", StatusBar, true);
  visitor.Bool("NodePathStatusBar", NodePathStatusBar, true);
}

namespace {

// One tree colour of the Style section: its key and default in one table.
struct StyleColor {
  // The JSON key, and the default colour in the $00BBGGRR layout of TColor.
  std::string_view key;
  TColor fallback;
};

// Indexed by core::TreeColor, in written order.
constexpr std::array<StyleColor, core::kTreeColorCount> kLightColors = {{
    {"ContentEven", 0xFAFAFA},
    {"ContentOdd", 0xFFFFFF},
    {"TreeLines", 0xD6D6D6},
    {"InformationPanel", 0xEBEBEB},
    {"SearchResultsFocused", 0x00CCFF},
    {"SearchResults", 0x9EECFF},
    {"String_", 0x6C3D07},
    {"Object_", 0x9C7700},
    {"Boolean_", 0xA33485},
    {"Number_", 0x006501},
    {"TextLow", 0xACACAC},
    {"TextMedium", 0x7C7C7C},
    {"TextHigh", 0x2E2B29},
    {"FousedLine", 0xFEE7C7},
    {"Crem", 0xAD5100},
}};

// Same index order as kLightColors. All dark keys are written after all light keys.
constexpr std::array<StyleColor, core::kTreeColorCount> kDarkColors = {{
    {"ContentEvenDark", 0x26211E},
    {"ContentOddDark", 0x1F1A17},
    {"TreeLinesDark", 0x423D3B},
    {"InformationPanelDark", 0x2E2A29},
    {"SearchResultsFocusedDark", 0x005D9F},
    {"SearchResultsDark", 0x13334A},
    {"StringDark", 0xFEE179},
    {"ObjectDark", 0xFDB62B},
    {"BooleanDark", 0xC468FF},
    {"NumberDark", 0x61E269},
    {"TextLowDark", 0x737477},
    {"TextMediumDark", 0xB0AEAD},
    {"TextHighDark", 0xFFFFFF},
    {"FousedLineDark", 0x884312},
    {"CremDark", 0xFDD42E},
}};

// Picks the table by `dark` and indexes it by the colour's ordinal.
const StyleColor& StyleEntry(core::TreeColor color, bool dark) {
  return (dark ? kDarkColors : kLightColors)[static_cast<size_t>(color)];
}

}  // namespace

std::string_view TVantrelViewerStyleSettings::LightKey(core::TreeColor color) {
  return StyleEntry(color, false).key;
}

std::string_view TVantrelViewerStyleSettings::DarkKey(core::TreeColor color) {
  return StyleEntry(color, true).key;
}

TColor TVantrelViewerStyleSettings::DefaultColor(core::TreeColor color, bool dark) {
  return StyleEntry(color, dark).fallback;
}

// Colors.light[i] and Colors.dark[i] pair with entry i of their tables, so the file holds the
// fifteen light keys, then the fifteen dark keys, then the two brand colours.
void TVantrelViewerStyleSettings::VisitMembers(SettingsVisitor& visitor) {
  for (size_t i = 0; i < core::kTreeColorCount; ++i)
    visitor.Int(kLightColors[i].key, Colors.light[i], kLightColors[i].fallback);
  for (size_t i = 0; i < core::kTreeColorCount; ++i)
    visitor.Int(kDarkColors[i].key, Colors.dark[i], kDarkColors[i].fallback);
  visitor.Int("BrandPrimary", BrandPrimary, 0xBD532D);
  visitor.Int("BrandSecondary", BrandSecondary, 0x00BBFF);
}

void TVantrelViewerAutoRefreshSettings::VisitMembers(SettingsVisitor& visitor) {
  visitor.Bool("Active", Active, true);
  visitor.Bool("Silent", Silent, true);
  visitor.Bool("Instant", Instant, false);
}

void TVantrelViewerRecentSettings::VisitMembers(SettingsVisitor& visitor) {
  // The file's list replaces the one held (a visitor replaces a member only with a whole value,
  // so the list is handed over as it is, never copied: it may hold a million entries); Limit,
  // which the file holds after it, then trims it through the setter, as members are applied in
  // file order.
  if (visitor.Texts("List", list_, {})) {
    // Runs only when the list was replaced, which is also the case when the defaults visitor puts
    // in the empty list. Only entries holding '@' are rebuilt, so a long list of plain paths costs
    // no new strings.
    for (std::string& entry : list_)
      if (entry.find('@') != std::string::npos) entry = WithoutUrlCredentials(entry);
  }
  // A copy, so that limit_ still holds the old value when SetLimit compares. If the visitor wrote
  // limit_ itself, SetLimit would see no change and would not trim.
  std::int32_t limit = limit_;
  // The defaults visitor puts 10 in and returns true, so SetDefaults also runs SetLimit(10).
  if (visitor.Int("Limit", limit, 10)) SetLimit(limit);
}

void TVantrelViewerRecentSettings::Add(std::string_view entry) {
  const std::string clean = WithoutUrlCredentials(entry);
  const auto same = std::find(list_.begin(), list_.end(), clean);
  if (same != list_.end()) list_.erase(same);
  // 64-bit so that a limit of INT32_MIN cannot overflow.
  const std::int64_t keep = std::max<std::int64_t>(std::int64_t{limit_} - 1, 0);
  if (static_cast<std::int64_t>(list_.size()) > keep)
    list_.erase(list_.begin(), list_.end() - keep);
  list_.push_back(clean);
}

size_t TVantrelViewerRecentSettings::FirstShown() const {
  // With 250 entries and Limit 1000, shown is 100, so the result is 150. With 5 entries and Limit
  // 10 the result is 0. A negative Limit shows nothing and returns the list size.
  const size_t shown =
      std::min(static_cast<size_t>(std::max<std::int32_t>(limit_, 0)), kMaxRecentShown);
  return list_.size() - std::min(list_.size(), shown);
}

void TVantrelViewerRecentSettings::DropOldest(size_t count) {
  // Clamped so that a count larger than the list empties it.
  count = std::min(count, list_.size());
  list_.erase(list_.begin(), list_.begin() + static_cast<std::ptrdiff_t>(count));
}

void TVantrelViewerRecentSettings::SetLimit(std::int32_t limit) {
  if (limit == limit_) return;
  limit_ = limit;
  // A negative limit counts as 0 and empties the list. Limit 3 with 5 entries drops the 2 oldest.
  const std::int64_t keep = std::max<std::int32_t>(limit, 0);
  if (static_cast<std::int64_t>(list_.size()) > keep)
    list_.erase(list_.begin(), list_.end() - keep);
}

// Text members name no default, so SetDefaults leaves these fields as they are.
void TVantrelUpdateInformation::VisitMembers(SettingsVisitor& visitor) {
  visitor.Text("MinVersion", MinVersion);
  visitor.Text("Version", Version);
  visitor.Text("Message", Message);
  visitor.Text("URL", URL);
}

namespace {

// The plain calls return false without touching the value, so members listed without a default
// keep it. Each Default* override puts the fallback in and returns true, so the setter logic that
// a section runs on a true result also runs for defaults.
class DefaultsVisitor final : public SettingsVisitor {
 public:
  bool Text(std::string_view, std::string&) override { return false; }
  bool Int(std::string_view, std::int32_t&) override { return false; }
  bool KeptInt(std::string_view, KeptIntValue&) override { return false; }
  bool Bool(std::string_view, bool&) override { return false; }
  bool Texts(std::string_view, std::vector<std::string>&) override { return false; }
  bool Enum(std::string_view, int&, std::span<const std::string_view>) override { return false; }
  // Recurses with this same visitor, so the defaults of nested sections are set too.
  void Section(std::string_view, SettingsObject& section) override { section.VisitMembers(*this); }

 protected:
  bool DefaultInt(std::string_view, std::int32_t& value, std::int32_t fallback) override {
    value = fallback;
    return true;
  }
  bool DefaultKeptInt(std::string_view, KeptIntValue& value, std::int32_t fallback) override {
    value = fallback;
    return true;
  }
  bool DefaultBool(std::string_view, bool& value, bool fallback) override {
    value = fallback;
    return true;
  }
  bool DefaultTexts(std::string_view, std::vector<std::string>& value,
                    const std::vector<std::string>& fallback) override {
    value = fallback;
    return true;
  }
};

}  // namespace

// Walks the whole member list once.
void SetDefaultsOf(SettingsObject& object) {
  DefaultsVisitor visitor;
  object.VisitMembers(visitor);
}

}  // namespace app
