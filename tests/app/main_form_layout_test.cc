// The main window's bars at several screen densities under Xvfb: the find bar's controls and the
// bottom bars take their design sizes scaled, the find box keeps its least and greatest widths
// whatever the window's width and the match count, and the status panels stay apart in the
// narrowest window. With VIEWER_SCREENSHOT_DIR set, each case leaves a screenshot there.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "app/main_form.h"
#include "app/rules/status_texts.h"
#include "app/viewer_process.h"
#include "core/view.h"
#include "form_test_util.h"
#include "shell_fixture.h"
#include "widgets/screen.h"

namespace app_test {
namespace {

using app::TMainForm;
using widgets::ScaleToDPI;

class MainFormLayoutTest : public ShellTest {
 protected:
  // A window of `width` x 600 on a screen of `ppi` showing `text`, with a search for `find`
  // done.
  TMainForm* Open(int ppi, int width, const std::string& text, const std::string& find) {
    widgets::SetFakeMonitorsForTesting({{{0, 0, 1280, 1024}, ppi}});
    const std::string path = WriteFile("doc.json", text);
    TMainForm* w = app::CreateMainWindow();
    w->Show();
    w->Activate();
    Pump();
    w->PlaceAt({0, 0, width, 600});
    EXPECT_TRUE(w->OpenFiles({path}));
    w->Finder().Find_edt().SetText(find);
    EXPECT_TRUE(PumpUntil([&] {
      return !w->View()->FindRunning() && w->Finder().FindResult_lbl().Visible() &&
             w->Bounds().width == width && w->Finder().Find_edt().Width() > 1;
    }));
    Pump(100);
    return w;
  }
  // The text inside a button gets all the width it asks for.
  static void ExpectTextNotCut(const widgets::Control& button) {
    GtkWidget* label = gtk_bin_get_child(GTK_BIN(button.Widget()));
    GtkRequisition natural;
    gtk_widget_size_request(label, &natural);
    EXPECT_GE(label->allocation.width, natural.width) << gtk_label_get_text(GTK_LABEL(label));
  }
  // Height of a line of text in `widget`'s font.
  static int TextHeight(GtkWidget* widget) {
    PangoLayout* layout = gtk_widget_create_pango_layout(widget, "Ag");
    int h = 0;
    pango_layout_get_pixel_size(layout, nullptr, &h);
    g_object_unref(layout);
    return h;
  }
  // Left edge of `widget` in its window.
  static int Left(GtkWidget* widget) {
    int x = 0, y = 0;
    gtk_widget_translate_coordinates(widget, gtk_widget_get_toplevel(widget), 0, 0, &x, &y);
    return x;
  }
};

// Eleven matches: the label reads "1/11".
const char* const kDocument =
    R"({"a":"ab","b":["ab","ab","ab","ab","ab","ab","ab","ab","ab"],"c":{"d":"ab"}})";

TEST_F(MainFormLayoutTest, DesignSizesScaleWithTheDensity) {
  for (const int ppi : {96, 120, 144}) {
    SCOPED_TRACE(ppi);
    ScopedFontDensity fonts(ppi);
    TMainForm* w = Open(ppi, 800, kDocument, "ab");
    const auto scaled = [ppi](int design) { return ScaleToDPI(design, ppi); };
    EXPECT_EQ(w->Finder().CaseSensitivity_tb().Width(), scaled(32));
    EXPECT_EQ(w->Finder().Regex_tb().Width(), scaled(32));
    ExpectTextNotCut(w->Finder().CaseSensitivity_tb());
    ExpectTextNotCut(w->Finder().Regex_tb());
    ExpectTextNotCut(w->Finder().PrevFind_btn());
    EXPECT_GE(w->Finder().Find_pnl().Height(), scaled(25));
    EXPECT_EQ(w->StatusBar().Main_sb().Height(), scaled(24));
    EXPECT_EQ(w->PathBar().NodePath_sb().Height(), scaled(24));
    // The match label shows whole after the arrow buttons.
    EXPECT_GE(Left(w->Finder().FindResult_lbl().Widget()),
              Left(w->Finder().NextFind_btn().Widget()) + w->Finder().NextFind_btn().Width());
    EXPECT_LE(Left(w->Finder().FindResult_lbl().Widget()) + w->Finder().FindResult_lbl().TextWidth(), 800);
    // The bars' texts have room above and below them.
    EXPECT_GE(w->StatusBar().Main_sb().Height(),
              TextHeight(w->StatusBar().Main_sb().Widget()) + scaled(4));
    SaveScreenshot("main-" + std::to_string(ppi));

    // The jump-to-match box in place of the label.
    w->Finder().FindResult_lbl().OnClick();
    ASSERT_TRUE(PumpUntil([&] { return w->Finder().FindResult_se().Visible(); }));
    Pump(100);
    EXPECT_EQ(w->Finder().FindResult_se().Width(), scaled(76));
    SaveScreenshot("main-spin-" + std::to_string(ppi));
    w->Close();
    Pump();
  }
}

TEST_F(MainFormLayoutTest, FindBoxKeepsItsLimits) {
  // 8,737,764 matches would take minutes to find; the label's longest text is what matters.
  const std::string long_count = "8,000,000/8,737,764";
  for (const int ppi : {96, 144}) {
    SCOPED_TRACE(ppi);
    ScopedFontDensity fonts(ppi);
    // Wide: the find box stops at its greatest width and the buttons follow it.
    TMainForm* w = Open(ppi, 1280, kDocument, "ab");
    const int most = std::min(ScaleToDPI(880, ppi), 1280);
    EXPECT_LE(w->Finder().Find_edt().Width(), ScaleToDPI(880, ppi));
    EXPECT_GE(w->Finder().Find_edt().Width(), most - 2 * ScaleToDPI(32, ppi) - 200);
    EXPECT_EQ(Left(w->Finder().PrevFind_btn().Widget()),
              Left(w->Finder().Find_edt().Widget()) + w->Finder().Find_edt().Width() + ScaleToDPI(1, ppi) +
                  (ppi == 96 ? 0 : ScaleToDPI(1, ppi)));
    EXPECT_GT(Left(w->Finder().FindResult_lbl().Widget()),
              Left(w->Finder().NextFind_btn().Widget()) + w->Finder().NextFind_btn().Width() - 1);
    EXPECT_GE(w->Finder().FindResult_lbl().Width(), w->Finder().FindResult_lbl().TextWidth());
    SaveScreenshot("find-1280-" + std::to_string(ppi));
    w->Close();
    Pump();

    // At the least window width, with the longest count: the find box keeps its least width
    // and the window its width; the label is what gets cut.
    const int narrowest = ScaleToDPI(400, ppi);
    w = Open(ppi, narrowest, kDocument, "ab");
    w->Finder().FindResult_lbl().SetCaption(long_count);
    Pump(100);
    EXPECT_GE(w->Finder().Find_edt().Width(), ScaleToDPI(200, ppi));
    EXPECT_EQ(w->Bounds().width, narrowest);
    SaveScreenshot("find-narrowest-" + std::to_string(ppi));
    // Nor does the jump-to-match box squeeze it.
    w->Finder().FindResult_lbl().OnClick();
    ASSERT_TRUE(PumpUntil([&] { return w->Finder().FindResult_se().Visible(); }));
    Pump(100);
    EXPECT_GE(w->Finder().Find_edt().Width(), ScaleToDPI(200, ppi));
    EXPECT_EQ(w->Bounds().width, narrowest);
    SaveScreenshot("find-narrowest-spin-" + std::to_string(ppi));
    w->Close();
    Pump();
  }
}

// The first start's window (no Config.json) holds at every density what it holds at 96 pixels
// per inch: the counter of a long search and the status texts of a large document show whole.
TEST_F(MainFormLayoutTest, DefaultWindowShowsWholeCountsAtEveryDensity) {
  const std::string path = WriteFile("doc.json", kDocument);
  for (const int ppi : {96, 120, 144}) {
    SCOPED_TRACE(ppi);
    ScopedFontDensity fonts(ppi);
    widgets::SetFakeMonitorsForTesting({{{0, 0, 1280, 1024}, ppi}});
    TMainForm* w = app::CreateMainWindow();
    w->Show();
    w->Activate();
    ASSERT_TRUE(PumpUntil([&] { return w->Bounds() == w->RequestedBounds(); }));
    EXPECT_EQ(w->Bounds().width, ScaleToDPI(600, ppi));
    ASSERT_TRUE(w->OpenFiles({path}));
    w->Finder().Find_edt().SetText("ab");
    ASSERT_TRUE(PumpUntil(
        [&] { return !w->View()->FindRunning() && w->Finder().FindResult_lbl().Visible(); }));
    // The longest texts of a document of a gigabyte.
    w->Finder().FindResult_lbl().SetCaption("8,000,000/8,737,764");
    widgets::StatusBar& status = w->StatusBar().Main_sb();
    status.SetPanelText(1, app::MoreInfoText(1'073'741'824, 41'898'334, 1));
    status.SetPanelText(2, app::LoadTimeText(1'234'567));
    w->StatusBar().LayoutStatusPanels();
    Pump(100);
    const widgets::Label& counter = w->Finder().FindResult_lbl();
    EXPECT_LE(Left(counter.Widget()) + counter.TextWidth(), w->Bounds().width);
    EXPECT_GE(counter.Width(), counter.TextWidth());
    for (const int panel : {0, 1, 2})
      EXPECT_LE(status.TextWidth(status.Panel(panel).text) + ScaleToDPI(2, ppi),
                status.PanelRect(panel).width)
          << status.Panel(panel).text;
    SaveScreenshot("default-window-" + std::to_string(ppi));
    w->Close();
    Pump();
    std::remove(ConfigFile().c_str());
  }
}

TEST_F(MainFormLayoutTest, StatusPanelsStayApartInTheNarrowestWindow) {
  TMainForm* w = Open(96, 400, kDocument, "ab");
  // The longest texts of a large document.
  widgets::StatusBar& status = w->StatusBar().Main_sb();
  status.SetPanelText(1, app::MoreInfoText(8'737'764'123, 123'456'789, 123'456'789));
  status.SetPanelText(2, app::LoadTimeText(123'456'789));
  w->StatusBar().LayoutStatusPanels();
  Pump(100);
  // Panel 1's text is too long for it: a blank gap stays between its end and panel 2's line.
  GtkWidget* bar = status.Widget();
  const widgets::Rect r = status.PanelRect(1);
  ASSERT_GT(status.TextWidth(status.Panel(1).text), r.width);
  GdkPixbuf* shot = gdk_pixbuf_get_from_drawable(nullptr, bar->window, nullptr, 0, 0, 0, 0,
                                                 bar->allocation.width, bar->allocation.height);
  ASSERT_NE(shot, nullptr);
  const auto pixel = [&](int x, int y) {
    const guchar* p = gdk_pixbuf_get_pixels(shot) + y * gdk_pixbuf_get_rowstride(shot) +
                      x * gdk_pixbuf_get_n_channels(shot);
    return (p[0] << 16) | (p[1] << 8) | p[2];
  };
  const int background = pixel(r.right() - 2, 1);
  for (int y = 0; y < bar->allocation.height; ++y)
    for (int x = r.right() - 3; x <= r.right() - 2; ++x)
      EXPECT_EQ(pixel(x, y), background) << x << "," << y;
  // The text did reach the gap: it is drawn up to it, not left out.
  bool drawn_near_gap = false;
  for (int y = 0; y < bar->allocation.height; ++y)
    for (int x = r.right() - 12; x < r.right() - 3; ++x) drawn_near_gap |= pixel(x, y) != background;
  EXPECT_TRUE(drawn_near_gap);
  g_object_unref(shot);
  SaveScreenshot("status-400");
}

}  // namespace
}  // namespace app_test
