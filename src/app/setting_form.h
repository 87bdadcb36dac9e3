// TSettingForm: the Preferences window. It edits what a user may change of the settings: the
// auto-refresh mode, the two alternating row colours of the tree in the theme in force, the status
// and node-path bars and the automatic update check; it also starts an update check at once and
// opens the release notes.
//
// Every change goes into the in-memory settings at once, and the bars and row colours change in
// every open main window at once; Config.json is written when the window closes (Esc or its close
// button). The form's own filling never runs its handlers: only a user's choice does. A colour
// edit writes the key of the theme in force when it is made; a colour dialog left with Cancel or
// Esc changes nothing.
//
// At most one exists: ShowSettingForm creates it when there is none and brings it up, not
// modally; closing it frees it and forgets it. Main thread only.
#pragma once

#include <memory>

#include "core/tree_color.h"
#include "widgets/button.h"
#include "widgets/color_button.h"
#include "widgets/drop_down.h"
#include "widgets/form.h"
#include "widgets/label.h"

namespace app {

class FixedLayout;

class TSettingForm : public widgets::Form {
 public:
  // Builds the window (FormCreate) at the density of the screen that will show it.
  TSettingForm();
  ~TSettingForm() override;

  // The open Preferences window, or null.
  static TSettingForm* Current();

  void FormCreate();
  // Esc closes the window; true when the key was handled.
  bool FormShortCut(guint keyval);
  // Saves the settings and frees the window.
  void FormClose(widgets::CloseAction& action);
  // Texts, values (from the settings), layout.
  void InitUI();
  // The drop-down index that shows the settings' AutoRefresh flags, and the flags of an index
  // (any index but 0 to 3 changes nothing).
  int GetAutoRefreshSetting() const;
  void SetAutoRefreshSetting(int index);
  // Gives the row colour to the button and to the settings key of the theme in force, then to
  // every main window's tree (light and dark value both), which repaints.
  void SetEvenColor(widgets::ColorButton& button, widgets::TColor color);
  void SetOddColor(widgets::ColorButton& button, widgets::TColor color);
  // The View menu changed a bar: the check boxes show the settings again (no handler runs).
  void ShowBarSettings();

  // Handlers of the controls.
  void AutoRefreshDropDownSelect();
  void EvenColorButtonColorChanged();
  void OddColorButtonColorChanged();
  void EvenColorButtonMouseUp(guint button);
  void OddColorButtonMouseUp(guint button);
  void StatusBarCheckBoxChange();
  void NodePathCheckBoxChange();
  void UpdateCheckBoxChange();
  void UpdateCheckButtonClick();
  void UpdateReleaseNoteButtonClick();

  widgets::Label AutoRefreshLabel1;
  widgets::Label AutoRefreshLabel2;
  widgets::DropDown AutoRefreshDropDown;
  GtkWidget* Shape1 = nullptr;
  widgets::Label AppearanceLabel;
  widgets::Label EvenColorLabel;
  widgets::ColorButton EvenColorButton;
  widgets::Label OddColorLabel;
  widgets::ColorButton OddColorButton;
  widgets::CheckBox StatusBarCheckBox{""};
  widgets::CheckBox NodePathCheckBox{""};
  GtkWidget* Shape2 = nullptr;
  widgets::Label UpdateLabel;
  widgets::CheckBox UpdateCheckBox{""};
  widgets::Button UpdateCheckButton{""};
  widgets::Button UpdateReleaseNoteButton{""};

  // Opens the release notes' address; the browser by default (OpenURLInBrowser). Tests replace it.
  std::function<void(const std::string& url)> OpenLink;

 private:
  void SetTexts();
  void SetValues();
  void Layout();
  // One row colour: the key of the theme in force, then every window's tree.
  void SetRowColor(core::TreeColor row, widgets::ColorButton& button, widgets::TColor color);

  std::unique_ptr<FixedLayout> layout_;
  // The form fills its controls itself: their handlers do nothing meanwhile.
  bool filling_ = false;
};

// Edit > Preference: creates the Preferences window when none is open, then shows it and brings
// it up.
void ShowSettingForm();

}  // namespace app
