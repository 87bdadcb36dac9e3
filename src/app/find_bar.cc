// The main window's find bar: the search text and its two options go to the view, which runs
// the search; the view's reports come back as button states, the result label, the find box's
// colour and the search text of the status bar (find_bar_state.h decides them).
//
// Contents, by caller:
//   the bar's controls   Find, Regex_tbChange, Find_edtChange, Find_edtEnter, Find_edtExit,
//                        NextFind_btnClick, PrevFind_btnClick, FindResult_lblClick,
//                        FindResult_seChange, FindResult_seEditingDone
//   the view             ViewOnUpdateFind
//   the welcome page     ResetFindBar
//
// Reports of the view arrive from the main loop (search batches, the displayed-count timer), so
// the handlers here never run a nested event loop of their own.
#include <gdk/gdkkeysyms.h>

#include <algorithm>
#include <limits>

#include "app/main_form.h"
#include "app/rules/find_bar_state.h"
#include "app/rules/status_texts.h"
#include "base/scoped_increment.h"
#include "core/view.h"
#include "widgets/color.h"
#include "widgets/shortcut.h"

namespace app {

// Mutes the bar's own change handlers while it sets its controls itself.
using UpdatingScope = base::ScopedIncrement;

void TMainForm::Find() {
  // 1. - 2.
  const core::TVStringFinderOptions options =
      FindOptionsFor(CaseSensitivity_tb.Down(), Regex_tb.Down());
  Find_edt.SetPlaceholder(FindPlaceholderFor(options));
  // 3. Whatever control has the focus keeps it (a toggle pressed with Alt+R leaves it in the
  // tree); an open jump-to-match box is closed, as leaving it would close it.
  if (FindResult_se.Visible()) FindResult_seEditingDone();
  // 4.
  View->Find(Find_edt.Text(), options);
}

void TMainForm::Regex_tbChange() { Find(); }

void TMainForm::Find_edtChange() {
  if (find_bar_updating_ > 0) return;
  // 1.
  const bool has_text = !Find_edt.Text().empty();
  NextFind_btn.SetEnabled(has_text);
  PrevFind_btn.SetEnabled(has_text);
  Item(CommandId::kEditFindNextMi)->SetEnabled(has_text);
  Item(CommandId::kEditFindPrevMi)->SetEnabled(has_text);
  // 2. Escapes are shown decoded only while no search text stands in the box, so that what the
  // tree shows is what the search matches.
  View->SetUnicodeSuportMode(!has_text);
  // 3. - 4.
  Find();
  ActiveControlChanged();
}

void TMainForm::Find_edtEnter() {
  // Ctrl+V pastes into the find box instead of opening the clipboard.
  Item(CommandId::kFileOpenFromClipboardMI)->SetShortCut({});
}

void TMainForm::Find_edtExit() {
  Item(CommandId::kFileOpenFromClipboardMI)->SetShortCut({GDK_v, widgets::ssCtrl});
}

void TMainForm::NextFind_btnClick() { View->FindNext(); }

void TMainForm::PrevFind_btnClick() { View->FindPrev(); }

void TMainForm::FindResult_lblClick() {
  if (View->FindCount() == 0) return;
  {
    UpdatingScope updating(find_bar_updating_);
    FindResult_se.SetValue(static_cast<int>(
        std::min<int64_t>(View->FindResultIndex() + 1, std::numeric_limits<int>::max())));
  }
  FindResult_se.SetVisible(true);
  FindResult_se.SetFocus();
  FindResult_se.SelectAll();
  FindResult_lbl.SetVisible(false);
}

void TMainForm::FindResult_seChange() {
  if (find_bar_updating_ > 0) return;
  const std::optional<int64_t> value =
      WrapFindResultValue(FindResult_se.Value(), View->FindCount());
  if (!value) return;
  if (*value != FindResult_se.Value()) {
    UpdatingScope updating(find_bar_updating_);
    FindResult_se.SetValue(
        static_cast<int>(std::min<int64_t>(*value, std::numeric_limits<int>::max())));
  }
  View->GoToFindResult(*value - 1);
}

void TMainForm::FindResult_seEditingDone() {
  if (!FindResult_se.Visible()) return;
  FindResult_se.SetVisible(false);
  FindResult_lbl.SetVisible(true);
  ApplyFindBarView();
}

void TMainForm::ViewOnUpdateFind(core::TVView*, bool AFake) {
  TFindReport report;
  report.FindCount = View->FindCount();
  report.FindFakeCount = View->FindFakeCount();
  report.FindProgress = View->FindProgress();
  report.FindResultIndex = View->FindResultIndex();
  report.InvalidFind = View->InvalidFind();
  report.FindCapped = View->FindCapped();
  report.FindTime = View->FindTime();
  report.Fake = AFake;
  TFindBarContext context;
  context.FindTextEmpty = Find_edt.Text().empty();
  context.SpinBoxVisible = FindResult_se.Visible();
  const TFindBarView view = FindBarViewFor(report, context);
  // 1.
  NextFind_btn.SetEnabled(view.NextEnabled);
  PrevFind_btn.SetEnabled(view.PrevEnabled);
  Item(CommandId::kEditFindNextMi)->SetEnabled(view.NextEnabled);
  Item(CommandId::kEditFindPrevMi)->SetEnabled(view.PrevEnabled);
  // 2. - 3. The label is the last control of the bar, after the arrow buttons.
  FindResult_lbl.SetCaption(view.Label);
  FindResult_lbl.SetVisible(view.LabelVisible);
  // 4.
  Find_edt.SetColor(view.EditColor ? static_cast<widgets::TColor>(*view.EditColor)
                                   : widgets::clDefault);
  // 5. - 6.
  Main_sb.SetPanelText(2, view.StatusText);
  LayoutStatusPanels();
}

void TMainForm::ApplyFindBarView() {
  if (View) ViewOnUpdateFind(View.get(), false);
}

void TMainForm::ResetFindBar() {
  FindResult_lbl.SetCaption("");
  FindResult_lbl.SetVisible(false);
  FindResult_se.SetVisible(false);
  // Emptying the box runs its change handler, which resets the search.
  if (!Find_edt.Text().empty()) Find_edt.SetText("");
  Find_edt.SetEnabled(false);
}

}  // namespace app
