// The Preferences window: the auto-refresh choice in both directions, bars and colours live in
// every open window, the key of the theme in force, a cancelled colour dialog, right-click
// defaults, Config.json written only on close, one window at a time, and texts that fit at 96
// and 144 pixels per inch.
#include "app/setting_form.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/main_form.h"
#include "app/viewer_process.h"
#include "app/window_list.h"
#include "form_test_util.h"
#include "shell_fixture.h"
#include "tree/viewer.h"
#include "widgets/screen.h"
#include "widgets/theme.h"

namespace app_test {
namespace {

using app::TMainForm;
using app::TSettingForm;
using core::TreeColor;

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class SettingFormTest : public ShellTest {
 protected:
  void TearDown() override {
    if (TSettingForm* form = TSettingForm::Current()) form->Close();
    Pump(20);
    widgets::SetThemeColorsForTesting(std::nullopt);
    ShellTest::TearDown();
  }

  // A shown main window holding a small document.
  TMainForm* WindowWithDocument(const std::string& name) {
    TMainForm* w = app::CreateMainWindow();
    w->Show();
    EXPECT_TRUE(w->OpenFiles({WriteFile(name, R"([1, 2, 3, {"a": 4}])")}));
    return w;
  }

  static tree::TVViewer* Tree(TMainForm* w) { return w->Tree(); }

  // The colour painted behind the first row of `w`'s tree, at its right end.
  static widgets::ColorValue FirstRowColor(TMainForm* w) {
    tree::TVViewer* tree = Tree(w);
    GtkWidget* area = tree->Area();
    Pump(30);
    GdkPixbuf* shot =
        gdk_pixbuf_get_from_drawable(nullptr, area->window, nullptr, area->allocation.width - 3,
                                     tree->DefaultNodeHeight() / 2, 0, 0, 1, 1);
    if (!shot) return -1;
    const guchar* p = gdk_pixbuf_get_pixels(shot);
    const widgets::ColorValue color = widgets::ColorFromRGB(p[0], p[1], p[2]);
    g_object_unref(shot);
    return color;
  }
};

TEST_F(SettingFormTest, TheDropDownShowsAndWritesTheAutoRefreshFlags) {
  auto& a = app::Settings().AutoRefresh;
  const struct {
    bool active, silent, instant;
    int shown;
  } opened[] = {
      {false, true, true, 0}, {true, false, false, 1}, {true, true, false, 2},
      {true, true, true, 3},  {true, false, true, 0},
  };
  for (const auto& c : opened) {
    a.Active = c.active;
    a.Silent = c.silent;
    a.Instant = c.instant;
    app::ShowSettingForm();
    TSettingForm& form = *TSettingForm::Current();
    EXPECT_EQ(form.AutoRefreshDropDown().ItemIndex(), c.shown);
    // Filling the form changed nothing: "Active, Instant, not Silent" stays as it was.
    EXPECT_EQ(a.Active, c.active);
    EXPECT_EQ(a.Silent, c.silent);
    EXPECT_EQ(a.Instant, c.instant);
    form.Close();
    ASSERT_TRUE(PumpUntil([] { return TSettingForm::Current() == nullptr; }));
  }

  // A user's choice, made in the drop-down's own list.
  app::ShowSettingForm();
  TSettingForm& form = *TSettingForm::Current();
  ASSERT_TRUE(PumpUntil([&] { return form.Visible(); }));
  const struct {
    int index;
    bool active, silent, instant;
  } chosen[] = {{2, true, true, false},
                {0, false, false, false},
                {3, true, true, true},
                {1, true, false, false}};
  for (const auto& c : chosen) {
    gtk_combo_box_set_active(GTK_COMBO_BOX(form.AutoRefreshDropDown().Widget()), c.index);
    EXPECT_EQ(a.Active, c.active) << c.index;
    EXPECT_EQ(a.Silent, c.silent) << c.index;
    EXPECT_EQ(a.Instant, c.instant) << c.index;
  }
  // No selection changes nothing.
  form.SetAutoRefreshSetting(-1);
  form.SetAutoRefreshSetting(4);
  EXPECT_TRUE(a.Active);
  EXPECT_FALSE(a.Silent);
}

TEST_F(SettingFormTest, BarsChangeInEveryWindowAndTheFileOnlyOnClose) {
  TMainForm* w1 = app::CreateMainWindow();
  w1->Show();
  TMainForm* w2 = app::CreateMainWindow();
  w2->Show();
  app::Settings().Save();
  const std::string before = ReadText(ConfigFile());

  app::ShowSettingForm();
  TSettingForm& form = *TSettingForm::Current();
  EXPECT_TRUE(form.StatusBarCheckBox().Checked());
  form.StatusBarCheckBox().Widget();
  gtk_button_clicked(GTK_BUTTON(form.StatusBarCheckBox().Widget()));
  gtk_button_clicked(GTK_BUTTON(form.NodePathCheckBox().Widget()));
  gtk_button_clicked(GTK_BUTTON(form.UpdateCheckBox().Widget()));
  for (TMainForm* w : {w1, w2}) {
    EXPECT_FALSE(w->StatusBar().Visible());
    EXPECT_FALSE(w->StatusBar().Main_sb().Visible());
    EXPECT_FALSE(w->PathBar().NodePath_sb().Visible());
  }
  EXPECT_FALSE(app::Settings().View.StatusBar);
  EXPECT_FALSE(app::Settings().CheckForUpdate);
  EXPECT_EQ(ReadText(ConfigFile()), before);

  // The View menu of a window shows the bar again; the check box follows, and nothing else.
  w1->RunCommand(app::CommandId::kViewShowHideStatusBarMi);
  EXPECT_TRUE(form.StatusBarCheckBox().Checked());
  EXPECT_TRUE(w2->StatusBar().Main_sb().Visible());

  // A second command shows the same window; Esc closes it and writes the file.
  app::ShowSettingForm();
  EXPECT_EQ(TSettingForm::Current(), &form);
  ASSERT_TRUE(PumpUntil([&] { return form.Visible(); }));
  SendKey(GTK_WIDGET(form.Window()), GDK_Escape);
  ASSERT_TRUE(PumpUntil([] { return TSettingForm::Current() == nullptr; }));
  const std::string after = ReadText(ConfigFile());
  EXPECT_NE(after, before);
  EXPECT_NE(after.find("\"CheckForUpdate\": false"), std::string::npos) << after;
  EXPECT_NE(after.find("\"NodePathStatusBar\": false"), std::string::npos) << after;
}

TEST_F(SettingFormTest, ARowColourReachesEveryOpenWindow) {
  TMainForm* w1 = WindowWithDocument("one.json");
  TMainForm* w2 = WindowWithDocument("two.json");
  app::ShowSettingForm();
  TSettingForm& form = *TSettingForm::Current();
  ASSERT_TRUE(PumpUntil([&] { return form.Visible(); }));

  // Chosen in the colour dialog, confirmed with OK.
  const widgets::ColorValue chosen = widgets::ColorFromRGB(0x20, 0x80, 0xC0);
  widgets_test::WhenShown("Even rows color", [&](GtkWindow* dialog) {
    GtkColorSelection* selection = GTK_COLOR_SELECTION(
        gtk_color_selection_dialog_get_color_selection(GTK_COLOR_SELECTION_DIALOG(dialog)));
    const GdkColor c = widgets::ColorToGdk(chosen);
    gtk_color_selection_set_current_color(selection, &c);
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  });
  gtk_button_clicked(GTK_BUTTON(form.EvenColorButton().Widget()));
  EXPECT_EQ(form.EvenColorButton().Color(), chosen);
  const core::TreeColors& colors = app::Settings().Style.Colors;
  EXPECT_EQ(colors.Get(TreeColor::kContentEven, false), chosen);
  EXPECT_EQ(colors.Get(TreeColor::kContentEven, true), 0x26211E);
  for (TMainForm* w : {w1, w2}) {
    EXPECT_EQ(Tree(w)->Colors.Get(TreeColor::kContentEven, false), chosen);
    EXPECT_EQ(FirstRowColor(w), chosen);
  }

  // A right click restores the default at once, without a dialog.
  ASSERT_TRUE(gtk_test_widget_click(form.EvenColorButton().Widget(), 3, GdkModifierType(0)));
  ASSERT_TRUE(PumpUntil([&] { return colors.Get(TreeColor::kContentEven, false) == 0xFAFAFA; }));
  for (TMainForm* w : {w1, w2}) EXPECT_EQ(FirstRowColor(w), 0xFAFAFA);
}

TEST_F(SettingFormTest, ADarkThemeEditsTheDarkKeysAndCancelChangesNothing) {
  TMainForm* w = WindowWithDocument("one.json");
  widgets::SetThemeColorsForTesting(widgets::ThemeColors{0x202020, 0xF0F0F0});
  app::ShowSettingForm();
  TSettingForm& form = *TSettingForm::Current();
  EXPECT_EQ(form.OddColorButton().Color(), 0x1F1A17);
  const core::TreeColors before = app::Settings().Style.Colors;

  // Cancel and Esc in the colour dialog leave every setting and the trees as they were.
  for (const bool escape : {false, true}) {
    widgets_test::WhenShown("Odd rows color", [escape](GtkWindow* dialog) {
      GtkColorSelection* selection = GTK_COLOR_SELECTION(
          gtk_color_selection_dialog_get_color_selection(GTK_COLOR_SELECTION_DIALOG(dialog)));
      const GdkColor c = widgets::ColorToGdk(0x00FF00);
      gtk_color_selection_set_current_color(selection, &c);
      if (escape)
        widgets_test::SendKey(GTK_WIDGET(dialog), GDK_Escape);
      else
        gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
    });
    gtk_button_clicked(GTK_BUTTON(form.OddColorButton().Widget()));
    EXPECT_EQ(app::Settings().Style.Colors, before);
    EXPECT_EQ(form.OddColorButton().Color(), 0x1F1A17);
  }

  // An edit writes the dark key and leaves the light one alone; the tree gets both.
  form.SetOddColor(form.OddColorButton(), 0x112233);
  EXPECT_EQ(app::Settings().Style.Colors.Get(TreeColor::kContentOdd, true), 0x112233);
  EXPECT_EQ(app::Settings().Style.Colors.Get(TreeColor::kContentOdd, false), 0xFFFFFF);
  EXPECT_EQ(Tree(w)->Colors.Get(TreeColor::kContentOdd, true), 0x112233);
  EXPECT_EQ(Tree(w)->Colors.Get(TreeColor::kContentOdd, false), 0xFFFFFF);

  // The theme turns light while the window is open: the next edit writes the light key.
  widgets::SetThemeColorsForTesting(std::nullopt);
  form.SetOddColor(form.OddColorButton(), 0x445566);
  EXPECT_EQ(app::Settings().Style.Colors.Get(TreeColor::kContentOdd, false), 0x445566);
  EXPECT_EQ(app::Settings().Style.Colors.Get(TreeColor::kContentOdd, true), 0x112233);
  // A right click puts the light default back.
  ASSERT_TRUE(gtk_test_widget_click(form.OddColorButton().Widget(), 3, GdkModifierType(0)));
  ASSERT_TRUE(PumpUntil(
      [] { return app::Settings().Style.Colors.Get(TreeColor::kContentOdd, false) == 0xFFFFFF; }));
  EXPECT_EQ(app::Settings().Style.Colors.Get(TreeColor::kContentOdd, true), 0x112233);
}

TEST_F(SettingFormTest, CheckNowAndReleaseNotes) {
  app::ShowSettingForm();
  TSettingForm& form = *TSettingForm::Current();
  std::vector<std::string> opened;
  form.OpenLink = [&](const std::string& url) { opened.push_back(url); };
  form.UpdateReleaseNoteButton().Click();
  EXPECT_EQ(opened, std::vector<std::string>{"https://www.vantrel.example/viewer/release-notes"});
  // With the automatic check off, the button still asks for a check (the do-nothing services of
  // a shell without online features take it quietly).
  app::Settings().CheckForUpdate = false;
  form.UpdateCheckButton().Click();
  EXPECT_EQ(TSettingForm::Current(), &form);
}

TEST_F(SettingFormTest, EveryTextFitsAt96And144PixelsPerInch) {
  for (const int ppi : {96, 144}) {
    SCOPED_TRACE(ppi);
    widgets::SetFakeMonitorsForTesting({{{0, 0, 1280, 1024}, ppi}});
    ScopedFontDensity fonts(ppi);
    app::ShowSettingForm();
    TSettingForm& form = *TSettingForm::Current();
    ASSERT_TRUE(PumpUntil([&] { return form.Visible() && form.UpdateCheckButton().Width() > 1; }));
    Pump(50);
    GtkWidget* window = GTK_WIDGET(form.Window());
    std::vector<GtkWidget*> controls;
    for (widgets::Label* label :
         {&form.AutoRefreshLabel1(), &form.AutoRefreshLabel2(), &form.AppearanceLabel(),
          &form.EvenColorLabel(), &form.OddColorLabel(), &form.UpdateLabel()})
      controls.push_back(GTK_WIDGET(label->LabelWidget()));
    for (widgets::Control* c : std::initializer_list<widgets::Control*>{
             &form.AutoRefreshDropDown(), &form.EvenColorButton(), &form.OddColorButton(),
             &form.StatusBarCheckBox(), &form.NodePathCheckBox(), &form.UpdateCheckBox(),
             &form.UpdateCheckButton(), &form.UpdateReleaseNoteButton()})
      controls.push_back(c->Widget());
    for (GtkWidget* c : controls) ExpectFitsInWindow(c, window);
    for (size_t i = 0; i < controls.size(); ++i)
      for (size_t j = i + 1; j < controls.size(); ++j) ExpectNoOverlap(controls[i], controls[j]);
    // Each section title reads on the line of the first control it names.
    const auto middle = [window](GtkWidget* w) {
      int x = 0, y = 0;
      gtk_widget_translate_coordinates(w, window, 0, 0, &x, &y);
      return y + w->allocation.height / 2;
    };
    for (auto [title, first] :
         {std::pair{&form.AutoRefreshLabel1(), form.AutoRefreshLabel2().Widget()},
          std::pair{&form.AppearanceLabel(), form.EvenColorLabel().Widget()},
          std::pair{&form.UpdateLabel(), form.UpdateCheckBox().Widget()}})
      EXPECT_NEAR(middle(title->Widget()), middle(first), 1) << title->Caption();
    // The drop-down ends within the separator lines, which span the window's sections.
    const auto right = [window](GtkWidget* w) {
      int x = 0, y = 0;
      gtk_widget_translate_coordinates(w, window, 0, 0, &x, &y);
      return x + w->allocation.width;
    };
    for (GtkWidget* line : {form.Shape1(), form.Shape2()}) {
      EXPECT_LE(right(form.AutoRefreshDropDown().Widget()), right(line));
      EXPECT_GE(right(line), widgets::ScaleToDPI(16 + 486, ppi));
    }
    // The tick boxes grow with the text.
    for (widgets::CheckBox* box :
         {&form.StatusBarCheckBox(), &form.NodePathCheckBox(), &form.UpdateCheckBox()})
      EXPECT_EQ(box->IndicatorSize(), widgets::ScaleToDPI(13, ppi));
    EXPECT_GE(form.Bounds().width, widgets::ScaleToDPI(520, ppi));
    EXPECT_GE(form.Bounds().height, widgets::ScaleToDPI(280, ppi));
    SaveScreenshot("preferences-" + std::to_string(ppi));
    form.Close();
    ASSERT_TRUE(PumpUntil([] { return TSettingForm::Current() == nullptr; }));
  }
}

}  // namespace
}  // namespace app_test
