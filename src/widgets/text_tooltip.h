// A tooltip window for texts of any length, such as a JSON value of many megabytes.
//
// GTK's own tooltip label wraps its text itself: it lays a long text out several times to balance
// the lines (hundreds of milliseconds for a few kilobytes), breaks wherever Pango finds room,
// inside numbers too, and makes a window as tall as the text, which GTK then moves above the top
// of the screen. This window shows the start of the text instead, laid out by
// core::LayOutTooltip in the tooltip's own font: lines break between tokens, no line is wider
// than kMaxLineChars digits or than the work area of the monitor under the pointer, and the
// window is never taller than that work area. GTK places the window; this one then moves it
// beside, above or below the pointer and never under it (tooltip_placement.h), and when the room
// there is smaller than the tip, lays the text out again for that room.
//
// The window replaces GTK's tooltip window of one widget; that widget's query-tooltip handler
// asks Allowed, calls SetText and returns TRUE, and GTK shows and hides the window as it would
// its own. A tip belongs to the window the user works in: none shows while that window is not
// the active one, is disabled or is held by a grab (a modal dialog over it), and a tip shown goes
// as soon as one of these happens or the widget loses the keyboard focus, without waiting for
// the pointer to move. Main thread only.
#pragma once

#include <gtk/gtk.h>

#include <array>
#include <string>
#include <string_view>
#include <unordered_map>

#include "widgets/geometry.h"
#include "widgets/signal.h"

namespace widgets {

class TextTooltip {
 public:
  // The widest line, in digits of the tooltip's font: longer lines are hard to read, even where
  // the screen has room for them.
  static constexpr int kMaxLineChars = 120;

  // Becomes `owner`'s tooltip window. Destroy it before `owner` is destroyed.
  explicit TextTooltip(GtkWidget* owner);
  ~TextTooltip();
  // Owns a GTK window and the handlers bound to `this`.
  TextTooltip(const TextTooltip&) = delete;
  TextTooltip& operator=(const TextTooltip&) = delete;

  // Lays the start of `text` out for the room beside the pointer and shows it in the window
  // (plain text; invalid UTF-8 bytes and NULs show as '?'). The work follows the screen's size,
  // not the text's. While the window is shown, the same text again changes nothing: GTK asks at
  // every motion over the row, and the tip keeps its lines and its place.
  void SetText(std::string_view text);
  // Whether the owner may show a tip now: its window is the active window, the owner takes input
  // and no grab holds the input elsewhere (a modal dialog over the window, a menu).
  bool Allowed() const;
  // Hides the tip now; GTK shows one again only when it asks the owner again.
  void Hide();

  GtkWindow* Window() const { return GTK_WINDOW(window_); }
  // The text as laid out, lines joined by '\n'.
  std::string ShownText() const;

 private:
  // Advance width of one character in Pango units, measured once per character and font.
  int Advance(char32_t c);
  void ForgetWidths();
  // Lays `text_` out in the label for a window no larger than `room`.
  void LayOut(const Rect& room, int border);
  // The window's size as it requests it now.
  GtkRequisition WindowSize();
  // Moves the shown window next to the pointer, clear of it.
  void Place();
  // Follows the owner into the window that holds it, to hide the tip when that window stops
  // being the active one.
  void WatchToplevel();

  // Constant after construction.
  GtkWidget* owner_;
  GtkWidget* window_;  // one reference held
  GtkWidget* label_;

  // Main thread only.
  PangoLayout* measure_ = nullptr;  // in the label's font; owned
  std::array<int, 128> ascii_widths_;
  std::unordered_map<char32_t, int> other_widths_;
  int new_measures_ = 0;  // measurements of other characters during the current SetText
  std::string text_;      // the text last given, sanitized
  std::vector<SignalConnection> connections_;
  SignalConnection toplevel_active_;  // the owner's window's activation, while it has one
};

}  // namespace widgets
