// The sections of the viewer's settings: window placement, bars, colours, auto-refresh, the
// recent list and the last update answer of the web service.
//
// A section is a plain object of public members. A new section holds zeros and empty texts;
// SetDefaults puts in the defaults that Config.json falls back to. Members are touched on the
// main thread only. VisitMembers lists the persisted members in their written order, each with
// its default (see settings_visitor.h); the members below are declared in that same order.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/settings_visitor.h"
#include "core/tree_color.h"

namespace app {

// A colour as the settings store it: $00BBGGRR, red in the low byte.
using TColor = std::int32_t;

// Window state of the last saved placement; written, never applied.
enum class TWindowState { wsNormal, wsMinimized, wsMaximized, wsFullScreen };

// Base of the sections.
class TVantrelSettings : public SettingsObject {
 public:
  // Puts the defaults named in the section's member list in; members without a default keep
  // their value.
  virtual void SetDefaults() { SetDefaultsOf(*this); }
};

// Last placement of a main window, in pixels.
class TVantrelViewerWindowSettings : public TVantrelSettings {
 public:
  void VisitMembers(SettingsVisitor& visitor) override;  // 150, 150, 600 x 800; no WindowState

  std::int32_t Left = 0;
  std::int32_t Top = 0;
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  TWindowState WindowState = TWindowState::wsNormal;
};

// Which bars the main windows show.
class TVantrelViewerViewSettings : public TVantrelSettings {
 public:
  void VisitMembers(SettingsVisitor& visitor) override;  // both true

  bool StatusBar = false;
  bool NodePathStatusBar = false;
};

// Colours of the tree control and the window: the fifteen tree colours, each stored under its
// light key ("ContentEven", the four type colours with a trailing underscore: "String_") and its
// dark key ("ContentEvenDark", "StringDark"), then BrandPrimary and BrandSecondary, which are
// kept and written but read by no feature.
class TVantrelViewerStyleSettings : public TVantrelSettings {
 public:
  void VisitMembers(SettingsVisitor& visitor) override;

  // The stored light key of `color` and its dark key.
  static std::string_view LightKey(core::TreeColor color);
  static std::string_view DarkKey(core::TreeColor color);
  // The default of `color` in the light or the dark table.
  static TColor DefaultColor(core::TreeColor color, bool dark);

  core::TreeColors Colors;
  TColor BrandPrimary = 0;
  TColor BrandSecondary = 0;
};

// How an open document follows changes of its files: Active watches at all, Silent reloads
// without asking, Instant reloads at once instead of at the next activation.
class TVantrelViewerAutoRefreshSettings : public TVantrelSettings {
 public:
  void VisitMembers(SettingsVisitor& visitor) override;  // true, true, false

  bool Active = false;
  bool Silent = false;
  bool Instant = false;
};

// The Open Recent list, oldest entry first. Entries are full file paths or URLs; a URL entry
// never holds "user:password@" (it is removed on the way in, also from a hand-edited file).
//
// The list keeps up to Limit entries, however large, but the menu shows at most
// kMaxRecentShown of them: a menu is a column of widgets that the toolkit builds one by one, so a
// limit of a million would make every window's start and close take minutes and give a menu
// nobody can scroll through. A hundred is more than any screen shows at once and any limit
// people set for a menu, and costs a few milliseconds to build.
class TVantrelViewerRecentSettings : public TVantrelSettings {
 public:
  static constexpr size_t kMaxRecentShown = 100;

  void VisitMembers(SettingsVisitor& visitor) override;  // empty list, SetLimit(10)

  const std::vector<std::string>& List() const { return list_; }
  std::int32_t Limit() const { return limit_; }
  // Index of the oldest entry the Open Recent menu shows: the menu shows the newest Limit
  // entries at most (kMaxRecentShown at most), whatever the length of a stored list that no add
  // has trimmed yet.
  size_t FirstShown() const;
  // Drops the `count` oldest entries (all of them when there are fewer).
  void DropOldest(size_t count);

  // Moves `entry` to the newest place: drops an equal entry (exact comparison), drops the
  // oldest entries until at most Limit - 1 remain, then appends it. So the list holds it once,
  // and at most Limit entries when Limit is at least 1 (the new entry alone when it is not).
  void Add(std::string_view entry);
  // A changed limit drops the oldest entries until at most `limit` remain (all when limit <= 0);
  // an unchanged limit leaves the list alone, even when it is longer.
  void SetLimit(std::int32_t limit);

 private:
  std::vector<std::string> list_;
  std::int32_t limit_ = 0;
};

// The last update answer of the web service. It has no defaults: empty until an answer or the
// file fills it.
class TVantrelUpdateInformation : public TVantrelSettings {
 public:
  void VisitMembers(SettingsVisitor& visitor) override;

  std::string MinVersion;
  std::string Version;
  std::string Message;
  std::string URL;
};

// `entry` without the "user:password@" part of a URL's authority; other texts unchanged.
std::string WithoutUrlCredentials(std::string_view entry);

}  // namespace app
