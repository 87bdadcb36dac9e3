/*
 * Decides, from a key press and the find bar's state, which find-bar or clipboard action the
 * window's own shortcuts run and whether the key is consumed.
 */
#include "app/form_shortcut.h"

#include <gdk/gdkkeysyms.h>

namespace app {

FormShortCutDecision DecideFormShortCut(const widgets::ShortCut& key,
                                        const FormShortCutState& state) {
  using A = FormShortCutAction;
  const bool shift = key.shift & widgets::kShift;
  const bool alt = key.shift & widgets::kAlt;
  const bool ctrl = key.shift & widgets::kCtrl;
  // Handled even when the button is disabled, so F3, or Enter in the find box, never falls through
  // to a menu item.
  auto step = [&]() -> FormShortCutDecision {
    if (shift) return {state.PrevFindEnabled ? A::kClickPrevFind : A::kNone, true};
    return {state.NextFindEnabled ? A::kClickNextFind : A::kNone, true};
  };
  switch (key.key) {
    case GDK_F3:
      return step();
    case GDK_Return:
      // Enter elsewhere stays unhandled and goes on to the menu.
      if (state.FindEditFocused) return step();
      return {};
    case GDK_c:
      if (alt && !ctrl)
        return {state.CaseSensitivityEnabled ? A::kToggleCaseSensitivity : A::kNone, true};
      return {};
    case GDK_r:
      if (alt && !ctrl) return {state.RegexEnabled ? A::kToggleRegex : A::kNone, true};
      return {};
    case GDK_v:
      if (ctrl && !state.FindEditEnabled && !state.ClipboardItemHasShortCut)
        return {A::kLoadFromClipboard, true};
      return {};
    default:
      return {};
  }
}

}  // namespace app
