/*
 * Draws a row of panels in one drawing area inside an event box; the event box takes clicks,
 * motion and tooltip queries, and the area is painted in OnExpose. Setters store panel state and
 * queue a redraw, most only when the value really changes. PanelRect and PanelAt turn the panel
 * widths into positions, and the last panel stretches to the bar's right edge.
 */
#include "widgets/status_bar.h"

#include <algorithm>

namespace widgets {

StatusBar::StatusBar(int panel_count)
    : Control(gtk_event_box_new()), area_(gtk_drawing_area_new()), panels_(panel_count) {
  gtk_container_add(GTK_CONTAINER(Widget()), area_);
  gtk_widget_add_events(Widget(),
                        GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK);
  gtk_widget_set_has_tooltip(Widget(), TRUE);
  gtk_widget_show(area_);
  gtk_widget_show(Widget());

  ConnectHandler<gboolean(GtkWidget*, GdkEventExpose*)>(
      area_, "expose-event", [this](GtkWidget*, GdkEventExpose* e) { return OnExpose(e); });
  ConnectHandler<gboolean(GtkWidget*, GdkEventButton*)>(
      Widget(), "button-release-event", [this](GtkWidget*, GdkEventButton* e) -> gboolean {
        // Only the left button, and only on release.
        if (e->button == 1 && OnClick) OnClick(PanelAt(static_cast<int>(e->x)));
        return FALSE;
      });
  ConnectHandler<gboolean(GtkWidget*, GdkEventMotion*)>(
      Widget(), "motion-notify-event", [this](GtkWidget*, GdkEventMotion* e) -> gboolean {
        if (OnMouseMove) OnMouseMove(static_cast<int>(e->x), static_cast<int>(e->y));
        return FALSE;
      });
  ConnectHandler<gboolean(GtkWidget*, int, int, gboolean, GtkTooltip*)>(
      Widget(), "query-tooltip",
      [this](GtkWidget*, int x, int, gboolean keyboard, GtkTooltip* tooltip) -> gboolean {
        // A bar without panels, or a panel without a hint, falls back to the bar hint; returning
        // FALSE when both are empty shows no tooltip at all.
        const std::string& panel_hint = panels_.empty() ? bar_hint_ : panels_[PanelAt(x)].hint;
        const std::string& hint = panel_hint.empty() ? bar_hint_ : panel_hint;
        if (hint.empty()) return FALSE;
        gtk_tooltip_set_text(tooltip, hint.c_str());
        return TRUE;
      });
}

void StatusBar::SetPanelText(int index, const std::string& text) {
  // at() throws std::out_of_range for a bad index before anything changes.
  if (panels_.at(index).text == text) return;
  panels_[index].text = text;
  Repaint();
}

void StatusBar::SetPanelWidth(int index, int width) {
  if (panels_.at(index).width == width) return;
  panels_[index].width = width;
  Repaint();
}

void StatusBar::SetPanelStyle(int index, PanelStyle style) {
  // Always repaints, even when the style is unchanged.
  panels_.at(index).style = style;
  Repaint();
}

void StatusBar::SetTextLeft(int pixels) {
  if (text_left_ == pixels) return;
  text_left_ = pixels;
  Repaint();
}

// No repaint: the hint is read only when GTK queries the tooltip.
void StatusBar::SetPanelHint(int index, const std::string& hint) { panels_.at(index).hint = hint; }

// Widths 50, 80, 50 in a 300-pixel bar: panel 2 starts at 130 and grows to 170; a panel starting
// at or past the bar's width gets width 0. Negative widths count as 0.
Rect StatusBar::PanelRect(int index) const {
  const int bar_width = Widget()->allocation.width;
  const int bar_height = Widget()->allocation.height;
  int left = 0;
  for (int i = 0; i < index; ++i) left += std::max(0, panels_[i].width);
  int width = std::max(0, panels_.at(index).width);
  if (index == PanelCount() - 1) width = std::max(width, bar_width - left);
  return Rect{left, 0, std::max(0, std::min(width, bar_width - left)), bar_height};
}

// With widths 50, 80: x 49 is panel 0, x 50 is panel 1, x 200 is the last panel.
int StatusBar::PanelAt(int x) const {
  int sum = 0;
  for (int i = 0; i < PanelCount(); ++i) {
    sum += panels_[i].width;
    if (sum > x) return i;
  }
  return PanelCount() - 1;
}

void StatusBar::SetBarHint(const std::string& hint) {
  bar_hint_ = hint;
  // A tooltip on screen keeps its text until queried again.
  gtk_widget_trigger_tooltip_query(Widget());
}

int StatusBar::TextWidth(const std::string& text) const {
  // The area's own layout, so the width matches the font OnExpose draws with.
  PangoLayout* layout = gtk_widget_create_pango_layout(area_, nullptr);
  std::string clean;
  // The text goes through SanitizeUtf8, with clean as its buffer, just as the panel's text is
  // drawn.
  pango_layout_set_text(layout, SanitizeUtf8(text, clean).c_str(), -1);
  int w = 0;
  pango_layout_get_pixel_size(layout, &w, nullptr);
  g_object_unref(layout);
  return w;
}

gboolean StatusBar::OnExpose(GdkEventExpose* event) {
  cairo_t* cr = gdk_cairo_create(area_->window);
  GtkStyle* style = gtk_widget_get_style(area_);
  {
    // The canvas lives in an inner scope so that it ends before cairo_destroy releases the
    // context.
    Canvas canvas(cr, gtk_widget_get_pango_context(area_));
    canvas.SetFont(style->font_desc);
    const ColorValue text_color = ColorFromGdk(style->text[GTK_STATE_NORMAL]);
    const ColorValue line_color = ColorFromGdk(style->dark[GTK_STATE_NORMAL]);
    for (int i = 0; i < PanelCount(); ++i) {
      const Rect r = PanelRect(i);
      if (r.empty()) continue;
      // Save, clip and restore keep owner-drawn or overlong text inside its panel without leaving
      // the clip on for the next one.
      cairo_save(cr);
      cairo_rectangle(cr, r.left, r.top, r.width, r.height);
      cairo_clip(cr);
      if (panels_[i].style == PanelStyle::kOwnerDraw) {
        if (OnDrawPanel) OnDrawPanel(canvas, i, r);
      } else {
        // A text too long for its panel ends in an ellipsis before the next panel's line.
        const int line = i + 1 < PanelCount() ? 1 : 0;
        // With width 50, text_left_ 2 and a separator to follow, the text gets 47 pixels before
        // its ellipsis.
        const Rect room{r.left, r.top, std::max(0, r.width - text_left_ - line), r.height};
        canvas.TextOutFitted(room, r.left + text_left_, panels_[i].text, text_color);
      }
      cairo_restore(cr);
      // Drawn after the restore, outside the panel's clip, in its last column, from y 2 to three
      // pixels above the bottom.
      if (i + 1 < PanelCount()) canvas.Line(r.right() - 1, 2, r.right() - 1, r.bottom() - 3, line_color);
    }
  }
  cairo_destroy(cr);
  // TRUE: the expose is fully handled here.
  return TRUE;
}

// Only a redraw of the area; the window's layout is never recomputed.
void StatusBar::Repaint() { gtk_widget_queue_draw(area_); }

}  // namespace widgets
