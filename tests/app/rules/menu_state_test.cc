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
    TNodeValueKind kind;
  } cases[] = {
      {"{}", TNodeValueKind::nvkObject},  {"[1]", TNodeValueKind::nvkArray},
      {"\"s\"", TNodeValueKind::nvkString}, {"-1", TNodeValueKind::nvkNumber},
      {".5", TNodeValueKind::nvkNumber},  {"0", TNodeValueKind::nvkNumber},
      {"9e3", TNodeValueKind::nvkNumber}, {"true", TNodeValueKind::nvkBoolean},
      {"False", TNodeValueKind::nvkBoolean}, {"T", TNodeValueKind::nvkBoolean},
      {"null", TNodeValueKind::nvkNull},  {"NULL", TNodeValueKind::nvkNull},
      {"'single'", TNodeValueKind::nvkNone}, {"new Date(1)", TNodeValueKind::nvkNull},
      {"/re/", TNodeValueKind::nvkNone},  {"", TNodeValueKind::nvkNone},
      {"+1", TNodeValueKind::nvkNone},
  };
  for (const auto& c : cases) EXPECT_EQ(NodeValueKindOf(c.value), c.kind) << c.value;
}

// The enabled items of a state, as a set of names.
std::set<std::string> Enabled(const TMenuState& state) {
  std::set<std::string> names;
  for (const auto& [name, on] : state.Items()) {
    if (on) names.emplace(name);
  }
  return names;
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
    TMenuStateFacts facts;
    facts.HasNode = true;
    facts.Kind = TNodeValueKind::nvkObject;
    facts.DocumentLength = c.document;
    facts.ValueLength = c.value;
    facts.TreeIsActiveControl = true;
    facts.RefreshKind = 1;
    const TMenuState s = MenuStateFor(facts);
    EXPECT_EQ(s.EditCopyDataMi, c.copy_data) << c.document;
    EXPECT_EQ(s.EditCopyDataAsMi, c.copy_data) << c.document;
    EXPECT_EQ(s.EditCopySelectionValueMi, c.copy_value) << c.value;
    EXPECT_EQ(s.EditCopySelectionValueAsMi, c.copy_value) << c.value;
    EXPECT_EQ(s.ViewExpandAllMi, c.expand_all) << c.document;
    EXPECT_EQ(s.ViewExpandNextLevelMi, c.expand_all) << c.document;
  }
}

TEST(MenuStateTest, ItemsForNodeKindsFocusAndDocumentKind) {
  TMenuStateFacts base;
  base.HasNode = true;
  base.HasName = true;
  base.DocumentLength = 100;
  base.ValueLength = 10;
  base.TreeIsActiveControl = true;
  base.RefreshKind = 1;

  const std::set<std::string> always = {"EditFindMi",     "EditCopyDataMi",  "EditCopyDataAsMi",
                                        "FileExportDataAsMi", "ViewExpandAllMi", "ViewCollapseAllMi"};
  auto with = [&always](std::set<std::string> extra) {
    extra.insert(always.begin(), always.end());
    return extra;
  };

  struct Case {
    const char* what;
    TMenuStateFacts facts;
    std::set<std::string> enabled;
  };
  std::vector<Case> cases;

  TMenuStateFacts member_object = base;
  member_object.Kind = TNodeValueKind::nvkObject;
  member_object.BelowTopLevel = true;
  cases.push_back({"member object below the top", member_object,
                   with({"EditCopySelectionNameMi", "EditCopySelectionValueMi",
                         "EditCopySelectionValueAsMi", "FileExportSelectionAsMi",
                         "EditCopySelectionPathMI", "ViewCollapseCurrentLevelMi",
                         "ViewExpandNextLevelMi", "ViewRefreshDataMi"})});

  TMenuStateFacts array_item = base;
  array_item.HasName = false;
  array_item.Kind = TNodeValueKind::nvkString;
  array_item.BelowTopLevel = true;
  cases.push_back({"string array item", array_item,
                   with({"EditCopySelectionValueMi", "EditCopySelectionPathMI",
                         "ViewCollapseCurrentLevelMi", "ViewRefreshDataMi"})});

  TMenuStateFacts top_array = base;
  top_array.HasName = false;
  top_array.Kind = TNodeValueKind::nvkArray;
  cases.push_back({"top-level array", top_array,
                   with({"EditCopySelectionValueMi", "EditCopySelectionValueAsMi",
                         "FileExportSelectionAsMi", "EditCopySelectionPathMI",
                         "ViewExpandNextLevelMi", "ViewRefreshDataMi"})});

  TMenuStateFacts unfocused = member_object;
  unfocused.TreeIsActiveControl = false;
  cases.push_back({"tree not the active control", unfocused,
                   with({"FileExportSelectionAsMi", "ViewCollapseCurrentLevelMi",
                         "ViewExpandNextLevelMi", "ViewRefreshDataMi"})});

  TMenuStateFacts pasted = member_object;
  pasted.RefreshKind = 2;
  cases.push_back({"clipboard document", pasted,
                   with({"EditCopySelectionNameMi", "EditCopySelectionValueMi",
                         "EditCopySelectionValueAsMi", "FileExportSelectionAsMi",
                         "EditCopySelectionPathMI", "ViewCollapseCurrentLevelMi",
                         "ViewExpandNextLevelMi"})});

  TMenuStateFacts no_node = member_object;
  no_node.HasNode = false;
  cases.push_back({"no node", no_node, {}});

  for (const Case& c : cases) EXPECT_EQ(Enabled(MenuStateFor(c.facts)), c.enabled) << c.what;
}

TEST(MenuStateTest, ItemNamesAreDistinctAndCoverTheSelectionLists) {
  std::set<std::string> names;
  for (const auto& [name, on] : TMenuState{}.Items()) names.emplace(name);
  EXPECT_EQ(names.size(), 14u);
  for (std::string_view item : kCopySelectionItems) EXPECT_TRUE(names.count(std::string(item)));
  for (std::string_view item : kSelectionItems) EXPECT_TRUE(names.count(std::string(item)));
}

}  // namespace
}  // namespace app
