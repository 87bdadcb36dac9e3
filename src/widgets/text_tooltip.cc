#include "widgets/text_tooltip.h"

#include <algorithm>

#include "core/tooltip_lines.h"
#include "widgets/canvas.h"
#include "widgets/screen.h"
#include "widgets/tooltip_placement.h"
#include "widgets/work_area.h"

namespace widgets {
namespace {

// Room between the window's edge and its text, at 96 pixels per inch.
constexpr int kBorder = 4;
// New characters other than ASCII measured for one text; a text of thousands of different
// characters takes a wide guess for the rest rather than thousands of measurements.
constexpr int kMaxNewMeasures = 256;

// The pointer, the work area of the monitor under it (or of the first one) and the size of
// the cursor's image.
struct PointerSpot {
  int x = 0, y = 0;
  Rect area;
  int pixels_per_inch = 96;
  int cursor = 0;
};

PointerSpot PointerNow() {
  PointerSpot p;
  GdkDisplay* display = gdk_display_get_default();
  gdk_display_get_pointer(display, nullptr, &p.x, &p.y, nullptr);
  const std::vector<MonitorInfo> monitors = Monitors();
  const int i = MonitorAt(p.x, p.y);
  const MonitorInfo& monitor = monitors[i >= 0 ? static_cast<size_t>(i) : 0];
  p.area = WorkAreaOf(monitor.bounds);
  p.pixels_per_inch = monitor.pixels_per_inch;
  p.cursor = static_cast<int>(gdk_display_get_default_cursor_size(display));
  return p;
}

}  // namespace

TextTooltip::TextTooltip(GtkWidget* owner) : owner_(owner) {
  window_ = gtk_window_new(GTK_WINDOW_POPUP);
  g_object_ref_sink(window_);
  // The name gives it the theme's tooltip colours and font, as GTK's own tooltip window.
  gtk_widget_set_name(window_, "gtk-tooltip");
  gtk_window_set_type_hint(GTK_WINDOW(window_), GDK_WINDOW_TYPE_HINT_TOOLTIP);
  gtk_window_set_resizable(GTK_WINDOW(window_), FALSE);
  gtk_widget_set_app_paintable(window_, TRUE);
  label_ = gtk_label_new(nullptr);
  gtk_label_set_line_wrap(GTK_LABEL(label_), FALSE);
  gtk_misc_set_alignment(GTK_MISC(label_), 0.0f, 0.0f);
  gtk_container_add(GTK_CONTAINER(window_), label_);
  gtk_widget_show(label_);
  ascii_widths_.fill(-1);

  connections_.push_back(Connect<gboolean(GtkWidget*, GdkEventExpose*)>(
      window_, "expose-event", [](GtkWidget* w, GdkEventExpose*) -> gboolean {
        gtk_paint_flat_box(w->style, w->window, GTK_STATE_NORMAL, GTK_SHADOW_OUT, nullptr, w,
                           "tooltip", 0, 0, w->allocation.width, w->allocation.height);
        return FALSE;  // the label draws itself on top
      }));
  connections_.push_back(Connect<void(GtkWidget*)>(
      window_, "show", [this](GtkWidget*) { Place(); }, true));
  connections_.push_back(Connect<void(GtkWidget*, GtkStyle*)>(
      label_, "style-set", [this](GtkWidget*, GtkStyle*) { ForgetWidths(); }));
  // GTK hides a tip only when the pointer moves or a key is pressed. A dialog that opens by
  // itself (a question, a message) or over a resting pointer would leave it on top of the
  // dialog, hiding its buttons: the tip goes when the owner loses the focus, is shadowed by a
  // grab, is disabled or its window stops being the active one.
  connections_.push_back(Connect<gboolean(GtkWidget*, GdkEventFocus*)>(
      owner_, "focus-out-event", [this](GtkWidget*, GdkEventFocus*) -> gboolean {
        Hide();
        return FALSE;
      }));
  connections_.push_back(Connect<void(GtkWidget*, gboolean)>(
      owner_, "grab-notify", [this](GtkWidget*, gboolean unshadowed) {
        if (!unshadowed) Hide();
      }));
  connections_.push_back(Connect<void(GtkWidget*, GtkStateType)>(
      owner_, "state-changed", [this](GtkWidget* w, GtkStateType) {
        if (!gtk_widget_is_sensitive(w)) Hide();
      }));
  connections_.push_back(Connect<void(GtkWidget*, GtkWidget*)>(
      owner_, "hierarchy-changed", [this](GtkWidget*, GtkWidget*) { WatchToplevel(); }));
  WatchToplevel();
  gtk_widget_set_tooltip_window(owner_, GTK_WINDOW(window_));
}

TextTooltip::~TextTooltip() {
  toplevel_active_.Disconnect();
  connections_.clear();
  gtk_widget_set_tooltip_window(owner_, nullptr);
  gtk_widget_destroy(window_);
  g_object_unref(window_);
  if (measure_) g_object_unref(measure_);
}

void TextTooltip::ForgetWidths() {
  ascii_widths_.fill(-1);
  other_widths_.clear();
  if (measure_) g_object_unref(measure_);
  measure_ = nullptr;
}

int TextTooltip::Advance(char32_t c) {
  if (c < 128 && ascii_widths_[c] >= 0) return ascii_widths_[c];
  if (c >= 128) {
    auto it = other_widths_.find(c);
    if (it != other_widths_.end()) return it->second;
    // Wider than any ASCII letter: a guess can only make lines shorter, never too long.
    if (new_measures_ >= kMaxNewMeasures) return 2 * Advance('W');
    ++new_measures_;
  }
  if (!measure_) {
    gtk_widget_ensure_style(label_);
    measure_ = gtk_widget_create_pango_layout(label_, nullptr);
  }
  gchar utf8[8];
  const int len = g_unichar_to_utf8(c, utf8);
  pango_layout_set_text(measure_, utf8, len);
  int width = 0;
  pango_layout_get_size(measure_, &width, nullptr);
  if (c < 128)
    ascii_widths_[c] = width;
  else
    other_widths_.emplace(c, width);
  return width;
}

void TextTooltip::SetText(std::string_view text) {
  std::string clean;
  SanitizeUtf8(text, clean);
  const bool shown = GTK_WIDGET_VISIBLE(window_);
  if (shown && clean == text_) return;
  text_ = std::move(clean);

  const PointerSpot p = PointerNow();
  const int border = ScaleToDPI(kBorder, p.pixels_per_inch);
  gtk_container_set_border_width(GTK_CONTAINER(window_), static_cast<guint>(border));
  LayOut(p.area, border);
  const GtkRequisition size = WindowSize();
  const Rect room = TooltipRoom(p.area, p.x, p.y, p.cursor, size.width, size.height);
  if (size.width > room.width || size.height > room.height) LayOut(room, border);
  if (shown) Place();
}

void TextTooltip::LayOut(const Rect& room, int border) {
  // The box in Pango units: the room less the border, and lines no wider than kMaxLineChars
  // digits.
  new_measures_ = 0;
  const int width_px = std::max(1, room.width - 2 * border);
  const int height_px = std::max(1, room.height - 2 * border);
  const int max_width = std::min(width_px * PANGO_SCALE, kMaxLineChars * Advance('0'));
  Advance(' ');  // makes the measuring layout in the label's font
  pango_layout_set_text(measure_, "0", 1);
  int line_height = 0;
  pango_layout_get_pixel_size(measure_, nullptr, &line_height);
  const core::TooltipBox box{max_width, std::max(1, height_px / std::max(1, line_height))};

  const std::string shown =
      core::LayOutTooltip(text_, box, [this](char32_t c) { return Advance(c); });
  gtk_label_set_text(GTK_LABEL(label_), shown.c_str());
}

bool TextTooltip::Allowed() const {
  if (!gtk_widget_is_sensitive(owner_)) return false;
  GtkWidget* top = gtk_widget_get_toplevel(owner_);
  if (!GTK_IS_WINDOW(top) || !gtk_window_is_active(GTK_WINDOW(top))) return false;
  // Events reach the owner only when the grab is its own or an ancestor's.
  GtkWidget* grab = gtk_window_group_get_current_grab(gtk_window_get_group(GTK_WINDOW(top)));
  return grab == nullptr || grab == owner_ || gtk_widget_is_ancestor(owner_, grab);
}

void TextTooltip::Hide() { gtk_widget_hide(window_); }

void TextTooltip::WatchToplevel() {
  toplevel_active_.Disconnect();
  GtkWidget* top = gtk_widget_get_toplevel(owner_);
  if (!GTK_IS_WINDOW(top)) return;
  toplevel_active_ = Connect<void(GObject*, GParamSpec*)>(
      top, "notify::is-active", [this](GObject* window, GParamSpec*) {
        if (!gtk_window_is_active(GTK_WINDOW(window))) Hide();
      });
}

GtkRequisition TextTooltip::WindowSize() {
  GtkRequisition size{};
  gtk_widget_size_request(window_, &size);
  return size;
}

std::string TextTooltip::ShownText() const { return gtk_label_get_text(GTK_LABEL(label_)); }

void TextTooltip::Place() {
  const PointerSpot p = PointerNow();
  const GtkRequisition size = WindowSize();
  const Rect room = TooltipRoom(p.area, p.x, p.y, p.cursor, size.width, size.height);
  const Rect r = PlaceTooltip(room, p.x, p.y, size.width, size.height);
  gtk_window_move(GTK_WINDOW(window_), r.left, r.top);
}

}  // namespace widgets
