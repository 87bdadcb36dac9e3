// The About window: the logo for theme and density, one window at a time, Esc, the version, the
// links (colour, hand cursor, opening without closing the window) and texts that fit at 96 and
// 144 pixels per inch.
#include "app/about_form.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/viewer_process.h"
#include "form_test_util.h"
#include "shell_fixture.h"
#include "widgets/screen.h"
#include "widgets/theme.h"

namespace app_test {
namespace {

using app::TAboutForm;

// Checks AboutLogoName as a plain function of theme and density, with no window opened.
TEST(AboutLogo, FollowsThemeAndDensity) {
  const struct {
    bool dark;
    int ppi;
    const char* name;
  } cases[] = {
      {true, 96, "VANTREL_JSONVIEWER_DARK_V_73"},
      {true, 144, "VANTREL_JSONVIEWER_DARK_V_73_2X"},
      {false, 96, "VANTREL_JSONVIEWER_WHITE_V_73"},
      {false, 144, "VANTREL_JSONVIEWER_WHITE_V_73_2X"},
      // Any density that scales 96 at all takes the large picture.
      {false, 97, "VANTREL_JSONVIEWER_WHITE_V_73_2X"},
      {false, 120, "VANTREL_JSONVIEWER_WHITE_V_73_2X"},
  };
  for (const auto& c : cases) EXPECT_EQ(app::AboutLogoName(c.dark, c.ppi), c.name);
}

class AboutFormTest : public ShellTest {
 protected:
  // Closes any window a test left open and pumps so that its release runs before the theme
  // override is cleared; otherwise the next test's ShowAboutForm would find it still current.
  void TearDown() override {
    if (TAboutForm* about = TAboutForm::Current()) about->Close();
    Pump(20);
    widgets::SetThemeColorsForTesting(std::nullopt);
    ShellTest::TearDown();
  }
};

// The version is set before the first show, and a second show while the window is open must keep
// the same window, so only one About window exists at a time.
TEST_F(AboutFormTest, OneAtATimeAndEscClosesIt) {
  app::Settings().Version = "3.3.0.604";
  app::ShowAboutForm();
  TAboutForm* about = TAboutForm::Current();
  ASSERT_NE(about, nullptr);
  app::ShowAboutForm();
  EXPECT_EQ(TAboutForm::Current(), about);
  ASSERT_TRUE(PumpUntil([&] { return about->Visible(); }));
  EXPECT_EQ(about->Caption(), "About");
  EXPECT_EQ(about->VersionLabel.Text(), "3.3.0.604");
  EXPECT_EQ(about->CopyRightLabel.Caption(),
            "Copyright \xC2\xA9 2025 Vantrel. All rights reserved.");

  // Escape goes to the toplevel window, not to a control, so the window's own key handling must
  // close it.
  SendKey(GTK_WIDGET(about->Window()), GDK_Escape);
  ASSERT_TRUE(PumpUntil([&] { return TAboutForm::Current() == nullptr; }));
  // Freed, not only hidden.
  EXPECT_TRUE(PumpUntil([&] { return application->PendingReleases() == 0; }));
  // The next command builds a fresh window, which reads the version again.
  app::Settings().Version = "3.10.0.1";
  app::ShowAboutForm();
  ASSERT_NE(TAboutForm::Current(), nullptr);
  EXPECT_EQ(TAboutForm::Current()->VersionLabel.Text(), "3.10.0.1");
}

// A first window is opened and closed under the default theme at 96 pixels per inch, then a dark
// theme and 144 are set before a second one opens, so each window reads theme and density when it
// is built.
TEST_F(AboutFormTest, LogoAndLinkColoursFollowTheThemeAndDensity) {
  widgets::SetFakeMonitorsForTesting({{{0, 0, 1280, 1024}, 96}});
  {
    app::ShowAboutForm();
    TAboutForm& about = *TAboutForm::Current();
    EXPECT_EQ(about.LogoName(), "VANTREL_JSONVIEWER_WHITE_V_73");
    EXPECT_EQ(about.ReportIssueLabel.FontColor(), 0xCF6100);
    EXPECT_EQ(about.PrivacyPolicyLabel.FontColor(), 0xCF6100);
    about.Close();
  }
  widgets::SetThemeColorsForTesting(widgets::ThemeColors{0x202020, 0xF0F0F0});
  widgets::SetFakeMonitorsForTesting({{{0, 0, 1280, 1024}, 144}});
  app::ShowAboutForm();
  TAboutForm& about = *TAboutForm::Current();
  EXPECT_EQ(about.LogoName(), "VANTREL_JSONVIEWER_DARK_V_73_2X");
  EXPECT_EQ(about.ReportIssueLabel.FontColor(), 0xFFAE83);
  EXPECT_EQ(about.PrivacyPolicyLabel.FontColor(), 0xFFAE83);
  // The large picture fills the logo's box (130 x 110 at this density) as far as its
  // proportions allow.
  const GdkPixbuf* shown = gtk_image_get_pixbuf(GTK_IMAGE(about.LogoImage));
  EXPECT_EQ(gdk_pixbuf_get_width(shown), 130);
  EXPECT_EQ(gdk_pixbuf_get_height(shown), 109);
}

TEST_F(AboutFormTest, LinksShowTheHandAndOpenWithoutClosingTheWindow) {
  app::ShowAboutForm();
  TAboutForm& about = *TAboutForm::Current();
  std::vector<std::string> opened;
  // OpenLink is replaced so that a click records the address instead of opening it.
  about.OpenLink = [&](const std::string& url) { opened.push_back(url); };
  // A width above 1 waits for a real allocation, since an unallocated widget still reports a width
  // of 1.
  ASSERT_TRUE(PumpUntil([&] { return about.Visible() && about.ReportIssueLabel.Width() > 1; }));

  GtkWidget* link = about.ReportIssueLabel.Widget();
  ASSERT_TRUE(PointerTo(link));
  // The hand must appear over the link, and moving onto another control must leave the link's
  // window with no cursor of its own (GDK_LAST_CURSOR from WidgetCursor).
  ASSERT_TRUE(PumpUntil([&] { return WidgetCursor(link) == GDK_HAND2; }));
  ASSERT_TRUE(PointerTo(GTK_WIDGET(about.VersionCaption.Widget())));
  ASSERT_TRUE(PumpUntil([&] { return WidgetCursor(link) == GDK_LAST_CURSOR; }));

  // Each link is clicked in turn; the addresses must arrive in the order of the clicks.
  widgets_test::SendButton(link, 3, 3);
  widgets_test::SendButton(about.PrivacyPolicyLabel.Widget(), 3, 3);
  ASSERT_TRUE(PumpUntil([&] { return opened.size() == 2; }));
  EXPECT_EQ(opened[0], "https://www.vantrel.example/contact");
  EXPECT_EQ(opened[1], "https://www.vantrel.example/legal");
  // Pumps a while after the clicks so that a close queued by them would already have run before
  // the window is checked.
  Pump(50);
  EXPECT_EQ(TAboutForm::Current(), &about);
  EXPECT_TRUE(about.Visible());
}

// Each pass fakes a monitor of that density with matching font DPI, opens a fresh window, and
// waits for it to close so that Current starts empty in the next pass.
TEST_F(AboutFormTest, EveryTextFitsAt96And144PixelsPerInch) {
  for (const int ppi : {96, 144}) {
    SCOPED_TRACE(ppi);
    widgets::SetFakeMonitorsForTesting({{{0, 0, 1280, 1024}, ppi}});
    // Sets gtk-xft-dpi for this pass only; the destructor resets it at the end of each iteration.
    ScopedFontDensity fonts(ppi);
    app::Settings().Version = "3.3.0.604";
    app::ShowAboutForm();
    TAboutForm& about = *TAboutForm::Current();
    ASSERT_TRUE(PumpUntil([&] { return about.Visible() && about.CopyRightLabel.Width() > 1; }));
    Pump(50);
    for (widgets::Label* label : {&about.VersionCaption, &about.CopyRightLabel,
                                  &about.ReportIssueLabel, &about.PrivacyPolicyLabel})
      ExpectFitsInWindow(GTK_WIDGET(label->LabelWidget()), GTK_WIDGET(about.Window()));
    ExpectFitsInWindow(about.VersionLabel.Widget(), GTK_WIDGET(about.Window()));
    ExpectFitsInWindow(about.LogoImage, GTK_WIDGET(about.Window()));
    ExpectNoOverlap(about.ReportIssueLabel.Widget(), about.PrivacyPolicyLabel.Widget());
    ExpectNoOverlap(about.VersionCaption.Widget(), about.VersionLabel.Widget());
    // The client area is the design's, scaled (or larger, never smaller).
    EXPECT_GE(about.Bounds().width, widgets::ScaleToDPI(334, ppi));
    EXPECT_GE(about.Bounds().height, widgets::ScaleToDPI(296, ppi));
    // Saves only when VIEWER_SCREENSHOT_DIR is set; the file name carries the density.
    SaveScreenshot("about-" + std::to_string(ppi));
    about.Close();
    ASSERT_TRUE(PumpUntil([&] { return TAboutForm::Current() == nullptr; }));
  }
}

}  // namespace
}  // namespace app_test
