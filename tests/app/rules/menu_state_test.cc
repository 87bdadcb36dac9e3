// Menu state: the focused node (size limits, node kinds, focus, clipboard documents), and the
// window's facts across the whole menu (held menus, the end of a load, the refresh kind, the
// find bar's steps).
#include "app/rules/menu_state.h"

#include <gtest/gtest.h>

#include <set>
#include <initializer_list>
#include <string>
#include <vector>

namespace app {
namespace {

// The kind is decided by the first byte alone. "new Date(1)" counts as null because it starts with
// 'n', and 'T' or 'F' is boolean in either case. A leading '+', a single quote, a slash or empty
// text gives kOther.
TEST(ValueKindOfTest, FirstByteDecides) {
  const struct {
    const char* value;
    core::CellValueKind kind;
  } cases[] = {
      {"{}", core::CellValueKind::kObject},      {"[1]", core::CellValueKind::kArray},
      {"\"s\"", core::CellValueKind::kString},   {"-1", core::CellValueKind::kNumber},
      {".5", core::CellValueKind::kNumber},      {"0", core::CellValueKind::kNumber},
      {"9e3", core::CellValueKind::kNumber},     {"true", core::CellValueKind::kBoolean},
      {"False", core::CellValueKind::kBoolean},  {"T", core::CellValueKind::kBoolean},
      {"null", core::CellValueKind::kNull},      {"NULL", core::CellValueKind::kNull},
      {"'single'", core::CellValueKind::kOther}, {"new Date(1)", core::CellValueKind::kNull},
      {"/re/", core::CellValueKind::kOther},     {"", core::CellValueKind::kOther},
      {"+1", core::CellValueKind::kOther},
  };
  for (const auto& c : cases) EXPECT_EQ(core::ValueKindOf(c.value), c.kind) << c.value;
}

using enum CommandId;

// The enabled document items of a state.
std::set<CommandId> Enabled(const MenuState& state) {
  // Only the document items are looked at. Commands outside kDocumentItems never appear in the
  // result.
  std::set<CommandId> ids;
  for (CommandId id : kDocumentItems) {
    if (state.Enabled(id)) ids.insert(id);
  }
  return ids;
}

// Short aliases for the expand-all limit (10 MiB) and the copy limit (128 MiB), pinned just below.
constexpr int64_t k10 = kExpandLimitBytes;
constexpr int64_t k128 = kCopyLimitBytes;

// A length equal to a limit is still allowed, and one byte more disables the item. Expanding
// checks the document length against 10 MiB. Copying data checks the document length against 128
// MiB, and copying the value checks the value length. So a document of k128 + 1 with a value of
// k128 disables copying data but not copying the value.
TEST(MenuStateTest, LimitsAreStrictlyMore) {
  EXPECT_EQ(k10, 10485760);
  EXPECT_EQ(k128, 134217728);
  const struct {
    int64_t document, value;
    bool copy_data, copy_value, expand_all;
  } cases[] = {
      {k10, k10, true, true, true},
      {k10 + 1, k10 + 1, true, true, false},
      {k128, k128, true, true, false},
      {k128 + 1, k128, false, true, false},
      {k128 + 1, k128 + 1, false, false, false},
      {0, 0, true, true, true},
  };
  for (const auto& c : cases) {
    MenuStateFacts facts;
    facts.Focus.HasNode = true;
    facts.Focus.Kind = core::CellValueKind::kObject;
    facts.Focus.DocumentLength = c.document;
    facts.Focus.ValueLength = c.value;
    facts.Focus.TreeIsActiveControl = true;
    facts.RefreshKind = DocumentKind::kFiles;
    const MenuState s = MenuStateFor(facts);
    EXPECT_EQ(s.Enabled(kEditCopyDataMi), c.copy_data) << c.document;
    EXPECT_EQ(s.Enabled(kEditCopyDataAsMi), c.copy_data) << c.document;
    EXPECT_EQ(s.Enabled(kEditCopySelectionValueMi), c.copy_value) << c.value;
    EXPECT_EQ(s.Enabled(kEditCopySelectionValueAsMi), c.copy_value) << c.value;
    EXPECT_EQ(s.Enabled(kViewExpandAllMi), c.expand_all) << c.document;
    EXPECT_EQ(s.Enabled(kViewExpandNextLevelMi), c.expand_all) << c.document;
  }
}

// The base is a named node with small lengths, focused in the active tree, in a file document.
// Each case changes one or two facts from it.
TEST(MenuStateTest, ItemsForNodeKindsFocusAndDocumentKind) {
  MenuStateFacts base;
  base.Focus.HasNode = true;
  base.Focus.HasName = true;
  base.Focus.DocumentLength = 100;
  base.Focus.ValueLength = 10;
  base.Focus.TreeIsActiveControl = true;
  base.RefreshKind = DocumentKind::kFiles;

  // These items are enabled in every case below that shows a node or a document.
  const std::set<CommandId> always = {kEditFindMi,     kEditCopyDataMi,  kEditCopyDataAsMi,
                                        kFileExportDataAsMi, kViewExpandAllMi, kViewCollapseAllMi};
  auto with = [&always](std::set<CommandId> extra) {
    extra.insert(always.begin(), always.end());
    return extra;
  };

  struct Case {
    const char* what;
    MenuStateFacts facts;
    std::set<CommandId> enabled;
  };
  std::vector<Case> cases;

  MenuStateFacts member_object = base;
  member_object.Focus.Kind = core::CellValueKind::kObject;
  member_object.Focus.BelowTopLevel = true;
  cases.push_back({"member object below the top", member_object,
                   with({kEditCopySelectionNameMi, kEditCopySelectionValueMi,
                         kEditCopySelectionValueAsMi, kFileExportSelectionAsMi,
                         kEditCopySelectionPathMI, kViewCollapseCurrentLevelMi,
                         kViewExpandNextLevelMi, kViewRefreshDataMi})});

  // A string with no name has no copy-name item. Being a scalar, it also has no value-as,
  // export-selection or expand-next-level items.
  MenuStateFacts array_item = base;
  array_item.Focus.HasName = false;
  array_item.Focus.Kind = core::CellValueKind::kString;
  array_item.Focus.BelowTopLevel = true;
  cases.push_back({"string array item", array_item,
                   with({kEditCopySelectionValueMi, kEditCopySelectionPathMI,
                         kViewCollapseCurrentLevelMi, kViewRefreshDataMi})});

  // A top-level node cannot collapse the current level. Without a name it cannot copy a name
  // either.
  MenuStateFacts top_array = base;
  top_array.Focus.HasName = false;
  top_array.Focus.Kind = core::CellValueKind::kArray;
  cases.push_back({"top-level array", top_array,
                   with({kEditCopySelectionValueMi, kEditCopySelectionValueAsMi,
                         kFileExportSelectionAsMi, kEditCopySelectionPathMI,
                         kViewExpandNextLevelMi, kViewRefreshDataMi})});

  // When the tree is not the active control, the copy-selection items go off, while export and the
  // view items stay on.
  MenuStateFacts unfocused = member_object;
  unfocused.Focus.TreeIsActiveControl = false;
  cases.push_back({"tree not the active control", unfocused,
                   with({kFileExportSelectionAsMi, kViewCollapseCurrentLevelMi,
                         kViewExpandNextLevelMi, kViewRefreshDataMi})});

  // A clipboard document has no source to read again, so Refresh is disabled.
  MenuStateFacts pasted = member_object;
  pasted.RefreshKind = DocumentKind::kClipboard;
  cases.push_back({"clipboard document", pasted,
                   with({kEditCopySelectionNameMi, kEditCopySelectionValueMi,
                         kEditCopySelectionValueAsMi, kFileExportSelectionAsMi,
                         kEditCopySelectionPathMI, kViewCollapseCurrentLevelMi,
                         kViewExpandNextLevelMi})});

  // With no node and no document, no document item is enabled.
  MenuStateFacts no_node = member_object;
  no_node.Focus.HasNode = false;
  cases.push_back({"no node", no_node, {}});

  // An empty object or array shows no node: the whole document can still be searched, copied,
  // exported and refreshed.
  MenuStateFacts empty_document = no_node;
  // Setting HasDocument alone brings back the always-enabled items and Refresh.
  empty_document.Focus.HasDocument = true;
  cases.push_back({"document without a node", empty_document, with({kViewRefreshDataMi})});

  for (const Case& c : cases) EXPECT_EQ(Enabled(MenuStateFor(c.facts)), c.enabled) << c.what;
}

// Every command the rules leave disabled, across the whole menu.
std::set<CommandId> Disabled(const MenuState& state) {
  // Sweeps every command id, not only the document items, so the held menus and the find steps are
  // covered too.
  std::set<CommandId> ids;
  for (size_t i = 0; i < kCommandCount; ++i) {
    const auto id = static_cast<CommandId>(i);
    if (!state.Enabled(id)) ids.insert(id);
  }
  return ids;
}

TEST(MenuStateTest, WindowFactsAcrossTheWholeMenu) {
  // The find steps stay disabled unless the facts report a next or previous match.
  const std::set<CommandId> steps = {kEditFindNextMi, kEditFindPrevMi};
  // The items that MenusHeld disables: the top-level menus and the ways of opening a new document.
  const std::set<CommandId> held = {kFileMacMi,
                                    kEditMi,
                                    kViewMi,
                                    kHelpMi,
                                    kFileNewWindowMi,
                                    kFileOpenMi,
                                    kFileOpenDirectoryMi,
                                    kFileOpenURLMi,
                                    kFileOpenFromClipboardMI,
                                    kFileOpenRecentMi};
  auto join = [](std::initializer_list<std::set<CommandId>> parts) {
    std::set<CommandId> all;
    for (const auto& part : parts) all.insert(part.begin(), part.end());
    return all;
  };
  const std::set<CommandId> document(kDocumentItems.begin(), kDocumentItems.end());
  const std::set<CommandId> selection(kSelectionItems.begin(), kSelectionItems.end());

  // Default-constructed facts stand for the welcome page with nothing loaded.
  MenuStateFacts welcome;
  MenuStateFacts shown;  // a member object below the top, focused in the active tree
  shown.Focus.HasNode = true;
  shown.Focus.HasName = true;
  shown.Focus.Kind = core::CellValueKind::kObject;
  shown.Focus.BelowTopLevel = true;
  shown.Focus.TreeIsActiveControl = true;
  shown.RefreshKind = DocumentKind::kFiles;

  struct Case {
    const char* what;
    MenuStateFacts facts;
    std::set<CommandId> disabled;
  };
  std::vector<Case> cases = {{"welcome page", welcome, join({document, steps})},
                             {"document shown", shown, steps}};
  MenuStateFacts c = welcome;
  c.MenusHeld = true;
  cases.push_back({"load on the welcome page", c, join({document, steps, held})});
  c = shown;
  c.MenusHeld = true;
  // The document's items stay as the tree reported them; File and File > Close stay on.
  cases.push_back({"URL flow holding the menus over a document", c, join({steps, held})});
  c = shown;
  c.SelectionPending = true;
  // While a selection is pending after a load, the selection items are disabled on top of the find
  // steps.
  cases.push_back({"load just ended", c, join({steps, selection})});
  c = shown;
  c.CanFindNext = true;
  // CanFindNext enables only Find Next. Setting CanFindPrev next leaves nothing disabled.
  cases.push_back({"search with a later match", c, {kEditFindPrevMi}});
  c.CanFindPrev = true;
  cases.push_back({"search ended with matches", c, {}});
  c = welcome;
  // Announcing a files document before the tree reports enables Refresh, even with no document
  // shown yet.
  c.RefreshKind = DocumentKind::kFiles;
  c.RefreshKindChanged = true;
  std::set<CommandId> but_refresh = join({document, steps});
  but_refresh.erase(kViewRefreshDataMi);
  cases.push_back({"files announced before any document", c, but_refresh});
  c = shown;
  // Switching to a clipboard document after the tree has reported turns Refresh off.
  c.RefreshKind = DocumentKind::kClipboard;
  c.RefreshKindChanged = true;
  cases.push_back({"pasted after the tree reported", c, join({steps, {kViewRefreshDataMi}})});

  for (const Case& k : cases) EXPECT_EQ(Disabled(MenuStateFor(k.facts)), k.disabled) << k.what;
}

TEST(MenuStateTest, ItemsAreDistinctAndCoverTheSelectionLists) {
  const std::set<CommandId> ids(kDocumentItems.begin(), kDocumentItems.end());
  // There are 14 document items, and the copy-selection and selection lists must be subsets of
  // them.
  EXPECT_EQ(ids.size(), 14u);
  for (CommandId item : kCopySelectionItems) EXPECT_TRUE(ids.count(item));
  for (CommandId item : kSelectionItems) EXPECT_TRUE(ids.count(item));
}

}  // namespace
}  // namespace app
