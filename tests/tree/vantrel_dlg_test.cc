// The large-copy confirmation, driven by keys: its texts, its focus, its answers, its layout at
// two densities, and that it is gone after answering.
#include "tree/vantrel_dlg.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <functional>
#include <string>

#include "tree/caution_icon.h"
#include "widgets/application.h"
#include "widgets/gtk_environment.h"
#include "widgets/screen.h"
#include "widgets/tree_host.h"

namespace tree {
namespace {

using widgets_test::Pump;
using widgets_test::SendKey;

// Counts the top-level windows titled Large Data Copy. g_strcmp0 accepts a window with no title.
// Run after Execute returns, it shows that the dialog window was destroyed, not only hidden.
int CountDialogs() {
  int n = 0;
  GList* tops = gtk_window_list_toplevels();
  for (GList* l = tops; l; l = l->next)
    if (g_strcmp0(gtk_window_get_title(GTK_WINDOW(l->data)), "Large Data Copy") == 0) ++n;
  g_list_free(tops);
  return n;
}

// Runs `act` on the shown dialog once Execute opened it.
void WhenShown(std::function<void(GtkWindow*)> act) {
  // Execute blocks until the dialog is answered, so the action must be queued before Execute is
  // called.
  widgets_test::WhenShown("Large Data Copy", std::move(act));
}

TEST(VantrelDlg, EnterRightAwayContinuesAndTheFormIsGoneAfterwards) {
  widgets::Application app;
  // Checks that the focus starts on Continue Copying, then presses Return there, so a true result
  // shows that the default button continues.
  WhenShown([](GtkWindow* d) {
    GtkWidget* focus = gtk_window_get_focus(d);
    ASSERT_TRUE(focus && GTK_IS_BUTTON(focus));
    EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(focus)), "Continue Copying");
    widgets_test::MaybeScreenshot("vantrel_dlg_96");
    SendKey(focus, GDK_Return);
  });
  EXPECT_TRUE(TVantrelDlg::Execute(nullptr));
  EXPECT_EQ(CountDialogs(), 0);
}

TEST(VantrelDlg, CancelByKeysEscapeOrClosingTheWindowAnswersNo) {
  widgets::Application app;
  // Shift+Tab moves from "Continue Copying" to "Cancel"; space presses it.
  WhenShown([](GtkWindow* d) {
    // Shift+Tab from Continue Copying has to land on Cancel, which also checks the buttons' order.
    SendKey(gtk_window_get_focus(d), GDK_Tab, GDK_SHIFT_MASK);
    Pump(30);  // the key travels through the X server
    GtkWidget* focus = gtk_window_get_focus(d);
    ASSERT_TRUE(focus && GTK_IS_BUTTON(focus));
    EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(focus)), "Cancel");
    SendKey(focus, GDK_space);
  });
  // Space on the focused Cancel must answer false.
  EXPECT_FALSE(TVantrelDlg::Execute(nullptr));
  // Escape, wherever the focus is; the dialog is gone before the next question.
  WhenShown([](GtkWindow* d) { SendKey(gtk_window_get_focus(d), GDK_Escape); });
  EXPECT_FALSE(TVantrelDlg::Execute(nullptr));
  EXPECT_EQ(CountDialogs(), 0);
  WhenShown([](GtkWindow* d) {
    // Escape also answers false after the focus has moved to Cancel.
    SendKey(gtk_window_get_focus(d), GDK_Tab, GDK_SHIFT_MASK);
    Pump(30);
    SendKey(gtk_window_get_focus(d), GDK_Escape);
  });
  EXPECT_FALSE(TVantrelDlg::Execute(nullptr));
  // The window manager's close.
  WhenShown([](GtkWindow* d) {
    // A synthetic delete event on the dialog's window, as a window manager sends on close.
    // gdk_event_free unrefs the event's window, hence the extra reference.
    GdkEvent* e = gdk_event_new(GDK_DELETE);
    e->any.window = GDK_WINDOW(g_object_ref(GTK_WIDGET(d)->window));
    gtk_main_do_event(e);
    gdk_event_free(e);
  });
  EXPECT_FALSE(TVantrelDlg::Execute(nullptr));
  // Terminating the program while it asks.
  WhenShown([&](GtkWindow*) { app.Terminate(); });
  EXPECT_FALSE(TVantrelDlg::Execute(nullptr));
  // No action is queued here, so this second call relies on Execute answering false without
  // showing the dialog.
  EXPECT_FALSE(TVantrelDlg::Execute(nullptr));  // and it never opens again
  EXPECT_EQ(CountDialogs(), 0);
}

// True when `w` lies inside the window and is at least as tall as its text needs.
void ExpectWhollyShown(GtkWidget* w, GtkWidget* window) {
  // Gets the position of w's top-left corner in the window's coordinates; a failed translation
  // ends the check.
  int wx = 0, wy = 0;
  ASSERT_TRUE(gtk_widget_translate_coordinates(w, window, 0, 0, &wx, &wy));
  EXPECT_GE(wx, 0);
  EXPECT_GE(wy, 0);
  EXPECT_LE(wx + w->allocation.width, window->allocation.width);
  EXPECT_LE(wy + w->allocation.height, window->allocation.height);
  // Labels are also compared with the pixel size of their Pango layout, which catches text clipped
  // at the higher density.
  if (GTK_IS_LABEL(w)) {
    int tw = 0, th = 0;
    pango_layout_get_pixel_size(gtk_label_get_layout(GTK_LABEL(w)), &tw, &th);
    EXPECT_GE(w->allocation.height, th) << gtk_label_get_text(GTK_LABEL(w));
    EXPECT_GE(w->allocation.width, tw) << gtk_label_get_text(GTK_LABEL(w));
  }
}

TEST(VantrelDlg, TextsAndLayoutAtTwoDensities) {
  widgets::Application app;
  // At 96 ppi the icon is 64 pixels and at 144 ppi it is 128, and the minimum window size of 398
  // by 180 is scaled to each density.
  for (int ppi : {96, 144}) {
    // The form is built and shown directly, not through Execute, so it can be inspected without
    // being answered; Result stays 0 since no button was pressed.
    TCustomMessageDlgForm form(ppi);
    form.Show();
    Pump(60);
    EXPECT_EQ(form.Caption(), "Large Data Copy");
    EXPECT_STREQ(gtk_label_get_text(form.BasicWarningTitleLabel()),
                 "The data you're trying to copy is too large for the clipboard.");
    EXPECT_STREQ(gtk_label_get_text(form.BasicWarningLabel()),
                 "The data you're trying to copy is too large for the clipboard, which might "
                 "cause your system to become unresponsive. Do you still want to continue with "
                 "copying?");
    EXPECT_STREQ(gtk_button_get_label(form.BasicWarningBtn1()), "Cancel");
    EXPECT_STREQ(gtk_button_get_label(form.BasicWarningBtn2()), "Continue Copying");
    EXPECT_EQ(form.IconSize(), ppi == 96 ? 64 : 128);
    GtkWidget* window = GTK_WIDGET(form.Window());
    EXPECT_GE(window->allocation.width, widgets::ScaleToDPI(398, ppi));
    EXPECT_GE(window->allocation.height, widgets::ScaleToDPI(180, ppi));
    for (GtkWidget* w : {GTK_WIDGET(form.BasicWarningTitleLabel()),
                         GTK_WIDGET(form.BasicWarningLabel()), GTK_WIDGET(form.BasicWarningBtn1()),
                         GTK_WIDGET(form.BasicWarningBtn2())})
      ExpectWhollyShown(w, window);
    if (ppi == 144) widgets_test::MaybeScreenshot("vantrel_dlg_144");
    EXPECT_EQ(form.Result(), 0);
  }
}

TEST(VantrelDlg, HookAnswersForCallers) {
  // With a hook returning a value, Execute returns that value; this test creates no Application
  // and queues no action. The hook is cleared afterwards so later calls ask again.
  TVantrelDlg::SetHook([] { return std::optional<bool>(true); });
  EXPECT_TRUE(TVantrelDlg::Execute(nullptr));
  TVantrelDlg::SetHook({});
}

TEST(CautionIcon, AmberTriangleWithDarkMark) {
  for (int size : {64, 128}) {
    // ARGB32 keeps an alpha channel, so the transparent corner can be checked.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
    cairo_t* cr = cairo_create(s);
    DrawCautionIcon(cr, 0, 0, size);
    cairo_destroy(cr);
    cairo_surface_flush(s);
    auto pixel = [&](double fx, double fy) {
      const unsigned char* d = cairo_image_surface_get_data(s);
      const int x = static_cast<int>(fx * size), y = static_cast<int>(fy * size);
      // Reads the native 32-bit pixel: alpha is bits 24-31, red 16-23, blue 0-7.
      return *reinterpret_cast<const uint32_t*>(d + y * cairo_image_surface_get_stride(s) + x * 4);
    };
    EXPECT_EQ(pixel(0.02, 0.02) >> 24, 0u) << "corner is transparent";
    // The point (0.25, 0.8) lies in the lower-left body of the triangle, pixel (16, 51) at size
    // 64.
    const uint32_t body = pixel(0.25, 0.8);
    EXPECT_GT((body >> 16) & 0xFF, 0xE0u) << "amber: strong red";
    EXPECT_LT(body & 0xFF, 0x60u) << "amber: little blue";
    // The image centre falls on the exclamation mark.
    const uint32_t mark = pixel(0.5, 0.5);
    EXPECT_LT((mark >> 16) & 0xFF, 0x60u) << "the exclamation mark is dark";
    cairo_surface_destroy(s);
  }
}

}  // namespace
}  // namespace tree
