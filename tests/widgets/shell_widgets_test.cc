// The controls of the main windows under Xvfb: menu shortcuts and who may run them, the status
// bar's panels, the edit's focus events, and the application's activation derived from all of
// our windows together.
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "widgets/app_activation.h"
#include "widgets/button.h"
#include "widgets/edit.h"
#include "widgets/form.h"
#include "widgets/gtk_environment.h"
#include "widgets/label.h"
#include "widgets/main_menu.h"
#include "widgets/status_bar.h"

// Xlib last: its macros (None, Bool) would break the headers above.
#include <gdk/gdkx.h>

namespace widgets {
namespace {

using widgets_test::Pump;
using widgets_test::PumpUntil;

TEST(MainMenu, OnlyItemsThatCanRunTakeTheirShortcut) {
  MainMenu menu;
  MainMenuItem* file = menu.AddMenu("File", "File");
  MainMenuItem* sub = file->AddItem("Sub", "Sub");
  std::vector<std::string> ran;
  auto record = [&](const char* name) { return [&ran, name] { ran.push_back(name); }; };
  MainMenuItem* open = file->AddItem("Open", "Open", MakeShortCut(GDK_o, kCtrl), record("Open"));
  MainMenuItem* deep = sub->AddItem("Deep", "Deep", MakeShortCut(GDK_d, kCtrl), record("Deep"));
  MainMenuItem* hidden = menu.AddMenu("Hidden", "Hidden");
  hidden->AddItem("Twin", "Twin", MakeShortCut(GDK_o, kCtrl), record("Twin"));
  hidden->SetVisible(false);
  file->AddSeparator("Sep");

  EXPECT_TRUE(menu.DispatchShortCut(MakeShortCut(GDK_o, kCtrl)));
  EXPECT_TRUE(menu.DispatchShortCut(MakeShortCut(GDK_D, kCtrl)));
  EXPECT_EQ(ran, (std::vector<std::string>{"Open", "Deep"}));
  // Another modifier set is another shortcut.
  EXPECT_FALSE(menu.DispatchShortCut(MakeShortCut(GDK_o, kCtrl | kShift)));

  // A disabled submenu, a hidden item and a removed shortcut run nothing, and the key goes on.
  sub->SetEnabled(false);
  EXPECT_EQ(menu.ShortCutItem(MakeShortCut(GDK_d, kCtrl)), nullptr);
  sub->SetEnabled(true);
  EXPECT_EQ(menu.ShortCutItem(MakeShortCut(GDK_d, kCtrl)), deep);
  open->SetVisible(false);
  EXPECT_EQ(menu.ShortCutItem(MakeShortCut(GDK_o, kCtrl)), nullptr);  // its twin is hidden too
  hidden->SetVisible(true);
  EXPECT_EQ(menu.ShortCutItem(MakeShortCut(GDK_o, kCtrl))->Name(), "Twin");
  open->SetVisible(true);
  EXPECT_EQ(menu.ShortCutItem(MakeShortCut(GDK_o, kCtrl)), open);  // menu order
  open->SetShortCut({});
  EXPECT_EQ(menu.ShortCutItem(MakeShortCut(GDK_o, kCtrl))->Name(), "Twin");
  open->SetShortCut(MakeShortCut(GDK_o, kCtrl));
  EXPECT_EQ(menu.ShortCutItem(MakeShortCut(GDK_o, kCtrl)), open);

  // Click runs only what can run; a menu with items is no command.
  ran.clear();
  file->SetEnabled(false);
  open->Click();
  file->SetEnabled(true);
  sub->Click();
  open->Click();
  EXPECT_EQ(ran, std::vector<std::string>{"Open"});

  EXPECT_EQ(menu.Find("Deep"), deep);
  EXPECT_EQ(menu.AllItems().size(), 7u);
  sub->Clear();
  EXPECT_EQ(menu.Find("Deep"), nullptr);
  EXPECT_EQ(menu.ShortCutItem(MakeShortCut(GDK_d, kCtrl)), nullptr);
}

TEST(StatusBar, PanelsSideBySideWithTheLastTakingTheRest) {
  Form form;
  StatusBar bar(3);
  gtk_box_pack_end(form.Client(), bar.Widget(), FALSE, FALSE, 0);
  bar.SetSizeRequest(-1, 24);
  form.SetBounds({0, 0, 400, 100});
  form.Show();
  ASSERT_TRUE(PumpUntil([&] { return bar.Widget()->allocation.width == 400; }));
  bar.SetPanelWidth(0, 50);
  bar.SetPanelWidth(1, 100);
  bar.SetPanelWidth(2, 10);
  EXPECT_EQ(bar.PanelRect(0), (Rect{0, 0, 50, 24}));
  EXPECT_EQ(bar.PanelRect(1), (Rect{50, 0, 100, 24}));
  EXPECT_EQ(bar.PanelRect(2), (Rect{150, 0, 250, 24}));
  EXPECT_EQ(bar.PanelAt(0), 0);
  EXPECT_EQ(bar.PanelAt(49), 0);
  EXPECT_EQ(bar.PanelAt(50), 1);
  EXPECT_EQ(bar.PanelAt(399), 2);
  // Trailing blanks are measured.
  EXPECT_GT(bar.TextWidth("Load: 1ms      "), bar.TextWidth("Load: 1ms"));

  std::vector<int> drawn;
  bar.OnDrawPanel = [&](Canvas&, int index, const Rect& r) {
    drawn.push_back(index);
    EXPECT_EQ(r, bar.PanelRect(index));
  };
  bar.SetPanelStyle(2, PanelStyle::kOwnerDraw);
  ASSERT_TRUE(PumpUntil([&] { return !drawn.empty(); }));
  EXPECT_EQ(drawn.front(), 2);
}

TEST(Edit, FocusEventsFollowTheWindowsFocusAndSetTextReportsChanges) {
  Form form;
  Edit edit;
  Button other("x");
  gtk_box_pack_start(form.Client(), edit.Widget(), FALSE, FALSE, 0);
  gtk_box_pack_start(form.Client(), other.Widget(), FALSE, FALSE, 0);
  std::vector<std::string> trace;
  edit.OnEnter = [&] { trace.push_back("enter"); };
  edit.OnExit = [&] { trace.push_back("exit"); };
  edit.OnChange = [&] { trace.push_back("change:" + edit.Text()); };
  form.Show();
  edit.SetFocus();
  other.SetFocus();
  edit.SetFocus();
  // Disabling the focused edit takes the focus away from it.
  edit.SetEnabled(false);
  edit.SetText("abc");
  edit.SetText("abc");
  EXPECT_EQ(trace, (std::vector<std::string>{"enter", "exit", "enter", "exit", "change:abc"}));
  EXPECT_FALSE(edit.Focused());
}

// Gives the X input focus to no window of ours.
void FocusElsewhere() {
  XSetInputFocus(GDK_DISPLAY_XDISPLAY(gdk_display_get_default()), PointerRoot, RevertToPointerRoot,
                 CurrentTime);
  gdk_flush();
}

TEST(ApplicationActivation, DerivedFromAllOurWindowsTogether) {
  ApplicationActivation activation;
  int activations = 0, deactivations = 0;
  activation.OnActivate = [&] { ++activations; };
  activation.OnDeactivate = [&] { ++deactivations; };
  Form first, second, dialog;
  first.Show();
  second.Show();
  FocusElsewhere();
  Pump(200);
  activations = deactivations = 0;

  first.Activate();
  ASSERT_TRUE(PumpUntil([&] { return activations == 1; }));
  EXPECT_TRUE(activation.Active());
  // Moving between our own windows, a dialog included, is no deactivation.
  second.Activate();
  Pump(200);
  dialog.Show();
  dialog.Activate();
  Pump(200);
  first.Activate();
  Pump(200);
  EXPECT_EQ(activations, 1);
  EXPECT_EQ(deactivations, 0);
  EXPECT_TRUE(activation.Active());

  FocusElsewhere();
  ASSERT_TRUE(PumpUntil([&] { return deactivations == 1; }));
  EXPECT_FALSE(activation.Active());
  second.Activate();
  ASSERT_TRUE(PumpUntil([&] { return activations == 2; }));
  EXPECT_EQ(deactivations, 1);
}

}  // namespace
}  // namespace widgets
