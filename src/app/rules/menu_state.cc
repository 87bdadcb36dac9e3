// The menu-state rules.
#include "app/rules/menu_state.h"

namespace app {

MenuState MenuStateFor(const MenuStateFacts& facts) {
  using enum CommandId;
  // Starts with every command enabled, so a command that no Set below names stays on.
  MenuState s;
  // The menus and the load commands, while a load runs or the URL flow holds them.
  for (CommandId id : kMenuBarMenus) s.Set(id, !facts.MenusHeld);
  // kMenuBarMenus includes File, so setting it after that loop keeps File on even while MenusHeld.
  s.Set(kFileMi, true);
  for (CommandId id : kFileMenuLoadItems) s.Set(id, !facts.MenusHeld);
  // Stepping through the matches.
  s.Set(kEditFindNextMi, facts.CanFindNext);
  s.Set(kEditFindPrevMi, facts.CanFindPrev);

  // The document's items, as the tree last reported.
  for (CommandId id : kDocumentItems) s.Set(id, false);
  const FocusFacts& f = facts.Focus;
  if (f.HasNode || f.HasDocument) {
    // Both limits are inclusive: a document of exactly kCopyLimitBytes still copies, and one byte
    // more does not.
    const bool document_copyable = f.DocumentLength <= kCopyLimitBytes;
    const bool document_expandable = f.DocumentLength <= kExpandLimitBytes;
    s.Set(kEditFindMi, true);
    s.Set(kEditCopyDataMi, document_copyable);
    s.Set(kEditCopyDataAsMi, document_copyable);
    s.Set(kFileExportDataAsMi, true);
    s.Set(kViewExpandAllMi, document_expandable);
    // RefreshKindChanged below can still override this, so that Refresh Data follows the new kind
    // alone.
    s.Set(kViewRefreshDataMi, facts.RefreshKind != DocumentKind::kClipboard);
    s.Set(kViewCollapseAllMi, true);
    if (f.HasNode) {
      const bool container =
          f.Kind == core::CellValueKind::kObject || f.Kind == core::CellValueKind::kArray;
      const bool value_copyable = f.ValueLength <= kCopyLimitBytes;
      const bool focus = f.TreeIsActiveControl;
      s.Set(kEditCopySelectionNameMi, f.HasName && focus);
      s.Set(kEditCopySelectionValueMi, value_copyable && focus);
      s.Set(kEditCopySelectionValueAsMi, container && value_copyable && focus);
      s.Set(kFileExportSelectionAsMi, container);
      s.Set(kEditCopySelectionPathMI, focus);
      s.Set(kViewCollapseCurrentLevelMi, f.BelowTopLevel);
      s.Set(kViewExpandNextLevelMi, container && document_expandable);
    }
  }
  // What happened since the report.
  if (facts.RefreshKindChanged)
    s.Set(kViewRefreshDataMi, facts.RefreshKind == DocumentKind::kFiles);
  // Runs last, so a pending selection turns the five selection items off whatever the focus rules
  // above set.
  if (facts.SelectionPending) {
    for (CommandId id : kSelectionItems) s.Set(id, false);
  }
  return s;
}

}  // namespace app
