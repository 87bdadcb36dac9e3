// The in-app items of the web service's "message" answer: update notices and messages, each with
// a title, a text, an icon, an optional image and buttons whose actions open a web page, mark the
// item as seen or do nothing, and the reader that turns the answer into these records.
//
// The answer is outside input: the reader keeps every item that reads without fault, drops each
// item that breaks a rule of the format (a required member absent, null or of another type, a
// kind outside its list) and goes on with the next one. It never throws, never recurses on the
// input's nesting and keeps memory proportional to the text (nesting deeper than the format
// needs is skipped while reading). Any thread; the records are plain values.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace online {

// Kind of an item; also the dialog page that shows it (page 0 is an empty page no item uses).
enum class TMSGType : std::int32_t { kUpdate = 1, kMessage = 2, kMessageWide = 3 };

// What one action of a button (or of closing the dialog) does.
enum class TMSGActionKind : std::int32_t { kOpenURL = 0, kSkip = 1, kNothing = 2 };

struct TMSGAction {
  TMSGActionKind Kind = TMSGActionKind::kNothing;
  std::string URL;  // empty when the action has none
};
using TMSGActions = std::vector<TMSGAction>;

struct TMSGButton {
  std::string Caption;
  TMSGActions Actions;
};

// One picture in the three platforms' addresses; only LnxURL is ever fetched.
struct TMSGImageSet {
  std::string MacURL;
  std::string WinURL;
  std::string LnxURL;
};
// Element 0 is the "OneX" set, element 1 the "TwoX" set when the item has one.
using TMSGImageSets = std::vector<TMSGImageSet>;

struct TMSGActionInfo {
  TMSGType Kind = TMSGType::kMessage;
  std::string MinVersion;
  std::string Version;
};

struct TMSGItem {
  std::string UID;
  TMSGActionInfo Action;
  std::string Title;
  std::string Description;
  TMSGImageSets Icon;
  TMSGImageSets Image;  // empty when the item has none
  TMSGButton PrimaryButton;
  TMSGButton SecondaryButton;  // empty when the item has none
  bool HasImage = false;
  bool HasSecondaryButton = false;
  TMSGActions CloseActions;
};
using TMSGItems = std::vector<TMSGItem>;

// "Update", "Message", "MessageWide" (exact letter case); nullopt for any other text.
std::optional<TMSGType> ParseMSGType(std::string_view text);
// "OpenURL", "Skip", "Nothing" (exact letter case); nullopt for any other text.
std::optional<TMSGActionKind> ParseMSGActionKind(std::string_view text);

// Every item of `answer` (a JSON array of item objects) that reads without fault, in answer
// order. Text that is not JSON, or JSON that is not an array, gives no items. When `rejections`
// is given, it receives one line per dropped element: its index, a colon and the reason.
TMSGItems JsonToMSGItems(std::string_view answer, std::vector<std::string>* rejections = nullptr);

}  // namespace online
