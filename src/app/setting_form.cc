// The Preferences window: build, texts, values, layout and the handlers of its controls; and
// ShowSettingForm, which makes the one window and connects its callbacks to every open main window
// and to the update check.
#include "app/setting_form.h"

#include <gdk/gdkkeysyms.h>

#include <algorithm>

#include "app/fixed_layout.h"
#include "app/main_form.h"
#include "app/model/translation_tools.h"
#include "app/online_services.h"
#include "app/rules/auto_refresh.h"
#include "app/rules/help_links.h"
#include "app/scoped_flag.h"
#include "app/viewer_process.h"
#include "app/window_list.h"
#include "tree/viewer.h"
#include "widgets/theme.h"

namespace app {
namespace {

using namespace vantrelviewertranslationtools;
using core::TreeColor;

// The one Preferences window, or null. FormCreate sets it, the destructor and FormClose clear it,
// and ShowSettingForm reuses it while it is set.
TSettingForm* g_settings_form = nullptr;

// Design size of the client area and the margin kept around controls that outgrow it.
constexpr int kClientWidth = 520;
// Scaled and handed to FixClientSize at the end of Layout.
constexpr int kClientHeight = 280;
constexpr int kMargin = 12;
constexpr widgets::ColorValue kSeparatorColor = 0xD0D0D0;

// Where the separator lines start and how long they are at the least.
constexpr int kLineLeft = 16;
// The lines end at 16 + 486 = 502 design units, which is also where Layout tries to end the
// drop-down.
constexpr int kLineWidth = 486;
// The design's gap between the auto-refresh text and its drop-down, and the least one.
constexpr int kDropDownGap = 32;
// Layout uses the full gap when there is room, shrinks it down to this least one, and only then
// lengthens the lines.
constexpr int kDropDownLeastGap = 8;

// A horizontal line of the separator colour, 1 pixel high; Layout gives it its width.
GtkWidget* SeparatorLine() {
  // An event box has a background of its own, which modify_bg colours.
  GtkWidget* line = gtk_event_box_new();
  const GdkColor color = widgets::ColorToGdk(kSeparatorColor);
  gtk_widget_modify_bg(line, GTK_STATE_NORMAL, &color);
  return line;
}

// A bold section title whose right edge stays where the design puts it.
void SectionTitle(widgets::Label& label) {
  label.SetFontStyle(true, false);
  // Right-aligned, so a caption narrower than the label's requested width still ends at the right
  // edge that title() in Layout computes.
  label.SetAlignment(1.0f);
}

// Gives every main window's tree both values of `row` from the settings (light and dark), and
// repaints it.
void ShowRowColorInAllWindows(TreeColor row) {
  const core::TreeColors& colors = Settings().Style.Colors;
  // A copy: a repaint may run a nested loop in which windows come and go.
  const auto windows = WindowList::Windows();
  for (TMainForm* window : windows) {
    // A window closed by a nested loop during an earlier repaint has left the list and is skipped.
    if (!WindowList::Contains(window)) continue;
    tree::TVViewer* tree = window->Tree();
    if (!tree) continue;
    // Both theme values are copied, so a later switch between light and dark shows the settings'
    // colour too.
    tree->Colors.At(row, true) = colors.Get(row, true);
    tree->Colors.At(row, false) = colors.Get(row, false);
    tree->Repaint();
  }
}

}  // namespace

TSettingForm::TSettingForm() { FormCreate(); }

TSettingForm::~TSettingForm() {
  // Clears the global only if it still points here, so destroying an older form never clears a
  // newer one's entry.
  if (g_settings_form == this) g_settings_form = nullptr;
}

TSettingForm* TSettingForm::Current() { return g_settings_form; }

void TSettingForm::FormCreate() {
  // Registered first, so Current() already returns this form while it is being built.
  g_settings_form = this;
  // Created before the sizes below, which are scaled through it.
  layout_ = std::make_unique<FixedLayout>(*this);
  FixedLayout::OnWindowColor({&AutoRefreshLabel1_, &AutoRefreshLabel2_, &AppearanceLabel_,
                              &EvenColorLabel_, &OddColorLabel_, &UpdateLabel_});
  SectionTitle(AutoRefreshLabel1_);
  SectionTitle(AppearanceLabel_);
  SectionTitle(UpdateLabel_);
  for (widgets::ColorButton* button : {&EvenColorButton_, &OddColorButton_})
    button->SetSwatchSize(layout_->Scale(16), layout_->Scale(2));
  for (widgets::CheckBox* box : {&StatusBarCheckBox_, &NodePathCheckBox_, &UpdateCheckBox_})
    box->SetIndicatorSize(layout_->Scale(13));
  Shape1_ = SeparatorLine();
  Shape2_ = SeparatorLine();

  // The handlers are wired before InitUI fills the controls. That fill runs under filling_, so the
  // handlers that check it write nothing back to Settings.
  AutoRefreshDropDown_.OnSelect = [this] { AutoRefreshDropDownSelect(); };
  EvenColorButton_.OnColorChanged = [this] { EvenColorButtonColorChanged(); };
  OddColorButton_.OnColorChanged = [this] { OddColorButtonColorChanged(); };
  // The mouse-up handlers have no filling_ check: a right click resets the row colour to the
  // theme's default.
  EvenColorButton_.OnMouseUp = [this](guint button) { EvenColorButtonMouseUp(button); };
  OddColorButton_.OnMouseUp = [this](guint button) { OddColorButtonMouseUp(button); };
  StatusBarCheckBox_.OnChange = [this] { StatusBarCheckBoxChange(); };
  NodePathCheckBox_.OnChange = [this] { NodePathCheckBoxChange(); };
  UpdateCheckBox_.OnChange = [this] { UpdateCheckBoxChange(); };
  UpdateCheckButton_.OnClick = [this] { UpdateCheckButtonClick(); };
  UpdateReleaseNoteButton_.OnClick = [this] { UpdateReleaseNoteButtonClick(); };
  InitUI();

  // Closing saves the settings (FormClose). The key handler's return value tells GTK whether
  // Escape was consumed.
  OnClose = [this](widgets::CloseAction& action) { FormClose(action); };
  ConnectGuarded<gboolean(GtkWidget*, GdkEventKey*)>(
      Window(), "key-press-event",
      [this](GtkWidget*, GdkEventKey* e) -> gboolean { return FormShortCut(e->keyval); });
}

void TSettingForm::InitUI() {
  // filling_ stays set through the texts, the values and the layout, and afterwards goes back to
  // its old value.
  ScopedFlag filling(filling_);
  SetTexts();
  SetValues();
  Layout();
}

void TSettingForm::SetTexts() {
  SetCaption(TextOr(PreferenceFormCaptionStr, "Preferences"));
  AutoRefreshLabel1_.SetCaption(TextOr(PreferenceFormAutoRefreshLabel1Str, "Load: "));
  AutoRefreshLabel2_.SetCaption(
      TextOr(PreferenceFormAutoRefreshLabel2Str, "Auto update file on changes"));
  // Cleared first, so a second call of SetTexts does not append the four items again.
  AutoRefreshDropDown_.Clear();
  AutoRefreshDropDown_.Add(TextOr(PreferenceFormAutoRefreshItem1Str, "Never"));
  AutoRefreshDropDown_.Add(TextOr(PreferenceFormAutoRefreshItem2Str, "Needs confirmation"));
  AutoRefreshDropDown_.Add(TextOr(PreferenceFormAutoRefreshItem3Str, "On focus"));
  AutoRefreshDropDown_.Add(TextOr(PreferenceFormAutoRefreshItem4Str, "Always"));
  // A default index only; SetValues then selects the stored choice.
  AutoRefreshDropDown_.SetItemIndex(1);
  AppearanceLabel_.SetCaption(TextOr(PreferenceFormAppearanceLabelStr, "Appearance: "));
  EvenColorLabel_.SetCaption(TextOr(PreferenceFormEvenColorLabelStr, "Even rows colors"));
  OddColorLabel_.SetCaption(TextOr(PreferenceFormOddColorLabelStr, "Odd rows colors"));
  // Comes after the captions, since the colour dialogs take their titles from them.
  EvenColorButton_.SetDialogTitle(EvenColorLabel_.Caption());
  OddColorButton_.SetDialogTitle(OddColorLabel_.Caption());
  gtk_button_set_label(GTK_BUTTON(StatusBarCheckBox_.Widget()),
                       TextOr(PreferenceFormStatusBarCheckBoxStr, "Status bar").c_str());
  gtk_button_set_label(GTK_BUTTON(NodePathCheckBox_.Widget()),
                       TextOr(PreferenceFormNodePathCheckBoxStr, "Node path").c_str());
  UpdateLabel_.SetCaption(TextOr(PreferenceFormUpdateLabelStr, "Update: "));
  UpdateCheckBox_.SetCaption(
      TextOr(PreferenceFormUpdateCheckBoxStr, "Automatically check for update"));
  UpdateCheckButton_.SetCaption(TextOr(PreferenceFormUpdateCheckButtonStr, "Check For Update"));
  UpdateReleaseNoteButton_.SetCaption(
      TextOr(PreferenceFormUpdateReleaseNoteButtonStr, "Release notes"));
}

void TSettingForm::SetValues() {
  const TVantrelViewerSettings& settings = Settings();
  // The buttons show the colours of the theme in force now; the other theme's values stay in the
  // settings.
  const bool dark = widgets::IsDarkTheme();
  EvenColorButton_.SetColor(settings.Style.Colors.Get(TreeColor::kContentEven, dark));
  OddColorButton_.SetColor(settings.Style.Colors.Get(TreeColor::kContentOdd, dark));
  ShowBarSettings();
  UpdateCheckBox_.SetChecked(settings.CheckForUpdate);
  AutoRefreshDropDown_.SetItemIndex(GetAutoRefreshSetting());
}

void TSettingForm::ShowBarSettings() {
  // Sets filling_ itself, so checking the boxes neither writes back nor calls OnStatusBarChanged
  // or OnNodePathChanged. Nested inside InitUI, the flag it restores is true.
  ScopedFlag filling(filling_);
  StatusBarCheckBox_.SetChecked(Settings().View.StatusBar);
  NodePathCheckBox_.SetChecked(Settings().View.NodePathStatusBar);
}

void TSettingForm::Layout() {
  FixedLayout& l = *layout_;
  const auto width = [](widgets::Control& c) { return FixedLayout::NaturalWidth(c.Widget()); };
  // The section titles end where the design's boxes end (18 + 108 or 110), at the least, and
  // their text (centred in its 24-high box) sits on the line of the first control they name.
  const auto title = [&](widgets::Label& label, GtkWidget* first_of_row, int design_width) {
    // At scale 1 with design width 108 the right edge is 126. A label 80 wide is widened to 108
    // and put at x 18; one 130 wide is put at x 0 rather than -4.
    const int right = l.Scale(18 + design_width);
    const int height = std::max(FixedLayout::NaturalHeight(label.Widget()), l.Scale(24));
    label.SetSizeRequest(std::max(width(label), l.Scale(design_width)), height);
    // The row's vertical middle comes from the first control's placed top and bottom, so that
    // control must be placed before title() is called.
    const int row_middle = (l.Top(first_of_row) + l.Bottom(first_of_row)) / 2;
    l.Put(label.Widget(), std::max(0, right - std::max(width(label), l.Scale(design_width))),
          std::max(0, row_middle - height / 2));
  };
  // Each row's controls are centred on one line whose top is the design's.
  const auto row_top = [&](int design_top, GtkWidget* tallest) {
    // A control taller than 20 starts higher by half the excess: one 30 high with design top 22
    // starts at 17 (scale 1).
    return l.Scale(design_top) -
           std::max(0, (FixedLayout::NaturalHeight(tallest) - l.Scale(20)) / 2);
  };
  const int column = l.Scale(136);

  const int drop_top = row_top(22, AutoRefreshDropDown_.Widget());
  // Centres the label on the drop-down by half the difference of their heights.
  const int label2_top = drop_top + (FixedLayout::NaturalHeight(AutoRefreshDropDown_.Widget()) -
                                     FixedLayout::NaturalHeight(AutoRefreshLabel2_.Widget())) /
                                        2;
  l.Put(AutoRefreshLabel2_.Widget(), column, std::max(0, label2_top));
  // Comes after the label is placed, since title() reads that label's position.
  title(AutoRefreshLabel1_, AutoRefreshLabel2_.Widget(), 108);
  // The drop-down ends where the separator lines end: a text wider than the design's narrows
  // the gap before it, and only a text too wide for that lengthens the lines.
  const int drop_width = std::max(l.Scale(152), width(AutoRefreshDropDown_));
  AutoRefreshDropDown_.SetSizeRequest(drop_width, -1);
  const int label2_right = l.Right(AutoRefreshLabel2_.Widget());
  const int line_right = l.Scale(kLineLeft + kLineWidth);
  // At scale 1, with the drop-down 152 wide and the lines ending at 502: a label ending at 300
  // puts the drop-down at 332 (the full gap). A label ending at 340 puts it at 350, which ends it
  // at 502. A label ending at 400 puts it at 408 (the least gap), and the lines grow to 560 - 16 =
  // 544 wide.
  const int drop_left =
      std::max(label2_right + l.Scale(kDropDownLeastGap),
               std::min(label2_right + l.Scale(kDropDownGap), line_right - drop_width));
  l.Put(AutoRefreshDropDown_.Widget(), drop_left, std::max(0, drop_top));
  const int line_width = std::max(line_right, drop_left + drop_width) - l.Scale(kLineLeft);
  gtk_widget_set_size_request(Shape1_, line_width, 1);
  gtk_widget_set_size_request(Shape2_, line_width, 1);
  // The first line sits at design 60, or 6 below the drop-down if that reaches lower.
  const int line1 = std::max(l.Scale(60), l.Bottom(AutoRefreshDropDown_.Widget()) + l.Scale(6));
  l.Put(Shape1_, l.Scale(kLineLeft), line1);

  // Appearance: the two colour rows, then the two bars; each row at least as tall as its
  // controls, so nothing overlaps when the fonts are larger than the design's.
  const int shift = line1 - l.Scale(60);
  // shift is how far the first line moved down; every later design position moves with it.
  int top = l.Scale(80) + shift;
  // Both colour buttons share one x, 16 past the wider of the two labels.
  const int button_x =
      column + std::max(width(EvenColorLabel_), width(OddColorLabel_)) + l.Scale(16);
  for (auto [label, button] : {std::pair{&EvenColorLabel_, &EvenColorButton_},
                               std::pair{&OddColorLabel_, &OddColorButton_}}) {
    // At least 52 by 20, and larger if the button's natural size asks for more.
    button->SetSizeRequest(std::max(l.Scale(52), width(*button)),
                           std::max(l.Scale(20), FixedLayout::NaturalHeight(button->Widget())));
    const int height = FixedLayout::NaturalHeight(button->Widget());
    // The label is centred on the button's height.
    l.Put(label->Widget(), column,
          top + (height - FixedLayout::NaturalHeight(label->Widget())) / 2);
    l.Put(button->Widget(), button_x, top);
    // The next row goes at least 24 lower, or 4 below this button's height if that is more.
    top += std::max(l.Scale(24), height + l.Scale(4));
  }
  // Placed after the rows, since title() needs the even row's label in place.
  title(AppearanceLabel_, EvenColorLabel_.Widget(), 110);
  for (widgets::CheckBox* box : {&StatusBarCheckBox_, &NodePathCheckBox_}) {
    l.Put(box->Widget(), column, top);
    // The same step for the check boxes, with a scaled gap of 2 instead of 4.
    top += std::max(l.Scale(24), FixedLayout::NaturalHeight(box->Widget()) + l.Scale(2));
  }
  // The second line sits at design 186 plus shift, or 10 below the last check box if that is
  // lower.
  const int line2 = std::max(l.Scale(186) + shift, top + l.Scale(10));
  l.Put(Shape2_, l.Scale(kLineLeft), line2);

  // Updates: the check box, then the two buttons side by side.
  const int update_top = line2 + l.Scale(22);
  l.Put(UpdateCheckBox_.Widget(), column, update_top);
  title(UpdateLabel_, UpdateCheckBox_.Widget(), 108);
  // The buttons sit 27 below the check box's top, or 4 below its bottom if the check box is
  // taller.
  const int buttons_top =
      std::max(update_top + l.Scale(27), l.Bottom(UpdateCheckBox_.Widget()) + l.Scale(4));
  UpdateCheckButton_.SetSizeRequest(
      std::max(l.Scale(130), width(UpdateCheckButton_)),
      std::max(l.Scale(24), FixedLayout::NaturalHeight(UpdateCheckButton_.Widget())));
  UpdateReleaseNoteButton_.SetSizeRequest(
      std::max(l.Scale(110), width(UpdateReleaseNoteButton_)),
      std::max(l.Scale(24), FixedLayout::NaturalHeight(UpdateReleaseNoteButton_.Widget())));
  l.Put(UpdateCheckButton_.Widget(), column, buttons_top);
  // The release-notes button goes at design 276, or 10 right of the check button if that ends
  // later.
  l.Put(UpdateReleaseNoteButton_.Widget(),
        std::max(l.Scale(276), l.Right(UpdateCheckButton_.Widget()) + l.Scale(10)), buttons_top);
  l.FixClientSize(l.Scale(kClientWidth), l.Scale(kClientHeight), l.Scale(kMargin));
}

int TSettingForm::GetAutoRefreshSetting() const {
  const auto& a = Settings().AutoRefresh;
  // The three stored flags become the drop-down's index through AutoRefreshChoiceOf.
  return AutoRefreshChoiceOf({a.Active, a.Silent, a.Instant});
}

void TSettingForm::SetAutoRefreshSetting(int index) {
  const std::optional<AutoRefreshFlags> flags = AutoRefreshFlagsOfChoice(index);
  // An index that AutoRefreshFlagsOfChoice maps to no flags leaves all three settings as they are.
  if (!flags) return;
  auto& a = Settings().AutoRefresh;
  a.Active = flags->Active;
  a.Silent = flags->Silent;
  a.Instant = flags->Instant;
}

void TSettingForm::SetRowColor(TreeColor row, widgets::ColorButton& button,
                               widgets::ColorValue color) {
  button.SetColor(color);
  // The theme in force now, which may differ from the one the window was opened in.
  Settings().Style.Colors.At(row, widgets::IsDarkTheme()) = color;
  // ShowSettingForm points this at ShowRowColorInAllWindows, which copies both theme values into
  // every tree.
  if (OnRowColorChanged) OnRowColorChanged(row);
}

void TSettingForm::SetEvenColor(widgets::ColorButton& button, widgets::ColorValue color) {
  SetRowColor(TreeColor::kContentEven, button, color);
}

void TSettingForm::SetOddColor(widgets::ColorButton& button, widgets::ColorValue color) {
  SetRowColor(TreeColor::kContentOdd, button, color);
}

void TSettingForm::AutoRefreshDropDownSelect() {
  // Selections made while the controls are being filled are not written back.
  if (filling_) return;
  SetAutoRefreshSetting(AutoRefreshDropDown_.ItemIndex());
}

void TSettingForm::EvenColorButtonColorChanged() {
  if (filling_) return;
  SetEvenColor(EvenColorButton_, EvenColorButton_.Color());
}

void TSettingForm::OddColorButtonColorChanged() {
  if (filling_) return;
  SetOddColor(OddColorButton_, OddColorButton_.Color());
}

void TSettingForm::EvenColorButtonMouseUp(guint button) {
  // Only button 3, the right button in GDK's numbering, acts. It resets the row colour to the
  // default for the theme in force, through the same path as a picked colour.
  if (button != 3) return;
  SetEvenColor(EvenColorButton_, TVantrelViewerStyleSettings::DefaultColor(TreeColor::kContentEven,
                                                                           widgets::IsDarkTheme()));
}

void TSettingForm::OddColorButtonMouseUp(guint button) {
  if (button != 3) return;
  SetOddColor(OddColorButton_, TVantrelViewerStyleSettings::DefaultColor(TreeColor::kContentOdd,
                                                                         widgets::IsDarkTheme()));
}

void TSettingForm::StatusBarCheckBoxChange() {
  if (filling_) return;
  Settings().View.StatusBar = StatusBarCheckBox_.Checked();
  // ShowSettingForm points this at ShowStatusBarInAllWindows.
  if (OnStatusBarChanged) OnStatusBarChanged(StatusBarCheckBox_.Checked());
}

void TSettingForm::NodePathCheckBoxChange() {
  if (filling_) return;
  Settings().View.NodePathStatusBar = NodePathCheckBox_.Checked();
  if (OnNodePathChanged) OnNodePathChanged(NodePathCheckBox_.Checked());
}

void TSettingForm::UpdateCheckBoxChange() {
  if (filling_) return;
  // Only the setting changes; no callback runs.
  Settings().CheckForUpdate = UpdateCheckBox_.Checked();
}

void TSettingForm::UpdateCheckButtonClick() {
  // Nothing happens when no OnCheckNow was given. ShowSettingForm gives one that asks Online() to
  // check now for this form.
  if (OnCheckNow) OnCheckNow();
}

void TSettingForm::UpdateReleaseNoteButtonClick() {
  // The URL from the translations, or HelpLinkURL's release-notes link as its fallback, goes to
  // OpenLink.
  if (OpenLink)
    OpenLink(
        TextOr(PreferenceFormUpdateReleaseNoteButtonURLStr, HelpLinkURL(HelpLink::kReleaseNotes)));
}

bool TSettingForm::FormShortCut(guint keyval) {
  // Returning true stops GTK from passing Escape on; other keys return false and go on to the
  // window's default handling.
  if (keyval != GDK_Escape) return false;
  Close();
  return true;
}

void TSettingForm::FormClose(widgets::CloseAction& action) {
  // The settings are saved on every close, whatever changed.
  Settings().Save();
  // kFree lets the form be freed. The global is cleared, so the next ShowSettingForm builds a new
  // form.
  action = widgets::CloseAction::kFree;
  if (g_settings_form == this) g_settings_form = nullptr;
}

void ShowSettingForm() {
  TSettingForm* form = TSettingForm::Current();
  // The callbacks are set only when the form is made; a reused form keeps them.
  if (!form) {
    form = new TSettingForm();
    form->OnStatusBarChanged = ShowStatusBarInAllWindows;
    form->OnNodePathChanged = ShowNodePathInAllWindows;
    form->OnRowColorChanged = ShowRowColorInAllWindows;
    form->OnCheckNow = [form] { Online().CheckForUpdateNow(*form); };
    form->OpenLink = [](const std::string& url) { OpenURLInBrowser(url); };
  }
  form->Show();
  // Show and then present, so that a window already open behind others is raised as well.
  gtk_window_present(form->Window());
}

}  // namespace app
