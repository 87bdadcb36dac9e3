// Defaults and member lists of the settings sections.
#include "app/settings_sections.h"

#include <algorithm>
#include <array>

#include "app/settings_visitor.h"

namespace app {

namespace {

// The names of TWindowState by position, handed to the Enum visit along with the member's int
// value, so their order must follow the enum's values.
constexpr std::array<std::string_view, 4> kWindowStateNames = {"wsNormal", "wsMinimized",
                                                               "wsMaximized", "wsFullScreen"};

// The characters a scheme may hold after its first one: ASCII letters, digits, '+', '-' and '.',
// tested by plain comparison whatever the locale.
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
  size_t end = entry.find_first_of("/?#", authority);
  if (end == std::string_view::npos) end = entry.size();
  // The host follows the last '@' of the authority; a password may itself hold '@' signs.
  const size_t at = entry.substr(authority, end - authority).rfind('@');
  // With no '@' before the path there is nothing to cut.
  if (at == std::string_view::npos) return std::string(entry);
  std::string result(entry.substr(0, authority));
  result.append(entry.substr(authority + at + 1));
  return result;
}

void TVantrelViewerWindowSettings::SetDefaults() {
  Left = 150;
  Top = 150;
  Width = 600;
  Height = 800;
}

void TVantrelViewerWindowSettings::VisitMembers(TSettingsVisitor& visitor) {
  visitor.Int("Left", Left);
  visitor.Int("Top", Top);
  visitor.Int("Width", Width);
  visitor.Int("Height", Height);
  // WindowState goes through an int copy and is written back only when the Enum visit returns
  // true; otherwise it keeps its value.
  int state = static_cast<int>(WindowState);
  if (visitor.Enum("WindowState", state, kWindowStateNames))
    WindowState = static_cast<TWindowState>(state);
}

void TVantrelViewerViewSettings::SetDefaults() {
  StatusBar = true;
  NodePathStatusBar = true;
}

void TVantrelViewerViewSettings::VisitMembers(TSettingsVisitor& visitor) {
  visitor.Bool("StatusBar", StatusBar);
  visitor.Bool("NodePathStatusBar", NodePathStatusBar);
}

namespace {

// Each colour of the Style section once: its key, its member and its default, in written order.
struct StyleColor {
  std::string_view key;
  TColor TVantrelViewerStyleSettings::*member;
  TColor fallback;
};

using S = TVantrelViewerStyleSettings;

// Both SetDefaults and VisitMembers walk this table, so a new colour's key and default go into a
// single row.
constexpr StyleColor kStyleColors[] = {
    {"ContentEven", &S::ContentEven, 0xFAFAFA},
    {"ContentOdd", &S::ContentOdd, 0xFFFFFF},
    {"TreeLines", &S::TreeLines, 0xD6D6D6},
    {"InformationPanel", &S::InformationPanel, 0xEBEBEB},
    {"SearchResultsFocused", &S::SearchResultsFocused, 0x00CCFF},
    {"SearchResults", &S::SearchResults, 0x9EECFF},
    {"String_", &S::String_, 0x6C3D07},
    {"Object_", &S::Object_, 0x9C7700},
    {"Boolean_", &S::Boolean_, 0xA33485},
    {"Number_", &S::Number_, 0x006501},
    {"TextLow", &S::TextLow, 0xACACAC},
    {"TextMedium", &S::TextMedium, 0x7C7C7C},
    {"TextHigh", &S::TextHigh, 0x2E2B29},
    {"FousedLine", &S::FousedLine, 0xFEE7C7},
    {"Crem", &S::Crem, 0xAD5100},
    {"ContentEvenDark", &S::ContentEvenDark, 0x26211E},
    {"ContentOddDark", &S::ContentOddDark, 0x1F1A17},
    {"TreeLinesDark", &S::TreeLinesDark, 0x423D3B},
    {"InformationPanelDark", &S::InformationPanelDark, 0x2E2A29},
    {"SearchResultsFocusedDark", &S::SearchResultsFocusedDark, 0x005D9F},
    {"SearchResultsDark", &S::SearchResultsDark, 0x13334A},
    {"StringDark", &S::StringDark, 0xFEE179},
    {"ObjectDark", &S::ObjectDark, 0xFDB62B},
    {"BooleanDark", &S::BooleanDark, 0xC468FF},
    {"NumberDark", &S::NumberDark, 0x61E269},
    {"TextLowDark", &S::TextLowDark, 0x737477},
    {"TextMediumDark", &S::TextMediumDark, 0xB0AEAD},
    {"TextHighDark", &S::TextHighDark, 0xFFFFFF},
    {"FousedLineDark", &S::FousedLineDark, 0x884312},
    {"CremDark", &S::CremDark, 0xFDD42E},
    {"BrandPrimary", &S::BrandPrimary, 0xBD532D},
    {"BrandSecondary", &S::BrandSecondary, 0x00BBFF},
};

}  // namespace

void TVantrelViewerStyleSettings::SetDefaults() {
  for (const StyleColor& c : kStyleColors) this->*c.member = c.fallback;
}

void TVantrelViewerStyleSettings::VisitMembers(TSettingsVisitor& visitor) {
  for (const StyleColor& c : kStyleColors) visitor.Int(c.key, this->*c.member);
}

void TVantrelViewerAutoRefreshSettings::SetDefaults() {
  Active = true;
  Silent = true;
  Instant = false;
}

void TVantrelViewerAutoRefreshSettings::VisitMembers(TSettingsVisitor& visitor) {
  visitor.Bool("Active", Active);
  visitor.Bool("Silent", Silent);
  visitor.Bool("Instant", Instant);
}

void TVantrelViewerRecentSettings::SetDefaults() {
  // The list is emptied first, so SetLimit has nothing to trim, even when its early return on an
  // unchanged limit skips the trim.
  list_.clear();
  SetLimit(10);
}

void TVantrelViewerRecentSettings::VisitMembers(TSettingsVisitor& visitor) {
  // The file's list replaces the one held; Limit, which the file holds after it, then trims it
  // through the setter, as members are applied in file order.
  std::vector<std::string> list = list_;
  // The list is read into a copy, so list_ changes only when the Texts visit returns true; each
  // entry read is stripped of URL credentials first.
  if (visitor.Texts("List", list)) {
    for (std::string& entry : list) entry = WithoutUrlCredentials(entry);
    list_ = std::move(list);
  }
  std::int32_t limit = limit_;
  if (visitor.Int("Limit", limit)) SetLimit(limit);
}

// Puts the entry at the back as the newest, and removes a duplicate first, so adding it again
// moves it to the end. With limit 10 and ten other entries, keep is 9: the oldest, at the front,
// goes and ten remain. A limit of 0 or less empties the list before the push.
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

void TVantrelViewerRecentSettings::SetLimit(std::int32_t limit) {
  if (limit == limit_) return;
  limit_ = limit;
  // A negative limit counts as 0 and clears the list; otherwise the newest entries, at the back,
  // stay, so 12 entries at limit 10 lose the first two.
  const std::int64_t keep = std::max<std::int32_t>(limit, 0);
  if (static_cast<std::int64_t>(list_.size()) > keep)
    list_.erase(list_.begin(), list_.end() - keep);
}

// Four texts are visited straight into their members, in the order written.
void TVantrelUpdateInformation::VisitMembers(TSettingsVisitor& visitor) {
  visitor.Text("MinVersion", MinVersion);
  visitor.Text("Version", Version);
  visitor.Text("Message", Message);
  visitor.Text("URL", URL);
}

}  // namespace app
