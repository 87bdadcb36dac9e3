// The menu-state rules.
#include "app/rules/menu_state.h"

namespace app {

NodeValueKind NodeValueKindOf(std::string_view value) {
  if (value.empty()) return NodeValueKind::kNone;
  switch (value.front()) {
    case '{':
      return NodeValueKind::kObject;
    case '[':
      return NodeValueKind::kArray;
    case '"':
      return NodeValueKind::kString;
    case '-':
    case '.':
    case '0': case '1': case '2': case '3': case '4':
    case '5': case '6': case '7': case '8': case '9':
      return NodeValueKind::kNumber;
    case 't':
    case 'f':
    case 'T':
    case 'F':
      return NodeValueKind::kBoolean;
    case 'n':
    case 'N':
      return NodeValueKind::kNull;
    default:
      return NodeValueKind::kNone;
  }
}

std::array<std::pair<CommandId, bool>, 14> MenuState::Items() const {
  using enum CommandId;
  return {{{kEditFindMi, EditFindMi},
           {kEditCopyDataMi, EditCopyDataMi},
           {kEditCopyDataAsMi, EditCopyDataAsMi},
           {kFileExportDataAsMi, FileExportDataAsMi},
           {kEditCopySelectionNameMi, EditCopySelectionNameMi},
           {kEditCopySelectionValueMi, EditCopySelectionValueMi},
           {kEditCopySelectionValueAsMi, EditCopySelectionValueAsMi},
           {kFileExportSelectionAsMi, FileExportSelectionAsMi},
           {kEditCopySelectionPathMI, EditCopySelectionPathMI},
           {kViewCollapseCurrentLevelMi, ViewCollapseCurrentLevelMi},
           {kViewExpandNextLevelMi, ViewExpandNextLevelMi},
           {kViewExpandAllMi, ViewExpandAllMi},
           {kViewRefreshDataMi, ViewRefreshDataMi},
           {kViewCollapseAllMi, ViewCollapseAllMi}}};
}

MenuState MenuStateFor(const MenuStateFacts& facts) {
  MenuState s;
  if (!facts.HasNode && !facts.HasDocument) return s;
  const bool document_copyable = facts.DocumentLength <= kCopyLimitBytes;
  const bool document_expandable = facts.DocumentLength <= kExpandLimitBytes;
  s.EditFindMi = true;
  s.EditCopyDataMi = document_copyable;
  s.EditCopyDataAsMi = document_copyable;
  s.FileExportDataAsMi = true;
  s.ViewExpandAllMi = document_expandable;
  s.ViewRefreshDataMi = facts.RefreshKind != 2;
  s.ViewCollapseAllMi = true;
  if (!facts.HasNode) return s;

  const bool container =
      facts.Kind == NodeValueKind::kObject || facts.Kind == NodeValueKind::kArray;
  const bool value_copyable = facts.ValueLength <= kCopyLimitBytes;
  const bool focus = facts.TreeIsActiveControl;
  s.EditCopySelectionNameMi = facts.HasName && focus;
  s.EditCopySelectionValueMi = value_copyable && focus;
  s.EditCopySelectionValueAsMi = container && value_copyable && focus;
  s.FileExportSelectionAsMi = container;
  s.EditCopySelectionPathMI = focus;
  s.ViewCollapseCurrentLevelMi = facts.BelowTopLevel;
  s.ViewExpandNextLevelMi = container && document_expandable;
  return s;
}

}  // namespace app
