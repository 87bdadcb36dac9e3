// Helpers shared by the GUI tests of the widget layer: GTK is initialised once per test binary
// (a global test environment), small loops that let GTK work until a condition holds, input
// events sent the way the X server sends them, and a look at the windows and tooltip on screen.
#pragma once

#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>

#include <functional>
#include <string>

namespace widgets_test {

// Runs the GLib main context until `done()` or until `timeout_ms` passed; returns done().
// Generous by default: it returns as soon as `done` holds, and GUI tests also run under
// sanitizers on small, busy machines.
bool PumpUntil(const std::function<bool()>& done, int timeout_ms = 10000);
// Handles everything pending now (and what it queues) for at least `ms` milliseconds.
void Pump(int ms = 50);
// Sends a key press and release to `widget`'s toplevel window the way the X server would.
void SendKey(GtkWidget* widget, guint keyval, GdkModifierType mods = GdkModifierType(0));
// Sends a button press (and release unless `press_only`) at (x, y) of `widget`'s own window.
void SendButton(GtkWidget* widget, int x, int y, guint button = 1,
                GdkEventType type = GDK_BUTTON_PRESS, GdkModifierType mods = GdkModifierType(0));
// Sends a scroll event at (x, y) of `widget`'s window.
void SendScroll(GtkWidget* widget, int x, int y, GdkScrollDirection dir,
                GdkModifierType mods = GdkModifierType(0));
// The text of the tooltip window GTK shows now, or "" when none is shown.
std::string ShownTooltip();
// The tooltip window shown now, or nullptr.
GtkWindow* ShownTooltipWindow();
// Moves the real pointer to (x, y) of `widget`'s window, so GTK's own tooltip machinery asks the
// widget, and rests it there, moving a pixel now and then (less often than the tooltip delay, as a
// hand does), until ShownTooltip() reads `expected`; false when it never did.
bool HoverUntilTooltip(GtkWidget* widget, int x, int y, const std::string& expected);
// The same, until `wanted` holds for ShownTooltip().
bool HoverUntilTooltipIs(GtkWidget* widget, int x, int y,
                         const std::function<bool(const std::string&)>& wanted);
// Checks what `window` asks of the window manager's frame (_MOTIF_WM_HINTS, set once it is
// realized): a fixed size, and of the title bar's buttons only minimise (and close).
void ExpectFixedFrame(GtkWindow* window);
// The shown top-level window whose title is `title`, else nullptr.
GtkWindow* ShownWindow(const char* title);
// Runs `act` on the window titled `title` once it shows, from whatever main loop runs then (a
// modal dialog's own); polls, and fails the test when none showed within 3 s.
void WhenShown(const char* title, std::function<void(GtkWindow*)> act);

}  // namespace widgets_test
