// The small pieces of the widget layer: the signal trampoline, colours, pixel density, canvas
// text, message dialogs, pop-up menus and the screen cursor.
#include <gtest/gtest.h>

#include <cairo.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <stdexcept>
#include <string>

#include "widgets/application.h"
#include "widgets/canvas.h"
#include "widgets/color.h"
#include "widgets/gtk_environment.h"
#include "widgets/message_dialog.h"
#include "widgets/popup_menu.h"
#include "widgets/screen.h"
#include "widgets/screen_cursor.h"
#include "widgets/signal.h"
#include "widgets/theme.h"

namespace widgets {
namespace {

// The trampoline catches the handler's exception, counts it and passes the signal name and message
// to the reporter. The connection disconnects when it leaves its scope, so the second click never
// reaches the handler and `clicks` stays 1.
TEST(Signal, ThrowingHandlerIsReportedAndNeverCrossesGtk) {
  GtkWidget* button = gtk_button_new();
  // Sinking the floating reference keeps the button alive until the unref below, even after
  // gtk_widget_destroy.
  g_object_ref_sink(button);
  std::string where, what;
  SetCallbackErrorReporter([&](const char* w, const char* m) {
    where = w;
    what = m;
  });
  // Counting from `before` keeps the check independent of errors that earlier tests reported.
  const size_t before = CallbackErrorCount();
  int clicks = 0;
  {
    SignalConnection c = Connect<void(GtkButton*)>(button, "clicked", [&](GtkButton*) {
      ++clicks;
      throw std::runtime_error("boom");
    });
    gtk_button_clicked(GTK_BUTTON(button));
    EXPECT_TRUE(c.connected());
  }
  gtk_button_clicked(GTK_BUTTON(button));  // the connection is gone with its owner
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(CallbackErrorCount(), before + 1);
  EXPECT_EQ(where, "clicked");
  EXPECT_EQ(what, "boom");
  // The reporter captures `where` and `what` by reference, so it is reset before those locals go
  // out of scope.
  SetCallbackErrorReporter({});

  // The instance dies first: disconnecting later is a no-op, not a use after free.
  SignalConnection late = Connect<void(GtkButton*)>(button, "clicked", [](GtkButton*) {});
  // Destroy and unref drop the last reference while `late` is still connected; connected() must
  // then report false, and Disconnect must do nothing.
  gtk_widget_destroy(button);
  g_object_unref(button);
  EXPECT_FALSE(late.connected());
  late.Disconnect();
}

// A handler that throws, even a non-std exception, still gives the boolean signal a FALSE result.
// `handled` starts TRUE, so the check proves the result was written.
TEST(Signal, ThrowingEventHandlerReturnsFalse) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  SignalConnection c = Connect<gboolean(GtkWidget*, GdkEvent*)>(
      window, "delete-event", [](GtkWidget*, GdkEvent*) -> gboolean { throw 42; });
  gboolean handled = TRUE;
  GdkEvent* e = gdk_event_new(GDK_DELETE);
  g_signal_emit_by_name(window, "delete-event", e, &handled);
  gdk_event_free(e);
  EXPECT_FALSE(handled);
  c.Disconnect();
  gtk_widget_destroy(window);
}

// GDK channels are 16-bit, so each 8-bit channel is multiplied by 257 (0xFF * 257 = 0xFFFF);
// ColorFromGdk reverses this exactly.
TEST(Color, BgrValuesMapToGdkChannels) {
  const ColorValue c = 0x123456;  // $BBGGRR: red 0x56, green 0x34, blue 0x12
  EXPECT_EQ(Red(c), 0x56);
  EXPECT_EQ(Green(c), 0x34);
  EXPECT_EQ(Blue(c), 0x12);
  const GdkColor g = ColorToGdk(c);
  EXPECT_EQ(g.red, 0x56 * 257);
  EXPECT_EQ(g.green, 0x34 * 257);
  EXPECT_EQ(g.blue, 0x12 * 257);
  EXPECT_EQ(ColorToGdk(0xFFFFFF).red, 0xFFFF);
  EXPECT_EQ(ColorFromGdk(g), c);
  // ColorFromRGB takes red, green, blue and packs red into the low byte: FE, E7, C7 gives
  // 0xC7E7FE.
  EXPECT_EQ(ColorFromRGB(0xFE, 0xE7, 0xC7), 0xC7E7FE);
}

// A positive resolution is used as it stands (120). Otherwise the density is 25.4 * px / mm
// rounded: 1280 px over 339 mm is 95.9, giving 96, and over 226 mm it is 143.9, giving 144. A
// width of zero mm yields 96.
TEST(Screen, PixelsPerInchRule) {
  struct Case {
    double resolution;
    int px, mm, expected;
  } cases[] = {
      {-1, 1280, 339, 96},   // Xvfb at -dpi 96 without a settings daemon
      {-1, 1280, 226, 144},  // -dpi 144
      {120.0, 1280, 339, 120},
      {-1, 1280, 0, 96},     // no size known
  };
  for (const Case& c : cases)
    EXPECT_EQ(PixelsPerInchFrom(c.resolution, c.px, c.mm), c.expected) << c.px << "/" << c.mm;
  // The test server runs at 96 DPI (144 in the second pass). Without a settings daemon the
  // resolution is -1 until GTK's settings derive one from the same sizes.
  GdkScreen* screen = gdk_screen_get_default();
  // Deriving the expected density from the server's own sizes lets the test pass in both the 96
  // and 144 DPI runs.
  const int server_ppi = static_cast<int>(
      std::lround(25.4 * gdk_screen_get_width(screen) / gdk_screen_get_width_mm(screen)));
  EXPECT_TRUE(server_ppi == 96 || server_ppi == 144) << server_ppi;
  EXPECT_EQ(ScreenPixelsPerInch(), server_ppi);
  ASSERT_FALSE(Monitors().empty());
  EXPECT_EQ(Monitors()[0].pixels_per_inch, server_ppi);
  // MonitorAt gives the index of the monitor holding the point, and -1 for a point outside every
  // monitor.
  EXPECT_EQ(MonitorAt(0, 0), 0);
  EXPECT_EQ(MonitorAt(-5, 0), -1);

  // x 2000 lies past the first monitor's 1920 pixels, so it falls on monitor 1.
  SetFakeMonitorsForTesting({{{0, 0, 1920, 1080}, 96}, {{1920, 0, 2560, 1440}, 144}});
  EXPECT_EQ(MonitorAt(2000, 10), 1);
  EXPECT_EQ(Monitors()[1].pixels_per_inch, 144);
  // An empty list removes the fakes; the single test screen reports one monitor again.
  SetFakeMonitorsForTesting({});
  EXPECT_EQ(Monitors().size(), 1u);
}

// The cases show value * ppi / 96 with halves rounded to even: 22 at 120 is 27.5, giving 28; 10 at
// 120 is 12.5, giving 12; 14 at 120 is 17.5, giving 18; and -10 at 120 is -12.5, giving -12.
TEST(Screen, ScaleToDpiRoundsHalvesToEven) {
  struct Case {
    int value, ppi, expected;
  } cases[] = {{22, 96, 22}, {22, 120, 28}, {10, 120, 12}, {398, 144, 597}, {180, 192, 360},
               {14, 120, 18}, {-10, 120, -12}};
  for (const Case& c : cases)
    EXPECT_EQ(ScaleToDPI(c.value, c.ppi), c.expected) << c.value << " at " << c.ppi;
}

// The theme is dark only when the text's luminance exceeds the window's, so equal greys are not
// dark. In the luminance weights, red (0x0000FF in $BBGGRR) counts 0.3, as the last check pins.
TEST(Theme, DarkWhenTextIsLighterThanTheWindow) {
  struct Case {
    ColorValue window, text;
    bool dark;
  } cases[] = {{0xFFFFFF, 0x000000, false}, {0x303030, 0xFFFFFF, true}, {0x808080, 0x808080, false},
               // Luminance weighs green most: pure green text on a red window is "lighter".
               {0x0000FF, 0x00FF00, true}};
  for (const Case& c : cases) {
    SetThemeColorsForTesting(ThemeColors{c.window, c.text});
    EXPECT_EQ(IsDarkTheme(), c.dark) << std::hex << c.window << " " << c.text;
  }
  // Clearing the override lets later tests see the real theme colours.
  SetThemeColorsForTesting(std::nullopt);
  EXPECT_DOUBLE_EQ(ColorLuminance(0x0000FF), 0.3 * 255);
}

TEST(Theme, ColorsComeFromTheThemeOrTheTestOverride) {
  const ThemeColors real = SystemThemeColors();
  EXPECT_NE(real.window, real.window_text);
  SetThemeColorsForTesting(ThemeColors{0x303030, 0xFFFFFF});
  EXPECT_EQ(SystemThemeColors().window, 0x303030);
  SetThemeColorsForTesting(std::nullopt);
  EXPECT_EQ(SystemThemeColors().window, real.window);
}

// SanitizeUtf8 replaces each NUL and each byte that does not start a valid sequence with one '?',
// and copies valid multi-byte characters unchanged.
TEST(Canvas, InvalidUtf8AndNulBecomeQuestionMarksOneByteEach) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"plain", "plain"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},
      {std::string("a\0b", 3), "a?b"},
      {"\xFF\xFE", "??"},
      {"x\xC3", "x?"},                   // truncated sequence at the end
      {"\xC3(\xC3\xA9", "?(\xC3\xA9"},    // a broken byte never eats the next character
      {"\xED\xA0\x80", "???"},            // an encoded surrogate
  };
  // One output buffer is reused across all the cases.
  std::string out;
  for (const Case& c : cases) EXPECT_EQ(SanitizeUtf8(c.in, out), c.out) << c.in;
}

// Paints into an image surface and reads pixels back.
class ImageCanvas {
 public:
  // Each object is built on the previous one: surface, then cairo context, then Pango context,
  // then Canvas. The destructor frees them in reverse, so the Canvas goes before what it draws on.
  ImageCanvas(int w, int h) {
    surface_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    cr_ = cairo_create(surface_);
    context_ = pango_cairo_create_context(cr_);
    canvas_ = new Canvas(cr_, context_);
  }
  ~ImageCanvas() {
    delete canvas_;
    g_object_unref(context_);
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
  }
  Canvas& canvas() { return *canvas_; }
  // RGB24 stores each pixel as a native 32-bit word with red in bits 16-23, green in 8-15 and blue
  // in 0-7. The flush puts pending drawing into memory first, and rows are addressed by stride
  // because it can exceed width * 4.
  ColorValue Pixel(int x, int y) {
    cairo_surface_flush(surface_);
    const unsigned char* d = cairo_image_surface_get_data(surface_);
    const uint32_t v =
        *reinterpret_cast<const uint32_t*>(d + y * cairo_image_surface_get_stride(surface_) + x * 4);
    return ColorFromRGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
  }
  // Scans the half-open area from left to right() and from top to bottom().
  bool AnyPixelNot(const Rect& r, ColorValue c) {
    for (int y = r.top; y < r.bottom(); ++y)
      for (int x = r.left; x < r.right(); ++x)
        if (Pixel(x, y) != c) return true;
    return false;
  }

 private:
  cairo_surface_t* surface_;
  cairo_t* cr_;
  PangoContext* context_;
  Canvas* canvas_;
};

// FillRect {10, 10, 5, 5} covers x 10 to 14, so x 15 stays white. The line at y 30 touches only
// that row, which the white rows 29 and 31 confirm.
TEST(Canvas, FillsLinesAndClipsText) {
  ImageCanvas img(200, 60);
  Canvas& c = img.canvas();
  c.FillRect({0, 0, 200, 60}, 0xFFFFFF);
  c.FillRect({10, 10, 5, 5}, 0x0000FF);  // red in $BBGGRR
  EXPECT_EQ(img.Pixel(10, 10), 0x0000FF);
  EXPECT_EQ(img.Pixel(15, 10), 0xFFFFFF);
  c.Line(0, 30, 199, 30, 0xFF0000);  // one pixel row, blue
  EXPECT_EQ(img.Pixel(100, 30), 0xFF0000);
  EXPECT_EQ(img.Pixel(100, 29), 0xFFFFFF);
  EXPECT_EQ(img.Pixel(100, 31), 0xFFFFFF);

  // Trailing blanks count in the width; markup characters are drawn, not interpreted.
  EXPECT_GT(c.TextWidth("ab  "), c.TextWidth("ab"));
  // "<b>x</b>" is eight glyphs when drawn literally, so it is wider than four x's.
  EXPECT_GT(c.TextWidth("<b>x</b>"), c.TextWidth("x") * 4);
  // A NUL is measured as '?', through the same sanitising as drawing.
  EXPECT_EQ(c.TextWidth(std::string("a\0b", 3)), c.TextWidth("a?b"));
  EXPECT_GT(c.TextHeight(), 5);

  // Text is clipped to its rectangle.
  c.FillRect({0, 0, 200, 60}, 0xFFFFFF);
  // The clip rectangle spans x 20 to 49 and y 0 to 21. The twenty W's overflow it, yet columns 50
  // to 199 and rows 22 to 37 must stay white.
  c.TextOut({20, 0, 30, 22}, 20, "WWWWWWWWWWWWWWWWWWWW", 0x000000);
  EXPECT_TRUE(img.AnyPixelNot({20, 0, 30, 22}, 0xFFFFFF));
  EXPECT_FALSE(img.AnyPixelNot({50, 0, 150, 60}, 0xFFFFFF));
  EXPECT_FALSE(img.AnyPixelNot({0, 22, 200, 38}, 0xFFFFFF));
}

// The hook sees the request and its answer is returned as the dialog result without showing
// anything.
TEST(RunMessageDialog, HookAnswersWithoutShowing) {
  MessageDialogRequest seen;
  SetMessageDialogHook([&](const MessageDialogRequest& r) -> std::optional<int> {
    seen = r;
    return kResultNo;
  });
  EXPECT_EQ(RunMessageDialog(nullptr, {"Title", "Text", MessageDialogType::kConfirmation,
                                       kButtonYes | kButtonNo}),
            kResultNo);
  EXPECT_EQ(seen.title, "Title");
  EXPECT_EQ(seen.buttons, kButtonYes | kButtonNo);
  // Clearing the hook restores real dialogs, which the next test needs.
  SetMessageDialogHook({});
}

// Finds the toplevel message dialog that is shown now.
GtkWidget* ShownDialog() {
  // If several message dialogs are visible, the last one in the toplevel list is returned.
  GtkWidget* found = nullptr;
  GList* tops = gtk_window_list_toplevels();
  for (GList* l = tops; l; l = l->next)
    if (GTK_IS_MESSAGE_DIALOG(l->data) && GTK_WIDGET_VISIBLE(GTK_WIDGET(l->data)))
      found = GTK_WIDGET(l->data);
  g_list_free(tops);
  return found;
}

// Each pass arms a 30 ms timer before RunMessageDialog blocks in its own loop. The timer finds the
// dialog and sends a key: Escape gives Cancel, and Enter on the focused OK button gives Ok. `s`
// lives in `script` for the whole loop, so the pointer stays valid.
TEST(RunMessageDialog, RealDialogAnswersKeysAndEscape) {
  Application app;
  struct Script {
    guint key;
    int expected;
  } script[] = {{GDK_Escape, kResultCancel}, {GDK_Return, kResultOk}};
  for (const Script& s : script) {
    g_timeout_add(30, [](gpointer p) -> gboolean {
      auto* sc = static_cast<Script*>(p);
      GtkWidget* d = ShownDialog();
      EXPECT_NE(d, nullptr);
      if (!d) return FALSE;
      EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(d)), "Error");
      if (sc->key == GDK_Return) {
        // The OK button has the focus: Enter presses it.
        GtkWidget* ok = gtk_window_get_focus(GTK_WINDOW(d));
        EXPECT_TRUE(ok && GTK_IS_BUTTON(ok));
        if (ok) widgets_test::SendKey(ok, GDK_Return);
      } else {
        widgets_test::SendKey(gtk_window_get_focus(GTK_WINDOW(d)), sc->key);
      }
      return FALSE;
    }, const_cast<Script*>(&s));
    EXPECT_EQ(RunMessageDialog(nullptr, {"Error", "File is not a valid JSON",
                                         MessageDialogType::kError, kButtonOk}),
              s.expected);
  }
}

// Click runs the handler only while the item is both enabled and visible, and the caption keeps
// its underscore. The separator counts as an item, which makes two.
TEST(PopupMenu, ItemsClickOnlyWhenEnabledAndVisible) {
  PopupMenu menu;
  int copy = 0;
  MenuItem* item = menu.AddItem("Copy _Name", [&] { ++copy; });
  menu.AddSeparator();
  EXPECT_EQ(item->Caption(), "Copy _Name");  // no mnemonic processing
  item->Click();
  EXPECT_EQ(copy, 1);
  item->SetEnabled(false);
  item->Click();
  item->SetEnabled(true);
  item->SetVisible(false);
  item->Click();
  EXPECT_EQ(copy, 1);
  EXPECT_EQ(menu.Items().size(), 2u);
  EXPECT_TRUE(menu.Items()[1]->IsSeparator());
}

// An inner BusyCursor ending while the outer one lives keeps the hourglass, shown on the window as
// GDK_WATCH. When the outer one ends, the default cursor returns and the window has no cursor of
// its own.
TEST(ScreenCursor, BusyCursorNestsAndRestores) {
  GtkWidget* w = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_widget_show(w);
  EXPECT_EQ(ScreenCursor(), Cursor::kDefault);
  {
    BusyCursor outer;
    EXPECT_EQ(ScreenCursor(), Cursor::kHourGlass);
    {
      BusyCursor inner;
      SetScreenCursor(Cursor::kHourGlass);
    }
    EXPECT_EQ(ScreenCursor(), Cursor::kHourGlass);
    GdkCursor* c = gdk_window_get_cursor(w->window);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(gdk_cursor_get_cursor_type(c), GDK_WATCH);
  }
  EXPECT_EQ(ScreenCursor(), Cursor::kDefault);
  EXPECT_EQ(gdk_window_get_cursor(w->window), nullptr);
  gtk_widget_destroy(w);
}

}  // namespace
}  // namespace widgets
