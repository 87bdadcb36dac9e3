#include "app/form_shortcut.h"

#include <gdk/gdkkeysyms.h>

namespace app {

TFormShortCutDecision DecideFormShortCut(const widgets::ShortCut& key,
                                         const TFormShortCutState& state) {
  using A = TFormShortCutAction;
  const bool shift = key.shift & widgets::kShift;
  const bool alt = key.shift & widgets::kAlt;
  const bool ctrl = key.shift & widgets::kCtrl;
  auto step = [&]() -> TFormShortCutDecision {
    if (shift) return {state.PrevFindEnabled ? A::fsaClickPrevFind : A::fsaNone, true};
    return {state.NextFindEnabled ? A::fsaClickNextFind : A::fsaNone, true};
  };
  switch (key.key) {
    case GDK_F3:
      return step();
    case GDK_Return:
      if (state.FindEditFocused) return step();
      return {};
    case GDK_c:
      if (alt && !ctrl)
        return {state.CaseSensitivityEnabled ? A::fsaToggleCaseSensitivity : A::fsaNone, true};
      return {};
    case GDK_r:
      if (alt && !ctrl) return {state.RegexEnabled ? A::fsaToggleRegex : A::fsaNone, true};
      return {};
    case GDK_v:
      if (ctrl && !state.FindEditEnabled && !state.ClipboardItemHasShortCut)
        return {A::fsaLoadFromClipboard, true};
      return {};
    default:
      return {};
  }
}

}  // namespace app
