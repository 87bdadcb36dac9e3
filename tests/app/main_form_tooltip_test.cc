// The tree's tooltip in a real main window under Xvfb, with the window's real dialogs over it:
// the pointer rests on a row whose value fills the screen, and a dialog opens from a key (Save
// As, the large-copy question, Preferences) or by itself (the reload question after a change of
// the file), or another program's window takes the focus. No tip shows while the dialog is up,
// however the pointer rests or twitches, and a tip shown when the dialog opens goes at once; once
// the window is active again, tips come back.
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>

#include "app/main_form.h"
#include "core/node_store.h"
#include "form_test_util.h"
#include "shell_fixture.h"
#include "tree/viewer.h"
#include "widgets/form.h"

namespace app_test {
namespace {

using app::TMainForm;
using widgets_test::HoverUntilTooltipIs;
using widgets_test::ShownTooltip;
using widgets_test::WhenShown;

class TreeTooltipTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    g_object_set(gtk_settings_get_default(), "gtk-tooltip-timeout", 20,
                 "gtk-tooltip-browse-timeout", 20, nullptr);
    // The reload question is a real dialog here.
    widgets::SetMessageDialogHook({});
  }
  // The middle of the first row's text, in the tree's own window.
  static std::pair<int, int> FirstRow(TMainForm* w) {
    tree::TVViewer* tree = w->Tree();
    const widgets::Rect r = tree->RowRect(tree->Store().Root()->FirstChild());
    return {r.left + 60, r.top + r.height / 2};
  }
  // Rests the real pointer on the first row until its tip, the start of the large object, shows.
  static bool TipShows(TMainForm* w) {
    const auto [x, y] = FirstRow(w);
    return HoverUntilTooltipIs(w->Tree()->Area(), x, y, [](const std::string& shown) {
      return shown.rfind("{\"words\": \"word", 0) == 0;
    });
  }
  // Rests the pointer on the first row for a few tooltip delays, moving it a pixel now and then
  // as a hand does (each move asks GTK for the tip again); true when a tip showed meanwhile.
  static bool TipShowsWhileResting(TMainForm* w) {
    const auto [x, y] = FirstRow(w);
    gint ox = 0, oy = 0;
    gdk_window_get_origin(w->Tree()->Area()->window, &ox, &oy);
    for (int i = 0; i < 4; ++i) {
      gdk_display_warp_pointer(gdk_display_get_default(), gdk_screen_get_default(), ox + x + i % 2,
                               oy + y);
      if (PumpUntil([] { return !ShownTooltip().empty(); }, 150)) return true;
    }
    return false;
  }
  // The dialog `title` shows while `open` runs (a modal one runs its loop inside): once its
  // window is there, the tip must be gone and stay away while the pointer rests; then `close`
  // ends the dialog.
  void ExpectNoTipWhileShown(TMainForm* w, const char* title, const std::function<void()>& open,
                             const std::function<void(GtkWindow*)>& close) {
    bool checked = false;
    WhenShown(title, [&](GtkWindow* dialog) {
      // Below and right of the pointer, clear of it, as a window manager might have placed it:
      // the pointer rests on the row, not on the dialog.
      gint px = 0, py = 0;
      gdk_display_get_pointer(gdk_display_get_default(), nullptr, &px, &py, nullptr);
      gtk_window_move(dialog, px + 40, py + 40);
      EXPECT_TRUE(PumpUntil([] { return ShownTooltip().empty(); })) << ShownTooltip().substr(0, 40);
      EXPECT_FALSE(TipShowsWhileResting(w)) << ShownTooltip().substr(0, 40);
      SaveScreenshot(std::string("tooltip-under-") + title);
      checked = true;
      close(dialog);
    });
    open();
    ASSERT_TRUE(PumpUntil([&] { return checked && !widgets_test::ShownWindow(title); }));
  }
};

void Respond(GtkWindow* dialog, int response) { gtk_dialog_response(GTK_DIALOG(dialog), response); }
void CloseForm(GtkWindow* window) { widgets::Form::FromWidget(GTK_WIDGET(window))->Close(); }

TEST_F(TreeTooltipTest, NoTipOverTheWindowsDialogs) {
  WriteConfig(R"({"AutoRefresh":{"Active":true,"Silent":false,"Instant":true}})");
  // An object of 21 MiB: its tip fills the screen, copying it asks first, and it can be exported.
  std::string words;
  while (words.size() < (21 << 20)) words += "word ";
  const std::string text = "{\"big\": {\"words\": \"" + words + "\"}, \"small\": [1, 2, 3]}";
  words.clear();
  const std::string path = WriteFile("doc.json", text);
  TMainForm* w = app::CreateMainWindow();
  w->Show();
  w->Activate();
  ASSERT_TRUE(w->OpenFiles({path}));
  ASSERT_TRUE(PumpUntil([&] { return gtk_window_is_active(w->Window()); }));
  GtkWidget* area = w->Tree()->Area();
  // GTK's file chooser leaks a path when it saves its settings where no gtk-2.0 folder is yet,
  // as in this test's fresh configuration folder.
  g_mkdir_with_parents((std::string(g_get_user_config_dir()) + "/gtk-2.0").c_str(), 0700);

  const struct {
    const char* title;
    guint key;
    std::function<void(GtkWindow*)> close;
  } keyed[] = {
      {"Save As", GDK_e, [](GtkWindow* d) { Respond(d, GTK_RESPONSE_CANCEL); }},
      {"Large Data Copy", GDK_c, CloseForm},
      {"Preferences", GDK_comma, CloseForm},
  };
  for (const auto& c : keyed) {
    SCOPED_TRACE(c.title);
    // Tips show here, for the row the pointer then rests on; a click focuses it.
    ASSERT_TRUE(TipShows(w)) << ShownTooltip().substr(0, 40);
    const auto [x, y] = FirstRow(w);
    widgets_test::SendButton(area, x, y);
    // The key goes through the X server; the loop below handles it, and runs the dialog.
    ExpectNoTipWhileShown(
        w, c.title, [&] { ASSERT_TRUE(gtk_test_widget_send_key(area, c.key, GDK_CONTROL_MASK)); },
        c.close);
    w->Activate();
    ASSERT_TRUE(PumpUntil([&] { return gtk_window_is_active(w->Window()); }));
  }

  // Another program's window takes the focus while the tip is shown (as the window manager gives
  // it on Alt+Tab, a key the viewer never sees).
  ASSERT_TRUE(TipShows(w)) << ShownTooltip().substr(0, 40);
  GtkWidget* other = nullptr;
  ExpectNoTipWhileShown(
      w, "Another program",
      [&] {
        other = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_title(GTK_WINDOW(other), "Another program");
        gtk_widget_show_now(other);
        gdk_window_focus(other->window, GDK_CURRENT_TIME);
      },
      [&](GtkWindow*) { gtk_widget_destroy(other); });
  w->Activate();
  ASSERT_TRUE(PumpUntil([&] { return gtk_window_is_active(w->Window()); }));

  // The file changes while its tip is shown: the question comes without a key or a click.
  ASSERT_TRUE(TipShows(w)) << ShownTooltip().substr(0, 40);
  ExpectNoTipWhileShown(
      w, "Auto Reload", [&] { std::ofstream(path, std::ios::app) << " "; },
      [](GtkWindow* d) { Respond(d, widgets::kResultNo); });
  w->Activate();
  ASSERT_TRUE(PumpUntil([&] { return gtk_window_is_active(w->Window()); }));
  EXPECT_TRUE(TipShows(w)) << ShownTooltip().substr(0, 40);
}

}  // namespace
}  // namespace app_test
