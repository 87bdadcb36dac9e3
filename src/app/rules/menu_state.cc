// The menu-state rules.
#include "app/rules/menu_state.h"

namespace app {

TNodeValueKind NodeValueKindOf(std::string_view value) {
  if (value.empty()) return TNodeValueKind::nvkNone;
  switch (value.front()) {
    case '{':
      return TNodeValueKind::nvkObject;
    case '[':
      return TNodeValueKind::nvkArray;
    case '"':
      return TNodeValueKind::nvkString;
    case '-':
    case '.':
    case '0': case '1': case '2': case '3': case '4':
    case '5': case '6': case '7': case '8': case '9':
      return TNodeValueKind::nvkNumber;
    case 't':
    case 'f':
    case 'T':
    case 'F':
      return TNodeValueKind::nvkBoolean;
    case 'n':
    case 'N':
      return TNodeValueKind::nvkNull;
    default:
      return TNodeValueKind::nvkNone;
  }
}

std::array<std::pair<std::string_view, bool>, 14> TMenuState::Items() const {
  return {{{"EditFindMi", EditFindMi},
           {"EditCopyDataMi", EditCopyDataMi},
           {"EditCopyDataAsMi", EditCopyDataAsMi},
           {"FileExportDataAsMi", FileExportDataAsMi},
           {"EditCopySelectionNameMi", EditCopySelectionNameMi},
           {"EditCopySelectionValueMi", EditCopySelectionValueMi},
           {"EditCopySelectionValueAsMi", EditCopySelectionValueAsMi},
           {"FileExportSelectionAsMi", FileExportSelectionAsMi},
           {"EditCopySelectionPathMI", EditCopySelectionPathMI},
           {"ViewCollapseCurrentLevelMi", ViewCollapseCurrentLevelMi},
           {"ViewExpandNextLevelMi", ViewExpandNextLevelMi},
           {"ViewExpandAllMi", ViewExpandAllMi},
           {"ViewRefreshDataMi", ViewRefreshDataMi},
           {"ViewCollapseAllMi", ViewCollapseAllMi}}};
}

TMenuState MenuStateFor(const TMenuStateFacts& facts) {
  TMenuState s;
  if (!facts.HasNode) return s;
  const bool container =
      facts.Kind == TNodeValueKind::nvkObject || facts.Kind == TNodeValueKind::nvkArray;
  const bool document_copyable = facts.DocumentLength <= kCopyLimitBytes;
  const bool value_copyable = facts.ValueLength <= kCopyLimitBytes;
  const bool document_expandable = facts.DocumentLength <= kExpandLimitBytes;
  const bool focus = facts.TreeIsActiveControl;

  s.EditFindMi = true;
  s.EditCopyDataMi = document_copyable;
  s.EditCopyDataAsMi = document_copyable;
  s.FileExportDataAsMi = true;
  s.EditCopySelectionNameMi = facts.HasName && focus;
  s.EditCopySelectionValueMi = value_copyable && focus;
  s.EditCopySelectionValueAsMi = container && value_copyable && focus;
  s.FileExportSelectionAsMi = container;
  s.EditCopySelectionPathMI = focus;
  s.ViewCollapseCurrentLevelMi = facts.BelowTopLevel;
  s.ViewExpandNextLevelMi = container && document_expandable;
  s.ViewExpandAllMi = document_expandable;
  s.ViewRefreshDataMi = facts.RefreshKind != 2;
  s.ViewCollapseAllMi = true;
  return s;
}

}  // namespace app
