// The find bar: the search text and its two options go out to the window, which has the view
// run the search; the view's reports come back as button states, the result label, the find
// box's colour (find_bar_state.h decides them).
//
// Contents, by caller:
//   the window        Show, Reset, the setters, Scale, ReadShortCutState, RunShortCut
//   the bar's controls Find, Regex_tbChange, Find_edtChange, FindResult_lblClick,
//                     FindResult_seChange, FindResult_seEditingDone
//   layout signals    PlaceControls, CounterRealized
#include "app/find_bar.h"

#include <algorithm>
#include <limits>

#include "base/scoped_increment.h"
#include "widgets/color.h"
#include "widgets/form.h"
#include "widgets/screen_cursor.h"
#include "widgets/theme.h"

namespace app {
namespace {

// Mutes the bar's own change handlers while it sets its controls itself.
using UpdatingScope = base::ScopedIncrement;

// Sizes from the form's design, at 96 pixels per inch (Scale).
constexpr int kFindBarHeight = 25;
constexpr int kCaseToggleWidth = 32;
constexpr int kFindEditMinWidth = 200;
constexpr int kFindEditMaxWidth = 880;
constexpr int kFindResultSpinWidth = 76;
constexpr int kFindResultLabelGap = 4;

int ClampToInt(int64_t value) {
  return static_cast<int>(std::min<int64_t>(value, std::numeric_limits<int>::max()));
}

}  // namespace

FindBar::FindBar() {
  // Left to right: "Aa", ".*", the find box, "<", ">", then the result label (or its spin box).
  Find_pnl_.SetColor(widgets::SystemThemeColors().window);
  FindResult_lbl_.SetColor(widgets::SystemThemeColors().window);
  Find_pnl_.SetVisible(false);

  CaseSensitivity_tb_.SetHint("Match Case (Alt+C)");
  CaseSensitivity_tb_.SetEnabled(false);
  Regex_tb_.SetHint("Use RegEx (Alt+R)");
  Regex_tb_.SetEnabled(false);
  Find_edt_.SetHint("Find");
  Find_edt_.SetPlaceholder("Find");
  Find_edt_.SetEnabled(false);
  PrevFind_btn_.SetHint("Previous Match (Shift+F3)");
  PrevFind_btn_.SetEnabled(false);
  NextFind_btn_.SetHint("Next Match (F3)");
  NextFind_btn_.SetEnabled(false);
  FindResult_se_.SetHint("Go to result");
  FindResult_se_.SetVisible(false);
  FindResult_lbl_.SetVisible(false);
  // The label asks for no width: a long count never widens the window nor narrows the find box
  // below its least width; PlaceControls gives it its text's width, cut by the window's edge
  // when there is no room.
  FindResult_lbl_.SetSizeRequest(0, -1);

  Find_pnl_.PackStart(CaseSensitivity_tb_.Widget());
  Find_pnl_.PackStart(Regex_tb_.Widget());
  Find_pnl_.PackStart(Find_edt_.Widget(), true);
  Find_pnl_.PackStart(PrevFind_btn_.Widget());
  Find_pnl_.PackStart(NextFind_btn_.Widget());
  Find_pnl_.PackStart(FindResult_se_.Widget());
  Find_pnl_.PackStart(FindResult_lbl_.Widget());

  CaseSensitivity_tb_.OnChange = [this] { Find(); };
  Regex_tb_.OnChange = [this] { Regex_tbChange(); };
  Find_edt_.OnChange = [this] { Find_edtChange(); };
  Find_edt_.OnEnter = [this] {
    if (OnEditFocusChanged) OnEditFocusChanged(true);
  };
  Find_edt_.OnExit = [this] {
    if (OnEditFocusChanged) OnEditFocusChanged(false);
  };
  NextFind_btn_.OnClick = [this] {
    if (OnStepNext) OnStepNext();
  };
  PrevFind_btn_.OnClick = [this] {
    if (OnStepPrev) OnStepPrev();
  };
  FindResult_lbl_.OnClick = [this] { FindResult_lblClick(); };
  FindResult_se_.OnChange = [this] { FindResult_seChange(); };
  FindResult_se_.OnEditingDone = [this] { FindResult_seEditingDone(); };

  // Both run after GTK's own handlers, holding the window the bar is packed into.
  connections_.push_back(widgets::Connect<void(GtkWidget*, GtkAllocation*)>(
      Find_pnl_.Container(), "size-allocate",
      [this](GtkWidget* box, GtkAllocation*) {
        widgets::WidgetGuard guard(box);
        PlaceControls();
      },
      true));
  connections_.push_back(widgets::Connect<void(GtkWidget*)>(
      FindResult_lbl_.Widget(), "realize",
      [this](GtkWidget* label) {
        widgets::WidgetGuard guard(label);
        CounterRealized();
      },
      true));
}

// --- The bar's controls ---------------------------------------------------------------------------

void FindBar::Find() {
  // The options from the toggles; the placeholder tells which search runs.
  const core::TVStringFinderOptions options =
      FindOptionsFor(CaseSensitivity_tb_.Down(), Regex_tb_.Down());
  Find_edt_.SetPlaceholder(FindPlaceholderFor(options));
  // Whatever control has the focus keeps it (a toggle pressed with Alt+R leaves it in the
  // tree); an open jump-to-match box is closed, as leaving it would close it.
  if (FindResult_se_.Visible()) FindResult_seEditingDone();
  // The search.
  if (OnFind) OnFind(Find_edt_.Text(), options);
}

void FindBar::Regex_tbChange() { Find(); }

void FindBar::Find_edtChange() {
  if (updating_ > 0) return;
  // The arrows follow whether any text stands in the box.
  const bool has_text = !Find_edt_.Text().empty();
  NextFind_btn_.SetEnabled(has_text);
  PrevFind_btn_.SetEnabled(has_text);
  // An empty box is never red. No report comes to say so when the box was emptied because the
  // document closed: the view of a closed document searches nothing.
  if (!has_text) Find_edt_.SetColor(widgets::kDefaultColor);
  // So do the window's Find Next and Find Previous and the tree's display of escapes.
  if (OnFindTextChanged) OnFindTextChanged(has_text);
  // The search, then the window's focus rule.
  Find();
  if (OnFindStarted) OnFindStarted();
}

FindBar::MatchPosition FindBar::Position() const {
  return OnQueryPosition ? OnQueryPosition() : MatchPosition{};
}

void FindBar::FindResult_lblClick() {
  const MatchPosition position = Position();
  if (position.Count == 0) return;
  {
    UpdatingScope updating(updating_);
    FindResult_se_.SetValue(ClampToInt(position.Index + 1));
  }
  FindResult_se_.SetVisible(true);
  FindResult_se_.SetFocus();
  FindResult_se_.SelectAll();
  FindResult_lbl_.SetVisible(false);
}

void FindBar::FindResult_seChange() {
  if (updating_ > 0) return;
  const std::optional<int64_t> value =
      WrapFindResultValue(FindResult_se_.Value(), Position().Count);
  if (!value) return;
  if (*value != FindResult_se_.Value()) {
    UpdatingScope updating(updating_);
    FindResult_se_.SetValue(ClampToInt(*value));
  }
  if (OnJumpToMatch) OnJumpToMatch(*value - 1);
}

void FindBar::FindResult_seEditingDone() {
  if (!FindResult_se_.Visible()) return;
  FindResult_se_.SetVisible(false);
  FindResult_lbl_.SetVisible(true);
  if (OnReportWanted) OnReportWanted();
}

// --- Setters ----------------------------------------------------------------------------------------

FindBarView FindBar::Show(const FindReport& report) {
  FindBarContext context;
  context.FindTextEmpty = Find_edt_.Text().empty();
  context.SpinBoxVisible = FindResult_se_.Visible();
  const FindBarView view = FindBarViewFor(report, context);
  // The arrows.
  NextFind_btn_.SetEnabled(view.NextEnabled);
  PrevFind_btn_.SetEnabled(view.PrevEnabled);
  // The match position. The label is the last control of the bar, after the arrow buttons.
  FindResult_lbl_.SetCaption(view.Label);
  FindResult_lbl_.SetVisible(view.LabelVisible);
  // The find box turns light red for a regular expression that does not compile.
  Find_edt_.SetColor(view.EditColor ? static_cast<widgets::ColorValue>(*view.EditColor)
                                    : widgets::kDefaultColor);
  return view;
}

void FindBar::Reset() {
  FindResult_lbl_.SetCaption("");
  FindResult_lbl_.SetVisible(false);
  FindResult_se_.SetVisible(false);
  // Emptying the box runs its change handler, which resets the search.
  if (!Find_edt_.Text().empty()) Find_edt_.SetText("");
  Find_edt_.SetEnabled(false);
}

void FindBar::SetVisible(bool visible) { Find_pnl_.SetVisible(visible); }

void FindBar::SetEnabled(bool enabled) { Find_pnl_.SetEnabled(enabled); }

void FindBar::SetOptionsEnabled(bool enabled) {
  Regex_tb_.SetEnabled(enabled);
  CaseSensitivity_tb_.SetEnabled(enabled);
}

void FindBar::SetEditEnabled(bool enabled) { Find_edt_.SetEnabled(enabled); }

void FindBar::FocusEdit() {
  Find_edt_.SetFocus();
  Find_edt_.SelectAll();
}

void FindBar::SetText(const std::string& text) { Find_edt_.SetText(text); }

std::string FindBar::Text() const { return Find_edt_.Text(); }

void FindBar::SetArrowHints() {
  NextFind_btn_.SetHint("Next Match (F3)");
  PrevFind_btn_.SetHint("Previous Match (Shift+F3)");
}

void FindBar::Scale(const std::function<int(int)>& scaled, bool at_96_ppi) {
  // Off 96 pixels per inch the toggles and the arrow buttons get one scaled pixel of spacing
  // too, as the find box always has.
  Find_pnl_.SetSizeRequest(-1, scaled(kFindBarHeight));
  const int button_gap = at_96_ppi ? 0 : scaled(1);
  GtkBox* bar = GTK_BOX(Find_pnl_.Container());
  for (widgets::Control* button : {static_cast<widgets::Control*>(&CaseSensitivity_tb_),
                                   static_cast<widgets::Control*>(&Regex_tb_),
                                   static_cast<widgets::Control*>(&PrevFind_btn_),
                                   static_cast<widgets::Control*>(&NextFind_btn_)})
    gtk_box_set_child_packing(bar, button->Widget(), FALSE, FALSE, button_gap, GTK_PACK_START);
  CaseSensitivity_tb_.SetSizeRequest(scaled(kCaseToggleWidth), -1);
  Regex_tb_.SetSizeRequest(scaled(kCaseToggleWidth), -1);
  edit_min_width_ = scaled(kFindEditMinWidth);
  Find_edt_.SetSizeRequest(edit_min_width_, -1);
  gtk_box_set_child_packing(bar, Find_edt_.Widget(), TRUE, TRUE, scaled(1), GTK_PACK_START);
  edit_max_width_ = scaled(kFindEditMaxWidth);
  FindResult_se_.SetSizeRequest(scaled(kFindResultSpinWidth), -1);
  gtk_box_set_child_packing(bar, FindResult_lbl_.Widget(), FALSE, FALSE,
                            scaled(kFindResultLabelGap), GTK_PACK_START);
}

void FindBar::ReadShortCutState(FormShortCutState& state) const {
  state.FindEditFocused = Find_edt_.Focused();
  state.FindEditEnabled = Find_edt_.Enabled();
  state.NextFindEnabled = NextFind_btn_.Enabled();
  state.PrevFindEnabled = PrevFind_btn_.Enabled();
  state.CaseSensitivityEnabled = CaseSensitivity_tb_.Enabled();
  state.RegexEnabled = Regex_tb_.Enabled();
}

void FindBar::RunShortCut(FormShortCutAction action) {
  switch (action) {
    case FormShortCutAction::kClickNextFind: NextFind_btn_.Click(); break;
    case FormShortCutAction::kClickPrevFind: PrevFind_btn_.Click(); break;
    case FormShortCutAction::kToggleCaseSensitivity: CaseSensitivity_tb_.Toggle(); break;
    case FormShortCutAction::kToggleRegex: Regex_tb_.Toggle(); break;
    case FormShortCutAction::kLoadFromClipboard:
    case FormShortCutAction::kNone: break;
  }
}

// --- Layout -------------------------------------------------------------------------------------------

void FindBar::PlaceControls() {
  // The box has given the find box all the room the other controls leave, the result label's
  // too. The label takes its text's width out of it as long as the find box keeps its least
  // width; beyond its greatest width the controls after it move left instead. In a bar narrower
  // than the controls ask for they move right, and the window's edge cuts them.
  const int given = Find_edt_.Widget()->allocation.width;
  const int label = FindResult_lbl_.Visible() ? FindResult_lbl_.TextWidth() : 0;
  const int excess = given - std::clamp(given - label, edit_min_width_,
                                        std::max(edit_min_width_, edit_max_width_));
  bool after_edit = false;
  for (widgets::Control* c : {static_cast<widgets::Control*>(&Find_edt_),
                              static_cast<widgets::Control*>(&PrevFind_btn_),
                              static_cast<widgets::Control*>(&NextFind_btn_),
                              static_cast<widgets::Control*>(&FindResult_se_),
                              static_cast<widgets::Control*>(&FindResult_lbl_)}) {
    GtkAllocation a = c->Widget()->allocation;
    if (after_edit) {
      a.x -= excess;
    } else {
      a.width -= excess;
      after_edit = true;
    }
    if (c == &FindResult_lbl_) a.width = FindResult_lbl_.TextWidth();
    if (!GTK_WIDGET_VISIBLE(c->Widget())) continue;
    gtk_widget_size_allocate(c->Widget(), &a);
  }
}

void FindBar::CounterRealized() { FindResult_lbl_.SetCursor(widgets::Cursor::kHandPoint); }

}  // namespace app
