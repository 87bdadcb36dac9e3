// The find bar of a document window: the two option toggles, the find box, the arrow buttons
// and the result label, which turns into a jump-to-match spin box when clicked.
//
// The bar owns its controls. The window gives it the view's reports (Show) and its own states
// (the setters); the bar tells the window what the user asked for through the callbacks: a
// search, a step, a jump, a change of the find text or of the find box's focus. The view's
// reports arrive from the main loop, so nothing here runs a nested event loop of its own.
//
// Main thread only.
#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/form_shortcut.h"
#include "app/rules/find_bar_state.h"
#include "core/types.h"
#include "widgets/button.h"
#include "widgets/edit.h"
#include "widgets/label.h"
#include "widgets/panel.h"
#include "widgets/signal.h"
#include "widgets/spin_edit.h"

namespace app {

class FindBar {
 public:
  // The number of matches and the index of the current one, as the view counts them now.
  struct MatchPosition {
    int64_t Count = 0;
    int64_t Index = -1;
  };

  // Builds the controls hidden and disabled; sizes come with Scale.
  FindBar();
  FindBar(const FindBar&) = delete;
  FindBar& operator=(const FindBar&) = delete;

  // --- Callbacks out, set by the window ------------------------------------------------------
  // Search for `text` with `options` (the text or an option changed).
  std::function<void(const std::string& text, core::TVStringFinderOptions options)> OnFind;
  // The find text changed; `has_text` tells whether any stands in the box. Runs before the
  // search starts.
  std::function<void(bool has_text)> OnFindTextChanged;
  // The find text changed and its search has started.
  std::function<void()> OnFindStarted;
  // The find box got (true) or lost (false) the keyboard focus.
  std::function<void(bool focused)> OnEditFocusChanged;
  std::function<void()> OnStepNext;
  std::function<void()> OnStepPrev;
  // Go to the match at zero-based `index`.
  std::function<void(int64_t index)> OnJumpToMatch;
  // The jump-to-match box closed: the bar wants the view's current report (Show).
  std::function<void()> OnReportWanted;
  // Where the view stands now; asked when the result label or the spin box is used.
  std::function<MatchPosition()> OnQueryPosition;

  // --- Setters in -------------------------------------------------------------------------------
  // Shows the view's report in the bar and returns what the window shows of it elsewhere (menu
  // items, status bar).
  FindBarView Show(const FindReport& report);
  // The welcome page: no result, no text, the find box disabled.
  void Reset();
  void SetVisible(bool visible);
  // The whole bar, while a download runs.
  void SetEnabled(bool enabled);
  // The case and regular-expression toggles.
  void SetOptionsEnabled(bool enabled);
  void SetEditEnabled(bool enabled);
  // Gives the find box the focus with its text selected.
  void FocusEdit();
  void SetText(const std::string& text);
  std::string Text() const;
  void SetArrowHints();
  // Sizes from the design sizes; `scaled` turns a size at 96 pixels per inch into the window's.
  void Scale(const std::function<int(int)>& scaled, bool at_96_ppi);

  // The find-bar part of the window's shortcut state, and the find-bar actions it decides.
  void ReadShortCutState(FormShortCutState& state) const;
  void RunShortCut(FormShortCutAction action);

  // The widget the window packs.
  GtkWidget* Widget() { return Find_pnl_.Widget(); }

  // --- The controls, for tests ---------------------------------------------------------------------
  widgets::Panel& Find_pnl() { return Find_pnl_; }
  widgets::ToggleButton& CaseSensitivity_tb() { return CaseSensitivity_tb_; }
  widgets::ToggleButton& Regex_tb() { return Regex_tb_; }
  widgets::Edit& Find_edt() { return Find_edt_; }
  widgets::Button& PrevFind_btn() { return PrevFind_btn_; }
  widgets::Button& NextFind_btn() { return NextFind_btn_; }
  widgets::SpinEdit& FindResult_se() { return FindResult_se_; }
  widgets::Label& FindResult_lbl() { return FindResult_lbl_; }

 private:
  void Find();
  void Regex_tbChange();
  void Find_edtChange();
  void FindResult_lblClick();
  void FindResult_seChange();
  void FindResult_seEditingDone();
  MatchPosition Position() const;
  // Keeps the find box within its greatest width and gives the result label its text's width,
  // after the box has placed the controls (the box's "size-allocate").
  void PlaceControls();
  // The result label's hand cursor needs its window, which exists once it is realized.
  void CounterRealized();

  widgets::Panel Find_pnl_{widgets::PanelLayout::kHorizontal};
  widgets::ToggleButton CaseSensitivity_tb_{"Aa"};
  widgets::ToggleButton Regex_tb_{".*"};
  widgets::Edit Find_edt_;
  widgets::Button PrevFind_btn_{"<"};
  widgets::Button NextFind_btn_{">"};
  widgets::SpinEdit FindResult_se_{0, 1 << 30};
  widgets::Label FindResult_lbl_;
  int edit_min_width_ = 0;  // both scaled by Scale
  int edit_max_width_ = 0;
  // The bar updates itself: its own changes do not start searches.
  int updating_ = 0;
  // The signals of PlaceControls and CounterRealized; after the controls, so they are
  // disconnected first.
  std::vector<widgets::SignalConnection> connections_;
};

}  // namespace app
