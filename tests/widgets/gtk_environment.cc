/*
 * Test helpers for GTK on a real X display. A global googletest environment initialises GTK once
 * before any test runs, and fails if no display can be opened. Pump and PumpUntil turn the default
 * main context without blocking, and sleep 1 ms whenever nothing is pending, so timers, X replies
 * and background work get to run. SendKey sends keys through the X server, while SendButton and
 * SendScroll dispatch synthetic events directly. The remaining helpers inspect toplevel windows,
 * and WhenShown acts on a window from a timer that fires inside whatever loop the test enters
 * next.
 */
#include "widgets/gtk_environment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace widgets_test {
namespace {

class GtkEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // With no arguments, gtk_init_check parses no options; it returns false only when the display
    // cannot be opened.
    int argc = 0;
    char** argv = nullptr;
    ASSERT_TRUE(gtk_init_check(&argc, &argv)) << "no display: run under xvfb-run";
  }
};

// Registering during static initialisation means googletest calls SetUp before the first test;
// googletest owns the environment from then on.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new GtkEnvironment);

}  // namespace

// The condition is checked before each iteration, so a condition already true returns at once;
// false comes back only when the deadline passes while `done` is still false. Non-blocking
// iteration plus the 1 ms sleep keeps the loop from spinning and from blocking past the deadline.
bool PumpUntil(const std::function<bool()>& done, int timeout_ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000);
  }
  return true;
}

void Pump(int ms) {
  // gdk_flush sends the queued X requests and waits for the server to handle them, so their
  // replies and events can arrive during this pump.
  gdk_flush();
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end)
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000);
}

void SendKey(GtkWidget* widget, guint keyval, GdkModifierType mods) {
  // The key travels through the X server: wait until its release reached the window, so the
  // press has been handled when this returns (a window closed by the key never sees it: the wait
  // then ends by time).
  GtkWidget* top = gtk_widget_get_toplevel(widget);
  struct Seen {
    guint keyval;
    bool released;
  } seen{keyval, false};
  // Returning FALSE lets the release event go on to the widget's own handlers.
  gulong id = g_signal_connect(top, "key-release-event", G_CALLBACK(+[](GtkWidget*, GdkEventKey* e, gpointer p) -> gboolean {
    auto* s = static_cast<Seen*>(p);
    if (e->keyval == s->keyval) s->released = true;
    return FALSE;
  }), &seen);
  // The extra reference keeps `top` alive for the disconnect even if the key destroys the window;
  // the is_connected check covers a handler already dropped by that destruction.
  g_object_ref(top);
  const bool sent = gtk_test_widget_send_key(widget, keyval, mods);
  if (sent) PumpUntil([&] { return seen.released; }, 1000);
  if (g_signal_handler_is_connected(top, id)) g_signal_handler_disconnect(top, id);
  g_object_unref(top);
  // The assertion comes after the cleanup, because a failing ASSERT returns at once and would
  // otherwise leave the handler pointing at the stack-local `seen`.
  ASSERT_TRUE(sent) << keyval;
}

void SendButton(GtkWidget* widget, int x, int y, guint button, GdkEventType type,
                GdkModifierType mods) {
  ASSERT_NE(widget->window, nullptr);
  GdkEvent* e = gdk_event_new(type);
  // The event holds its own reference to the window, and gdk_event_free releases it.
  e->button.window = GDK_WINDOW(g_object_ref(widget->window));
  e->button.send_event = TRUE;
  e->button.time = GDK_CURRENT_TIME;
  e->button.x = x;
  e->button.y = y;
  e->button.state = mods;
  e->button.button = button;
  e->button.device = gdk_device_get_core_pointer();
  gint ox = 0, oy = 0;
  gdk_window_get_origin(widget->window, &ox, &oy);
  e->button.x_root = ox + x;
  e->button.y_root = oy + y;
  gtk_main_do_event(e);
  // A press is followed by its release, whose state carries that button's mask, as X reports a
  // held button: button 1 gives GDK_BUTTON1_MASK, and button 3 shifts it by two to give
  // GDK_BUTTON3_MASK.
  if (type == GDK_BUTTON_PRESS) {
    e->type = GDK_BUTTON_RELEASE;
    e->button.state = static_cast<GdkModifierType>(mods | (GDK_BUTTON1_MASK << (button - 1)));
    gtk_main_do_event(e);
  }
  gdk_event_free(e);
}

void SendScroll(GtkWidget* widget, int x, int y, GdkScrollDirection dir, GdkModifierType mods) {
  ASSERT_NE(widget->window, nullptr);
  GdkEvent* e = gdk_event_new(GDK_SCROLL);
  e->scroll.window = GDK_WINDOW(g_object_ref(widget->window));
  e->scroll.send_event = TRUE;
  e->scroll.time = GDK_CURRENT_TIME;
  e->scroll.x = x;
  e->scroll.y = y;
  e->scroll.state = mods;
  e->scroll.direction = dir;
  e->scroll.device = gdk_device_get_core_pointer();
  gtk_main_do_event(e);
  gdk_event_free(e);
}

// GTK names its tooltip window "gtk-tooltip"; when several are visible, the last one in the list
// wins.
GtkWindow* ShownTooltipWindow() {
  GtkWindow* shown = nullptr;
  GList* tops = gtk_window_list_toplevels();
  for (GList* l = tops; l; l = l->next) {
    GtkWidget* w = GTK_WIDGET(l->data);
    if (GTK_WIDGET_VISIBLE(w) && g_strcmp0(gtk_widget_get_name(w), "gtk-tooltip") == 0)
      shown = GTK_WINDOW(w);
  }
  g_list_free(tops);
  return shown;
}

// Walks the tooltip window's widgets depth first; if there are several labels, the last one
// visited gives the text.
std::string ShownTooltip() {
  std::string text;
  if (GtkWindow* w = ShownTooltipWindow()) {
    std::vector<GtkWidget*> todo{GTK_WIDGET(w)};
    while (!todo.empty()) {
      GtkWidget* widget = todo.back();
      todo.pop_back();
      if (GTK_IS_LABEL(widget)) text = gtk_label_get_text(GTK_LABEL(widget));
      if (GTK_IS_CONTAINER(widget)) {
        GList* kids = gtk_container_get_children(GTK_CONTAINER(widget));
        for (GList* k = kids; k; k = k->next) todo.push_back(GTK_WIDGET(k->data));
        g_list_free(kids);
      }
    }
  }
  return text;
}

bool HoverUntilTooltip(GtkWidget* widget, int x, int y, const std::string& expected) {
  return HoverUntilTooltipIs(widget, x, y,
                             [&](const std::string& shown) { return shown == expected; });
}

bool HoverUntilTooltipIs(GtkWidget* widget, int x, int y,
                         const std::function<bool(const std::string&)>& wanted) {
  gint ox = 0, oy = 0;
  gdk_window_get_origin(widget->window, &ox, &oy);
  // Alternating the x offset by one pixel makes each warp a real move, so every try produces a
  // fresh motion event.
  int jitter = 0;
  return PumpUntil(
      [&] {
        gdk_display_warp_pointer(gdk_display_get_default(), gdk_screen_get_default(),
                                 ox + x + jitter, oy + y);
        jitter ^= 1;
        // Each warp waits up to 150 ms for the wanted tooltip before the outer loop warps again.
        PumpUntil([&] { return wanted(ShownTooltip()); }, 150);
        return wanted(ShownTooltip());
      },
      15000);  // tooltips wait on GTK's timers, slow under sanitizers and load
}

void ExpectFixedFrame(GtkWindow* window) {
  // A window without hints offers everything.
  struct {
    bool resize = true, maximize = true, minimize = true, close = true;
    bool maximize_button = true, minimize_button = true;
  } hints;
  GdkWindow* w = GTK_WIDGET(window)->window;
  ASSERT_NE(w, nullptr);
  GdkAtom type;
  gint format = 0, length = 0;
  guchar* data = nullptr;
  const GdkAtom atom = gdk_atom_intern_static_string("_MOTIF_WM_HINTS");
  // Five 32-bit items; the length asked for is in bytes.
  ASSERT_TRUE(gdk_property_get(w, atom, atom, 0, 5 * 4, FALSE, &type, &format, &length, &data));
  // flags, functions, decorations, input mode, status; 32-bit items come back as longs.
  const long* v = reinterpret_cast<const long*>(data);
  // The items are read as v[0] flags, v[1] functions and v[2] decorations, and all three must be
  // present. Bit 1 is the Motif "all" bit, so the listed bits are only read when it is clear;
  // otherwise the defaults stay. Function bits are resize 2, minimize 8, maximize 16 and close 32;
  // decoration bits are minimize 32 and maximize 64.
  if (length >= static_cast<gint>(3 * sizeof(long))) {
    constexpr long kFunctions = 1, kDecorations = 2;
    if ((v[0] & kFunctions) && !(v[1] & 1)) {
      hints.resize = v[1] & 2;
      hints.minimize = v[1] & 8;
      hints.maximize = v[1] & 16;
      hints.close = v[1] & 32;
    }
    if ((v[0] & kDecorations) && !(v[2] & 1)) {
      hints.minimize_button = v[2] & 32;
      hints.maximize_button = v[2] & 64;
    }
  }
  g_free(data);
  // A fixed frame means no resize and no maximize, while minimize and close stay available.
  EXPECT_FALSE(hints.resize);
  EXPECT_FALSE(hints.maximize);
  EXPECT_FALSE(hints.maximize_button);
  EXPECT_TRUE(hints.minimize);
  EXPECT_TRUE(hints.minimize_button);
  EXPECT_TRUE(hints.close);
}

// Uses g_strcmp0, so a window with no title never matches a non-null title; when several match,
// the last visible one wins.
GtkWindow* ShownWindow(const char* title) {
  GtkWindow* found = nullptr;
  GList* tops = gtk_window_list_toplevels();
  for (GList* l = tops; l; l = l->next) {
    if (GTK_WIDGET_VISIBLE(GTK_WIDGET(l->data)) &&
        g_strcmp0(gtk_window_get_title(GTK_WINDOW(l->data)), title) == 0) {
      found = GTK_WINDOW(l->data);
    }
  }
  g_list_free(tops);
  return found;
}

// Polls every 30 ms, giving up after 100 tries (about 3 s). It records a failure if the window
// never shows, runs `act` at most once, and then frees its state. Because it is a GLib timeout, it
// fires inside the nested loop of the call the test makes next, such as a dialog's Execute.
void WhenShown(const char* title, std::function<void(GtkWindow*)> act) {
  struct Pending {
    std::string title;
    std::function<void(GtkWindow*)> act;
    int tries = 0;
  };
  auto* pending = new Pending{title, std::move(act)};
  g_timeout_add(
      30,
      [](gpointer p) -> gboolean {
        auto* pend = static_cast<Pending*>(p);
        GtkWindow* w = ShownWindow(pend->title.c_str());
        if (!w && ++pend->tries < 100) return TRUE;
        EXPECT_NE(w, nullptr) << pend->title;
        if (w) pend->act(w);
        delete pend;
        return FALSE;
      },
      pending);
}

}  // namespace widgets_test
