// Defaults and member lists of the settings sections.
#include "app/settings_sections.h"

#include <algorithm>
#include <array>

#include "app/settings_visitor.h"

namespace app {

namespace {

constexpr std::array<std::string_view, 4> kWindowStateNames = {"wsNormal", "wsMinimized",
                                                               "wsMaximized", "wsFullScreen"};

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

void TVantrelViewerStyleSettings::SetDefaults() {
  ContentEven = 0xFAFAFA;
  ContentOdd = 0xFFFFFF;
  TreeLines = 0xD6D6D6;
  InformationPanel = 0xEBEBEB;
  SearchResultsFocused = 0x00CCFF;
  SearchResults = 0x9EECFF;
  String_ = 0x6C3D07;
  Object_ = 0x9C7700;
  Boolean_ = 0xA33485;
  Number_ = 0x006501;
  TextLow = 0xACACAC;
  TextMedium = 0x7C7C7C;
  TextHigh = 0x2E2B29;
  FousedLine = 0xFEE7C7;
  Crem = 0xAD5100;
  ContentEvenDark = 0x26211E;
  ContentOddDark = 0x1F1A17;
  TreeLinesDark = 0x423D3B;
  InformationPanelDark = 0x2E2A29;
  SearchResultsFocusedDark = 0x005D9F;
  SearchResultsDark = 0x13334A;
  StringDark = 0xFEE179;
  ObjectDark = 0xFDB62B;
  BooleanDark = 0xC468FF;
  NumberDark = 0x61E269;
  TextLowDark = 0x737477;
  TextMediumDark = 0xB0AEAD;
  TextHighDark = 0xFFFFFF;
  FousedLineDark = 0x884312;
  CremDark = 0xFDD42E;
  BrandPrimary = 0xBD532D;
  BrandSecondary = 0x00BBFF;
}

void TVantrelViewerStyleSettings::VisitMembers(TSettingsVisitor& visitor) {
  visitor.Int("ContentEven", ContentEven);
  visitor.Int("ContentOdd", ContentOdd);
  visitor.Int("TreeLines", TreeLines);
  visitor.Int("InformationPanel", InformationPanel);
  visitor.Int("SearchResultsFocused", SearchResultsFocused);
  visitor.Int("SearchResults", SearchResults);
  visitor.Int("String_", String_);
  visitor.Int("Object_", Object_);
  visitor.Int("Boolean_", Boolean_);
  visitor.Int("Number_", Number_);
  visitor.Int("TextLow", TextLow);
  visitor.Int("TextMedium", TextMedium);
  visitor.Int("TextHigh", TextHigh);
  visitor.Int("FousedLine", FousedLine);
  visitor.Int("Crem", Crem);
  visitor.Int("ContentEvenDark", ContentEvenDark);
  visitor.Int("ContentOddDark", ContentOddDark);
  visitor.Int("TreeLinesDark", TreeLinesDark);
  visitor.Int("InformationPanelDark", InformationPanelDark);
  visitor.Int("SearchResultsFocusedDark", SearchResultsFocusedDark);
  visitor.Int("SearchResultsDark", SearchResultsDark);
  visitor.Int("StringDark", StringDark);
  visitor.Int("ObjectDark", ObjectDark);
  visitor.Int("BooleanDark", BooleanDark);
  visitor.Int("NumberDark", NumberDark);
  visitor.Int("TextLowDark", TextLowDark);
  visitor.Int("TextMediumDark", TextMediumDark);
  visitor.Int("TextHighDark", TextHighDark);
  visitor.Int("FousedLineDark", FousedLineDark);
  visitor.Int("CremDark", CremDark);
  visitor.Int("BrandPrimary", BrandPrimary);
  visitor.Int("BrandSecondary", BrandSecondary);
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
  list_.clear();
  SetLimit(10);
}

void TVantrelViewerRecentSettings::VisitMembers(TSettingsVisitor& visitor) {
  // The file's list replaces the one held; Limit, which the file holds after it, then trims it
  // through the setter, as members are applied in file order.
  std::vector<std::string> list = list_;
  if (visitor.Texts("List", list)) {
    for (std::string& entry : list) entry = WithoutUrlCredentials(entry);
    list_ = std::move(list);
  }
  std::int32_t limit = limit_;
  if (visitor.Int("Limit", limit)) SetLimit(limit);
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

void TVantrelViewerRecentSettings::SetLimit(std::int32_t limit) {
  if (limit == limit_) return;
  limit_ = limit;
  const std::int64_t keep = std::max<std::int32_t>(limit, 0);
  if (static_cast<std::int64_t>(list_.size()) > keep)
    list_.erase(list_.begin(), list_.end() - keep);
}

void TVantrelUpdateInformation::VisitMembers(TSettingsVisitor& visitor) {
  visitor.Text("MinVersion", MinVersion);
  visitor.Text("Version", Version);
  visitor.Text("Message", Message);
  visitor.Text("URL", URL);
}

}  // namespace app
