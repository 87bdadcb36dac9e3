// Which of the main window's commands are enabled. One function (MenuStateFor) computes the
// state of every command from plain facts about the window: the document and the tree's focused
// node, the search, and whether a load or the open-URL flow holds the menus. The window keeps the
// facts, changes them as its loads, downloads, searches and focus changes go, and applies the
// whole result to its menu bar in one place; nothing else enables or disables a command.
//
// Size limits are in bytes of the document buffer: a node's value text, the whole buffer for
// the document. "Larger" means strictly more than the limit, so a document of exactly 128 MiB
// can still be copied.
//
// Pure functions; any thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "app/rules/command_id.h"
#include "app/rules/document_kind.h"
#include "core/node_texts.h"

namespace app {

inline constexpr int64_t kCopyLimitBytes = int64_t{128} << 20;    // 134,217,728
inline constexpr int64_t kExpandLimitBytes = int64_t{10} << 20;   // 10,485,760

// What the tree last reported: its focused node and the document it shows. Without a focused
// node only HasNode, HasDocument and DocumentLength count.
struct FocusFacts {
  bool HasNode = false;
  // A document is shown (also one that shows no node, such as an empty object or array).
  bool HasDocument = false;
  bool HasName = false;          // array items and top-level documents have none
  core::CellValueKind Kind = core::CellValueKind::kOther;  // core::ValueKindOf its value text
  int64_t ValueLength = 0;       // bytes of the node's value text
  int64_t DocumentLength = 0;    // bytes of the whole document buffer
  bool BelowTopLevel = false;    // the node's parent is not the tree's root
  // The tree was the active control when it reported, and has kept the keyboard focus since (a
  // move of the focus elsewhere clears it; coming back does not set it again).
  bool TreeIsActiveControl = false;
};

struct MenuStateFacts {
  FocusFacts Focus;
  // What the window's document is (its RefreshKind).
  DocumentKind RefreshKind = DocumentKind::kNone;
  // The kind changed after the tree's last report: Refresh Data follows the kind alone, on for
  // files and off for the clipboard, until the tree reports again.
  bool RefreshKindChanged = false;
  // A load ended after the tree's last report: the selection commands wait for its next one.
  bool SelectionPending = false;
  // A load runs, or the open-URL flow holds the menus while its dialog or download runs: the
  // menus of the menu bar (except File) and the File menu's load commands are off. The end of a
  // load lets them go, whoever held them.
  bool MenusHeld = false;
  // The find bar's say on stepping through the matches: a search text stands, then the view's
  // last report.
  bool CanFindNext = false;
  bool CanFindPrev = false;
};

// The enabled state of every command, indexed by CommandId.
class MenuState {
 public:
  // Every command enabled.
  MenuState() { enabled_.fill(true); }
  bool Enabled(CommandId id) const { return enabled_[static_cast<size_t>(id)]; }
  void Set(CommandId id, bool enabled) { enabled_[static_cast<size_t>(id)] = enabled; }
  bool operator==(const MenuState&) const = default;

 private:
  std::array<bool, kCommandCount> enabled_;
};

// Every command's state. Commands no rule below names are always enabled.
//
// The document's items (kDocumentItems) follow the focused node; without one, the items for the
// whole document (Find, Copy Data, Copy Data As, Export Data As, Expand All, Refresh Data,
// Collapse All) while a document is shown, and none otherwise. The four Copy Selection items
// (Name, Value, Value As, Path) are enabled only while the tree is the active control, the
// selection items (kSelectionItems) not while SelectionPending, and Refresh Data never for a
// clipboard document. Find Next and Find Previous are the find bar's. The menus (kMenuBarMenus)
// and the load commands (kFileMenuLoadItems) are off while MenusHeld; File and File > Close
// never are.
MenuState MenuStateFor(const MenuStateFacts& facts);

// The menus of the menu bar.
inline constexpr std::array<CommandId, 5> kMenuBarMenus = {CommandId::kFileMacMi,
                                                           CommandId::kFileMi, CommandId::kEditMi,
                                                           CommandId::kViewMi, CommandId::kHelpMi};

// The items decided by the focused node and the document.
inline constexpr std::array<CommandId, 14> kDocumentItems = {CommandId::kEditFindMi,
                                                             CommandId::kEditCopyDataMi,
                                                             CommandId::kEditCopyDataAsMi,
                                                             CommandId::kFileExportDataAsMi,
                                                             CommandId::kEditCopySelectionNameMi,
                                                             CommandId::kEditCopySelectionValueMi,
                                                             CommandId::kEditCopySelectionValueAsMi,
                                                             CommandId::kFileExportSelectionAsMi,
                                                             CommandId::kEditCopySelectionPathMI,
                                                             CommandId::kViewCollapseCurrentLevelMi,
                                                             CommandId::kViewExpandNextLevelMi,
                                                             CommandId::kViewExpandAllMi,
                                                             CommandId::kViewRefreshDataMi,
                                                             CommandId::kViewCollapseAllMi};

// The four Copy Selection items, which follow the keyboard focus: while the tree is not the
// active control they are disabled.
inline constexpr std::array<CommandId, 4> kCopySelectionItems = {
    CommandId::kEditCopySelectionNameMi, CommandId::kEditCopySelectionValueMi,
    CommandId::kEditCopySelectionValueAsMi, CommandId::kEditCopySelectionPathMI};

// The File menu items that start a load (or open a window), off while the menus are held.
inline constexpr std::array<CommandId, 6> kFileMenuLoadItems = {
    CommandId::kFileNewWindowMi,         CommandId::kFileOpenMi,
    CommandId::kFileOpenDirectoryMi,     CommandId::kFileOpenURLMi,
    CommandId::kFileOpenFromClipboardMI, CommandId::kFileOpenRecentMi};

// The items the end of a load disables until a node of the new document is focused.
inline constexpr std::array<CommandId, 5> kSelectionItems = {
    CommandId::kEditCopySelectionNameMi, CommandId::kEditCopySelectionValueMi,
    CommandId::kEditCopySelectionValueAsMi, CommandId::kFileExportSelectionAsMi,
    CommandId::kEditCopySelectionPathMI};

}  // namespace app
