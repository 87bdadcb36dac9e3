// The main window's own shortcut rules, looked at before any menu shortcut: F3 and Enter step
// through the matches, Alt+C and Alt+R flip the find options, and Ctrl+V opens the clipboard when
// the find box was disabled while it held the focus (its paste shortcut then is still away from
// the menu). A pure decision over the key and the state of the find bar, so the table is tested
// without a window; the window carries the action out.
#pragma once

#include "widgets/shortcut.h"

namespace app {

enum class FormShortCutAction {
  kNone,
  kClickNextFind,
  kClickPrevFind,
  kToggleCaseSensitivity,
  kToggleRegex,
  kLoadFromClipboard,
};

// What the rules look at besides the key.
struct FormShortCutState {
  bool FindEditFocused = false;
  bool FindEditEnabled = false;
  bool NextFindEnabled = false;
  bool PrevFindEnabled = false;
  bool CaseSensitivityEnabled = false;
  bool RegexEnabled = false;
  bool ClipboardItemHasShortCut = true;
};

struct FormShortCutDecision {
  FormShortCutAction Action = FormShortCutAction::kNone;
  // No menu item runs for the key.
  bool Handled = false;
  bool operator==(const FormShortCutDecision&) const = default;
};

// The rules for one key press (a normalised key and the modifiers held).
//
// F3 (whatever else is held), and Enter while the find box has the focus: Shift clicks the
// previous-match button, else the next-match button, each only when enabled; handled either way.
// Alt+C and Alt+R (Shift may be held, Ctrl may not, so Ctrl+Shift+Alt+C stays the menu's copy
// command) flip the case or regular-expression toggle when it is enabled; handled either way.
// Ctrl+V with the find box disabled and the clipboard item without its shortcut opens the
// clipboard; handled. Anything else: not handled.
FormShortCutDecision DecideFormShortCut(const widgets::ShortCut& key,
                                        const FormShortCutState& state);

}  // namespace app
