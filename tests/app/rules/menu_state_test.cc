// Menu state for the focused node: size limits, node kinds, focus and clipboard documents.
#include "app/rules/menu_state.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace app {
namespace {

TEST(NodeValueKindTest, FirstByteDecides) {
  const struct {
    const char* value;
    NodeValueKind kind;
  } cases[] = {
      {"{}", NodeValueKind::kObject},  {"[1]", NodeValueKind::kArray},
      {"\"s\"", NodeValueKind::kString}, {"-1", NodeValueKind::kNumber},
      {".5", NodeValueKind::kNumber},  {"0", NodeValueKind::kNumber},
      {"9e3", NodeValueKind::kNumber}, {"true", NodeValueKind::kBoolean},
      {"False", NodeValueKind::kBoolean}, {"T", NodeValueKind::kBoolean},
      {"null", NodeValueKind::kNull},  {"NULL", NodeValueKind::kNull},
      {"'single'", NodeValueKind::kNone}, {"new Date(1)", NodeValueKind::kNull},
      {"/re/", NodeValueKind::kNone},  {"", NodeValueKind::kNone},
      {"+1", NodeValueKind::kNone},
  };
  for (const auto& c : cases) EXPECT_EQ(NodeValueKindOf(c.value), c.kind) << c.value;
}

using enum CommandId;

// The enabled items of a state.
std::set<CommandId> Enabled(const MenuState& state) {
  std::set<CommandId> ids;
  for (const auto& [id, on] : state.Items()) {
    if (on) ids.insert(id);
  }
  return ids;
}

constexpr int64_t k10 = kExpandLimitBytes;
constexpr int64_t k128 = kCopyLimitBytes;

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
    facts.HasNode = true;
    facts.Kind = NodeValueKind::kObject;
    facts.DocumentLength = c.document;
    facts.ValueLength = c.value;
    facts.TreeIsActiveControl = true;
    facts.RefreshKind = 1;
    const MenuState s = MenuStateFor(facts);
    EXPECT_EQ(s.EditCopyDataMi, c.copy_data) << c.document;
    EXPECT_EQ(s.EditCopyDataAsMi, c.copy_data) << c.document;
    EXPECT_EQ(s.EditCopySelectionValueMi, c.copy_value) << c.value;
    EXPECT_EQ(s.EditCopySelectionValueAsMi, c.copy_value) << c.value;
    EXPECT_EQ(s.ViewExpandAllMi, c.expand_all) << c.document;
    EXPECT_EQ(s.ViewExpandNextLevelMi, c.expand_all) << c.document;
  }
}

TEST(MenuStateTest, ItemsForNodeKindsFocusAndDocumentKind) {
  MenuStateFacts base;
  base.HasNode = true;
  base.HasName = true;
  base.DocumentLength = 100;
  base.ValueLength = 10;
  base.TreeIsActiveControl = true;
  base.RefreshKind = 1;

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
  member_object.Kind = NodeValueKind::kObject;
  member_object.BelowTopLevel = true;
  cases.push_back({"member object below the top", member_object,
                   with({kEditCopySelectionNameMi, kEditCopySelectionValueMi,
                         kEditCopySelectionValueAsMi, kFileExportSelectionAsMi,
                         kEditCopySelectionPathMI, kViewCollapseCurrentLevelMi,
                         kViewExpandNextLevelMi, kViewRefreshDataMi})});

  MenuStateFacts array_item = base;
  array_item.HasName = false;
  array_item.Kind = NodeValueKind::kString;
  array_item.BelowTopLevel = true;
  cases.push_back({"string array item", array_item,
                   with({kEditCopySelectionValueMi, kEditCopySelectionPathMI,
                         kViewCollapseCurrentLevelMi, kViewRefreshDataMi})});

  MenuStateFacts top_array = base;
  top_array.HasName = false;
  top_array.Kind = NodeValueKind::kArray;
  cases.push_back({"top-level array", top_array,
                   with({kEditCopySelectionValueMi, kEditCopySelectionValueAsMi,
                         kFileExportSelectionAsMi, kEditCopySelectionPathMI,
                         kViewExpandNextLevelMi, kViewRefreshDataMi})});

  MenuStateFacts unfocused = member_object;
  unfocused.TreeIsActiveControl = false;
  cases.push_back({"tree not the active control", unfocused,
                   with({kFileExportSelectionAsMi, kViewCollapseCurrentLevelMi,
                         kViewExpandNextLevelMi, kViewRefreshDataMi})});

  MenuStateFacts pasted = member_object;
  pasted.RefreshKind = 2;
  cases.push_back({"clipboard document", pasted,
                   with({kEditCopySelectionNameMi, kEditCopySelectionValueMi,
                         kEditCopySelectionValueAsMi, kFileExportSelectionAsMi,
                         kEditCopySelectionPathMI, kViewCollapseCurrentLevelMi,
                         kViewExpandNextLevelMi})});

  MenuStateFacts no_node = member_object;
  no_node.HasNode = false;
  cases.push_back({"no node", no_node, {}});

  // An empty object or array shows no node: the whole document can still be searched, copied,
  // exported and refreshed.
  MenuStateFacts empty_document = no_node;
  empty_document.HasDocument = true;
  cases.push_back({"document without a node", empty_document, with({kViewRefreshDataMi})});

  for (const Case& c : cases) EXPECT_EQ(Enabled(MenuStateFor(c.facts)), c.enabled) << c.what;
}

TEST(MenuStateTest, ItemsAreDistinctAndCoverTheSelectionLists) {
  std::set<CommandId> ids;
  for (const auto& [id, on] : MenuState{}.Items()) ids.insert(id);
  EXPECT_EQ(ids.size(), 14u);
  for (CommandId item : kCopySelectionItems) EXPECT_TRUE(ids.count(item));
  for (CommandId item : kSelectionItems) EXPECT_TRUE(ids.count(item));
}

}  // namespace
}  // namespace app
