// A status bar of several panels side by side, left to right, each with its own width and text,
// drawn plainly or by its owner, with a hint per panel and one for the whole bar.
//
// Panels are drawn, not packed: the bar is one drawing area, so changing a text repaints only
// and never relayouts the window (a load updates it many times a second). The last panel's
// width is whatever room is left when the others do not fill the bar. Texts are plain and keep
// their trailing blanks; a text wider than its panel ends in an ellipsis. The tooltip shows the
// hint of the panel under the mouse, else the bar's hint; SetHint while the mouse is over the
// bar shows the new hint at once.
// Main thread only.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <vector>

#include "widgets/canvas.h"
#include "widgets/control.h"
#include "widgets/geometry.h"

namespace widgets {

enum class PanelStyle { kText, kOwnerDraw };

struct StatusPanel {
  std::string text;
  int width = 50;
  PanelStyle style = PanelStyle::kText;
  std::string hint;
};

class StatusBar : public Control {
 public:
  explicit StatusBar(int panel_count);

  int PanelCount() const { return static_cast<int>(panels_.size()); }
  const StatusPanel& Panel(int index) const { return panels_.at(index); }
  void SetPanelText(int index, const std::string& text);
  void SetPanelWidth(int index, int width);
  void SetPanelStyle(int index, PanelStyle style);
  void SetPanelHint(int index, const std::string& hint);
  // The panel's rectangle in the bar's coordinates (empty when it lies beyond the bar's width).
  Rect PanelRect(int index) const;
  // The index of the panel at x (the last one beyond the others), as the mouse finds it.
  int PanelAt(int x) const;

  // The whole bar's hint, shown where a panel has none; re-shown at once while the mouse is over
  // the bar.
  void SetBarHint(const std::string& hint);
  const std::string& BarHint() const { return bar_hint_; }

  // Space between a panel's left edge and its text, in pixels (2 until set).
  void SetTextLeft(int pixels);

  // Width of `text` in the bar's font, as a text panel draws it (trailing blanks count).
  int TextWidth(const std::string& text) const;

  // Draws an owner-drawn panel: the canvas is clipped to `rect`.
  std::function<void(Canvas& canvas, int index, const Rect& rect)> OnDrawPanel;
  std::function<void(int index)> OnClick;
  std::function<void(int x, int y)> OnMouseMove;

 private:
  gboolean OnExpose(GdkEventExpose* event);
  void Repaint();

  GtkWidget* area_;
  std::vector<StatusPanel> panels_;
  std::string bar_hint_;
  int text_left_ = 2;
};

}  // namespace widgets
