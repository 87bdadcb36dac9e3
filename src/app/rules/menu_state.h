// Which of the main window's document commands are enabled, decided from plain facts about the
// document and the tree's focused node. The window gathers the facts, calls these functions and
// copies the result into its menu items; this is the one place the rules live.
//
// Size limits are in bytes of the document buffer: a node's value text, the whole buffer for
// the document. "Larger" means strictly more than the limit, so a document of exactly 128 MiB
// can still be copied.
//
// Pure functions; any thread.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

#include "app/rules/command_id.h"

namespace app {

inline constexpr int64_t kCopyLimitBytes = int64_t{128} << 20;    // 134,217,728
inline constexpr int64_t kExpandLimitBytes = int64_t{10} << 20;   // 10,485,760

// The kind of a value, from its first byte.
enum class NodeValueKind { kNone, kObject, kArray, kString, kNumber, kBoolean, kNull };

// "{" object, "[" array, '"' string, "-", "." or a digit number, t f T F boolean, n N null;
// anything else (or no value text) none.
NodeValueKind NodeValueKindOf(std::string_view value);

// What the rules look at. Without a focused node only HasNode, HasDocument, DocumentLength and
// RefreshKind count.
struct MenuStateFacts {
  bool HasNode = false;
  // A document is shown (also one that shows no node, such as an empty object or array).
  bool HasDocument = false;
  bool HasName = false;          // array items and top-level documents have none
  NodeValueKind Kind = NodeValueKind::kNone;
  int64_t ValueLength = 0;       // bytes of the node's value text
  int64_t DocumentLength = 0;    // bytes of the whole document buffer
  bool BelowTopLevel = false;    // the node's parent is not the tree's root
  bool TreeIsActiveControl = false;
  int32_t RefreshKind = 0;       // 2: a document pasted from the clipboard
};

// The items the rules decide. Find Next and Find Previous belong to the find bar and are not
// among them.
struct MenuState {
  bool EditFindMi = false;
  bool EditCopyDataMi = false;
  bool EditCopyDataAsMi = false;
  bool FileExportDataAsMi = false;
  bool EditCopySelectionNameMi = false;
  bool EditCopySelectionValueMi = false;
  bool EditCopySelectionValueAsMi = false;
  bool FileExportSelectionAsMi = false;
  bool EditCopySelectionPathMI = false;
  bool ViewCollapseCurrentLevelMi = false;
  bool ViewExpandNextLevelMi = false;
  bool ViewExpandAllMi = false;
  bool ViewRefreshDataMi = false;
  bool ViewCollapseAllMi = false;
  bool operator==(const MenuState&) const = default;

  // The states by item, in the order above.
  std::array<std::pair<CommandId, bool>, 14> Items() const;
};

// The items for the focused node. Without one, the items for the whole document (Find, Copy
// Data, Copy Data As, Export Data As, Expand All, Refresh Data, Collapse All) while a document is
// shown, and none otherwise. The four Copy Selection items (Name, Value, Value As, Path) are
// enabled only while the tree is the active control, and Refresh Data never for a clipboard
// document.
MenuState MenuStateFor(const MenuStateFacts& facts);

// The four Copy Selection items, which follow the keyboard focus: while the tree is not the
// active control they are disabled; the rule never enables them.
inline constexpr std::array<CommandId, 4> kCopySelectionItems = {
    CommandId::kEditCopySelectionNameMi, CommandId::kEditCopySelectionValueMi,
    CommandId::kEditCopySelectionValueAsMi, CommandId::kEditCopySelectionPathMI};

// The File menu items that follow whether a load may start (EnableFileMenu); File itself and
// File > Close stay enabled.
inline constexpr std::array<CommandId, 7> kFileMenuLoadItems = {
    CommandId::kFileNewWindowMi,         CommandId::kFileOpenMi,
    CommandId::kFileOpenDirectoryMi,     CommandId::kFileOpenURLMi,
    CommandId::kFileOpenFromClipboardMI, CommandId::kFileOpenRecentMi,
    CommandId::kFileExportSelectionAsMi};

// The items EndLoad disables until a node of the new document is focused.
inline constexpr std::array<CommandId, 5> kSelectionItems = {
    CommandId::kEditCopySelectionNameMi, CommandId::kEditCopySelectionValueMi,
    CommandId::kEditCopySelectionValueAsMi, CommandId::kFileExportSelectionAsMi,
    CommandId::kEditCopySelectionPathMI};

}  // namespace app
