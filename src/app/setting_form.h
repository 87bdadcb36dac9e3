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
// The form writes the settings itself and tells its owner through the callbacks what the windows
// must follow (a bar, a row colour) or do (a check for updates); ShowSettingForm connects them.
//
// At most one exists: ShowSettingForm creates it when there is none and brings it up, not
// modally; closing it frees it and forgets it. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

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

  // --- Callbacks out, set by ShowSettingForm -------------------------------------------------
  // The user switched the status bar or the node-path bar; the setting is written already.
  std::function<void(bool shown)> OnStatusBarChanged;
  std::function<void(bool shown)> OnNodePathChanged;
  // A row colour went into the settings key of the theme in force; the trees take it.
  std::function<void(core::TreeColor row)> OnRowColorChanged;
  // "Check For Update" was clicked.
  std::function<void()> OnCheckNow;
  // Opens the release notes' address; the browser by default (OpenURLInBrowser). Tests replace it.
  std::function<void(const std::string& url)> OpenLink;

  // --- Setters in -------------------------------------------------------------------------------
  // The View menu changed a bar: the check boxes show the settings again (no handler runs).
  void ShowBarSettings();
  // The drop-down index that shows the settings' AutoRefresh flags, and the flags of an index
  // (any index but 0 to 3 changes nothing).
  int GetAutoRefreshSetting() const;
  void SetAutoRefreshSetting(int index);
  // Gives the row colour to the button and to the settings key of the theme in force, then
  // OnRowColorChanged.
  void SetEvenColor(widgets::ColorButton& button, widgets::ColorValue color);
  void SetOddColor(widgets::ColorButton& button, widgets::ColorValue color);

  // --- The controls, for tests ------------------------------------------------------------------
  widgets::Label& AutoRefreshLabel1() { return AutoRefreshLabel1_; }
  widgets::Label& AutoRefreshLabel2() { return AutoRefreshLabel2_; }
  widgets::DropDown& AutoRefreshDropDown() { return AutoRefreshDropDown_; }
  GtkWidget* Shape1() { return Shape1_; }
  widgets::Label& AppearanceLabel() { return AppearanceLabel_; }
  widgets::Label& EvenColorLabel() { return EvenColorLabel_; }
  widgets::ColorButton& EvenColorButton() { return EvenColorButton_; }
  widgets::Label& OddColorLabel() { return OddColorLabel_; }
  widgets::ColorButton& OddColorButton() { return OddColorButton_; }
  widgets::CheckBox& StatusBarCheckBox() { return StatusBarCheckBox_; }
  widgets::CheckBox& NodePathCheckBox() { return NodePathCheckBox_; }
  GtkWidget* Shape2() { return Shape2_; }
  widgets::Label& UpdateLabel() { return UpdateLabel_; }
  widgets::CheckBox& UpdateCheckBox() { return UpdateCheckBox_; }
  widgets::Button& UpdateCheckButton() { return UpdateCheckButton_; }
  widgets::Button& UpdateReleaseNoteButton() { return UpdateReleaseNoteButton_; }

 private:
  void FormCreate();
  // Esc closes the window; true when the key was handled.
  bool FormShortCut(guint keyval);
  // Saves the settings and frees the window.
  void FormClose(widgets::CloseAction& action);
  // Texts, values (from the settings), layout.
  void InitUI();
  void SetTexts();
  void SetValues();
  void Layout();
  // One row colour: the button, the key of the theme in force, then OnRowColorChanged.
  void SetRowColor(core::TreeColor row, widgets::ColorButton& button, widgets::ColorValue color);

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

  widgets::Label AutoRefreshLabel1_;
  widgets::Label AutoRefreshLabel2_;
  widgets::DropDown AutoRefreshDropDown_;
  GtkWidget* Shape1_ = nullptr;
  widgets::Label AppearanceLabel_;
  widgets::Label EvenColorLabel_;
  widgets::ColorButton EvenColorButton_;
  widgets::Label OddColorLabel_;
  widgets::ColorButton OddColorButton_;
  widgets::CheckBox StatusBarCheckBox_{""};
  widgets::CheckBox NodePathCheckBox_{""};
  GtkWidget* Shape2_ = nullptr;
  widgets::Label UpdateLabel_;
  widgets::CheckBox UpdateCheckBox_{""};
  widgets::Button UpdateCheckButton_{""};
  widgets::Button UpdateReleaseNoteButton_{""};

  std::unique_ptr<FixedLayout> layout_;
  // The form fills its controls itself: their handlers do nothing meanwhile.
  bool filling_ = false;
};

// Edit > Preference: creates the Preferences window when none is open, then shows it and brings
// it up.
void ShowSettingForm();

}  // namespace app
