// The welcome page of a document window: what its client area shows while no document is open.
// An emblem sits above two centred grey lines, "Welcome to Vantrel JSON Viewer." and a second
// line that starts with the "Open" link.
//
// The page owns its panel (AllPanel), its three labels and the emblem, and places them itself
// each time the panel gets a size (LayoutWelcome). The window gives it its texts and shows or
// hides it as one of the things its client area can show; the page tells the window when the
// link is clicked (OnOpenClick). While a dialog disables the window the page keeps its own
// background, so the emblem never sits on a square of another grey.
//
// Main thread only.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <vector>

#include "widgets/color.h"
#include "widgets/label.h"
#include "widgets/panel.h"
#include "widgets/signal.h"

namespace app {

// Grey of the welcome texts, and of the window's "Getting data..." label.
inline constexpr widgets::ColorValue kWelcomeTextColor = widgets::ColorFromRGB(0x80, 0x80, 0x80);

class WelcomePage {
 public:
  // Builds the page visible, in the window colour, with empty texts.
  WelcomePage();
  // Not copyable: its signal handlers point at it.
  WelcomePage(const WelcomePage&) = delete;
  WelcomePage& operator=(const WelcomePage&) = delete;

  // --- Callbacks out, set by the window --------------------------------------------------------
  // The "Open" link was clicked.
  std::function<void()> OnOpenClick;

  // --- Setters in ------------------------------------------------------------------------------
  // Line 1, the link that starts line 2, and the rest of line 2.
  void SetTexts(const std::string& line1, const std::string& link, const std::string& rest);
  void SetVisible(bool visible) { AllPanel_.SetVisible(visible); }
  bool Visible() const { return AllPanel_.Visible(); }
  // Places the lines a little below the middle and the emblem above them, when there is room
  // for it, at the density of the monitor that shows the page. Nothing before the panel has a
  // size.
  void LayoutWelcome();

  // The widget the window packs.
  GtkWidget* Widget() { return AllPanel_.Widget(); }

  // --- The controls and the layout, for tests --------------------------------------------------
  widgets::Panel& AllPanel() { return AllPanel_; }
  widgets::Label& Main1Label() { return Main1Label_; }
  widgets::Label& Main2Label() { return Main2Label_; }
  widgets::Label& Main3Label() { return Main3Label_; }
  // Where LayoutWelcome put the lines: the top of line 1 and of line 2 in the panel.
  int Line1Top() const { return line1_top_; }
  int Line2Top() const { return line2_top_; }

 private:
  void BuildEmblem(const GdkColor& background);
  void LinkLabelMouseEnter(widgets::Label& sender);
  void LinkLabelMouseLeave(widgets::Label& sender);

  widgets::Panel AllPanel_{widgets::PanelLayout::kFixed};
  widgets::Label Main1Label_;
  widgets::Label Main2Label_;
  widgets::Label Main3Label_;
  GtkWidget* emblem_ = nullptr;  // a drawing area in AllPanel_, owned by it
  int line1_top_ = 0;
  int line2_top_ = 0;
  // The emblem's drawing and the panel's relayout; after the controls, so they go first.
  std::vector<widgets::SignalConnection> connections_;
};

}  // namespace app
