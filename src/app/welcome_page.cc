// The welcome page (see welcome_page.h).
#include "app/welcome_page.h"

#include <algorithm>

#include "app/artwork.h"
#include "widgets/form.h"
#include "widgets/screen.h"
#include "widgets/theme.h"

namespace app {
namespace {

// Sizes from the form's design, at 96 pixels per inch, scaled to the density of the monitor.
// The welcome emblem, and the gap between it and the first line.
constexpr int kEmblemSize = 96;
constexpr int kEmblemGap = 16;
// What the welcome lines' panels add to their labels' heights.
constexpr int kWelcomeLineGap = 2;

}  // namespace

WelcomePage::WelcomePage() {
  const widgets::ColorValue window_color = widgets::SystemThemeColors().window;
  AllPanel_.SetColor(window_color);
  const GdkColor background = widgets::ColorToGdk(window_color);
  BuildEmblem(background);

  for (widgets::Label* label : {&Main1Label_, &Main2Label_, &Main3Label_}) {
    label->SetColor(window_color);
    label->SetFontColor(kWelcomeTextColor);
    AllPanel_.Put(label->Widget(), 0, 0);
  }
  // Line 2 starts with a link, with the hand cursor over it.
  Main2Label_.SetFontStyle(true, true);
  Main2Label_.OnMouseEnter = [this] { LinkLabelMouseEnter(Main2Label_); };
  Main2Label_.OnMouseLeave = [this] { LinkLabelMouseLeave(Main2Label_); };
  Main2Label_.OnClick = [this] {
    if (OnOpenClick) OnOpenClick();
  };
  // While a dialog disables the window (Open URL) the page keeps its own colours, as the tree
  // does: the theme's grey would leave the emblem on a square of the window colour.
  for (GtkWidget* w : {AllPanel_.Widget(), emblem_, Main1Label_.Widget(), Main2Label_.Widget(),
                       Main3Label_.Widget()})
    gtk_widget_modify_bg(w, GTK_STATE_INSENSITIVE, &background);
  // Moving the welcome lines relayouts the panel: do it when the panel gets its size.
  connections_.push_back(widgets::Connect<void(GtkWidget*, GtkAllocation*)>(
      AllPanel_.Widget(), "size-allocate",
      [this](GtkWidget* panel, GtkAllocation*) {
        widgets::WidgetGuard guard(panel);
        LayoutWelcome();
      },
      true));
}

void WelcomePage::BuildEmblem(const GdkColor& background) {
  emblem_ = gtk_drawing_area_new();
  gtk_widget_modify_bg(emblem_, GTK_STATE_NORMAL, &background);
  connections_.push_back(widgets::Connect<gboolean(GtkWidget*, GdkEventExpose*)>(
      emblem_, "expose-event",
      [](GtkWidget* w, GdkEventExpose*) -> gboolean {
        widgets::WidgetGuard guard(w);
        cairo_t* cr = gdk_cairo_create(w->window);
        DrawEmblem(cr, 0, 0, std::min(w->allocation.width, w->allocation.height),
                   widgets::IsDarkTheme());
        cairo_destroy(cr);
        return TRUE;
      },
      false));
  AllPanel_.Put(emblem_, 0, 0);
  gtk_widget_show(emblem_);
}

void WelcomePage::SetTexts(const std::string& line1, const std::string& link,
                           const std::string& rest) {
  Main1Label_.SetCaption(line1);
  Main2Label_.SetCaption(link);
  Main3Label_.SetCaption(rest);
}

void WelcomePage::LayoutWelcome() {
  const GtkAllocation& a = AllPanel_.Widget()->allocation;
  if (a.width <= 1 || a.height <= 1) return;
  const int width = a.width;
  const int height = a.height;
  const int line1_height = Main1Label_.Height();
  const int line2_height = std::max(Main2Label_.Height(), Main3Label_.Height());
  // The top part ends a little below the middle; its two lines sit at its bottom, line 1 above
  // line 2. A line's panel is its label's height plus 2 (line 2: both labels' heights, as the
  // form's design adds them).
  const int ppi = widgets::MonitorOfWidget(AllPanel_.Widget()).pixels_per_inch;
  const int gap = widgets::ScaleToDPI(kWelcomeLineGap, ppi);
  const int top_height = height / 2 + line1_height + line2_height + gap;
  const int line23_height = Main2Label_.Height() + Main3Label_.Height() + gap;
  const int line1_panel_height = line1_height + gap;
  line2_top_ = top_height - line23_height;
  line1_top_ = line2_top_ - line1_panel_height;
  AllPanel_.Move(Main1Label_.Widget(), (width - Main1Label_.Width()) / 2, line1_top_);
  const int left2 = (width - Main2Label_.Width() - Main3Label_.Width()) / 2;
  AllPanel_.Move(Main2Label_.Widget(), left2, line2_top_);
  AllPanel_.Move(Main3Label_.Widget(), left2 + Main2Label_.Width(), line2_top_);

  // The emblem, when there is room for it above line 1.
  const int size = widgets::ScaleToDPI(kEmblemSize, ppi);
  const int emblem_top = line1_top_ - widgets::ScaleToDPI(kEmblemGap, ppi) - size;
  if (emblem_top >= 0) {
    gtk_widget_set_size_request(emblem_, size, size);
    AllPanel_.Move(emblem_, (width - size) / 2, emblem_top);
    gtk_widget_show(emblem_);
  } else {
    gtk_widget_hide(emblem_);
  }
}

void WelcomePage::LinkLabelMouseEnter(widgets::Label& sender) {
  sender.SetCursor(widgets::Cursor::kHandPoint);
}

void WelcomePage::LinkLabelMouseLeave(widgets::Label& sender) {
  sender.SetCursor(widgets::Cursor::kDefault);
}

}  // namespace app
