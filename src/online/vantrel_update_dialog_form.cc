// The update and message dialog; see vantrel_update_dialog_form.h.
//
// Each page is a GtkFixed holding its controls at the positions the layout computes; the page
// control itself is never shown, so a "page change" moves the chosen panel onto the form and
// the shared icon onto that panel. Labels sit in event boxes of their own: a box's window clips
// a label whose text was cut to keep the dialog on screen.
#include "online/vantrel_update_dialog_form.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/thread.h"
#include "core/ui_helpers.h"
#include "widgets/screen.h"

namespace online {
namespace {

constexpr int kPageWidths[4] = {0, 389, 389, 540};
constexpr int kImageWidth = 540;
constexpr int kIconSize = 32;

PangoFontDescription* NewFont(GtkWidget* widget, int pixels, bool bold) {
  PangoFontDescription* font = pango_font_description_copy(gtk_widget_get_style(widget)->font_desc);
  pango_font_description_set_absolute_size(font, pixels * PANGO_SCALE);
  pango_font_description_set_weight(font, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  return font;
}

// A wrapping plain-text label inside an event box whose window clips it.
GtkLabel* NewTextLabel(GtkWidget*& box, int pixels, bool bold) {
  GtkWidget* label = gtk_label_new(nullptr);
  gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
  gtk_label_set_line_wrap_mode(GTK_LABEL(label), PANGO_WRAP_WORD_CHAR);
  gtk_misc_set_alignment(GTK_MISC(label), 0.0f, 0.0f);
  PangoFontDescription* font = NewFont(label, pixels, bold);
  gtk_widget_modify_font(label, font);
  pango_font_description_free(font);
  box = gtk_event_box_new();
  gtk_container_add(GTK_CONTAINER(box), label);
  gtk_widget_show(label);
  gtk_widget_show(box);
  return GTK_LABEL(label);
}

// A push button whose caption label is its own: captions go into the label as plain text.
GtkButton* NewButton(int pixels) {
  GtkWidget* button = gtk_button_new();
  GtkWidget* label = gtk_label_new(nullptr);
  gtk_container_add(GTK_CONTAINER(button), label);
  gtk_widget_show(label);
  PangoFontDescription* font = NewFont(label, pixels, false);
  gtk_widget_modify_font(label, font);
  pango_font_description_free(font);
  return GTK_BUTTON(button);
}

// Height in pixels of `text` wrapped at `width` in the label's font, and of one line of it.
void MeasureText(GtkLabel* label, const std::string& text, int width, int* height,
                 int* line_height) {
  PangoLayout* layout = gtk_widget_create_pango_layout(GTK_WIDGET(label), nullptr);
  pango_layout_set_font_description(layout, gtk_widget_get_style(GTK_WIDGET(label))->font_desc);
  pango_layout_set_width(layout, width * PANGO_SCALE);
  pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  pango_layout_set_text(layout, text.c_str(), static_cast<int>(text.size()));
  pango_layout_get_pixel_size(layout, nullptr, height);
  PangoRectangle logical;
  pango_layout_line_get_pixel_extents(pango_layout_get_line_readonly(layout, 0), nullptr,
                                      &logical);
  *line_height = std::max(1, logical.height);
  g_object_unref(layout);
}

// Sets a button's caption and gives it its natural size, at most `max_width` (a longer caption
// is ellipsized). Returns the size.
std::pair<int, int> SizeButton(GtkButton* button, const std::string& caption, int min_height,
                               int max_width) {
  GtkLabel* label = GTK_LABEL(gtk_bin_get_child(GTK_BIN(button)));
  gtk_label_set_ellipsize(label, PANGO_ELLIPSIZE_NONE);
  gtk_widget_set_size_request(GTK_WIDGET(button), -1, -1);
  gtk_label_set_text(label, caption.c_str());
  GtkRequisition natural;
  gtk_widget_size_request(GTK_WIDGET(button), &natural);
  int width = natural.width;
  if (width > max_width) {
    gtk_label_set_ellipsize(label, PANGO_ELLIPSIZE_END);
    width = max_width;
  }
  const int height = std::max(natural.height, min_height);
  gtk_widget_set_size_request(GTK_WIDGET(button), width, height);
  return {width, height};
}

// `picture` scaled proportionally to fit `width` x `height`.
GdkPixbuf* Fitted(GdkPixbuf* picture, int width, int height) {
  const double sx = static_cast<double>(width) / gdk_pixbuf_get_width(picture);
  const double sy = static_cast<double>(height) / gdk_pixbuf_get_height(picture);
  const double scale = std::min(sx, sy);
  const int w = std::max(1, static_cast<int>(std::lround(gdk_pixbuf_get_width(picture) * scale)));
  const int h = std::max(1, static_cast<int>(std::lround(gdk_pixbuf_get_height(picture) * scale)));
  return gdk_pixbuf_scale_simple(picture, w, h, GDK_INTERP_BILINEAR);
}

void Detach(GtkWidget* child) {
  if (GtkWidget* parent = gtk_widget_get_parent(child))
    gtk_container_remove(GTK_CONTAINER(parent), child);
}

}  // namespace

TVantrelUpdateDialogForm::TVantrelUpdateDialogForm(widgets::Form* owner, PictureFetcher fetcher)
    : owner_(owner),
      fetcher_(std::move(fetcher)),
      ppi_(owner ? widgets::MonitorOfWidget(GTK_WIDGET(owner->Window())).pixels_per_inch
                 : widgets::ScreenPixelsPerInch()),
      sink_(base::ThreadSink::Create()) {
  GtkWindow* window = Window();
  gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_DIALOG);
  SetFixedFrame();
  gtk_window_set_skip_taskbar_hint(window, FALSE);
  if (owner_) gtk_window_set_transient_for(window, owner_->Window());

  BuildPage(1, kPageWidths[1], &TVantrelUpdateDialogForm::UpdateBtn1Click,
            &TVantrelUpdateDialogForm::UpdateBtn2Click);
  BuildPage(2, kPageWidths[2], &TVantrelUpdateDialogForm::MessageBtn1Click,
            &TVantrelUpdateDialogForm::MessageBtn2Click);
  BuildPage(3, kPageWidths[3], &TVantrelUpdateDialogForm::MessageWideBtn1Click,
            &TVantrelUpdateDialogForm::MessageWideBtn2Click);

  // The icon moves from page to page, so the dialog holds its own reference.
  icon_ = GTK_IMAGE(gtk_image_new());
  g_object_ref_sink(icon_);
  gtk_widget_set_size_request(GTK_WIDGET(icon_), S(kIconSize), S(kIconSize));
  gtk_widget_show(GTK_WIDGET(icon_));
  // The wide image lives at the top left of the MessageWide page, hidden until it arrives.
  image_ = GTK_IMAGE(gtk_image_new());
  gtk_fixed_put(GTK_FIXED(pages_[3].panel), GTK_WIDGET(image_), 0, 0);

  OnShow = [this] { FormShow(); };
  OnClose = [this](widgets::CloseAction& action) { FormClose(action); };
}

TVantrelUpdateDialogForm::~TVantrelUpdateDialogForm() {
  sink_->Detach();
  Detach(GTK_WIDGET(icon_));
  g_object_unref(icon_);
  for (Page& page : pages_) {
    if (!page.panel) continue;
    Detach(page.panel);
    gtk_widget_destroy(page.panel);
    g_object_unref(page.panel);
  }
}

int TVantrelUpdateDialogForm::S(int value) const { return core::ScaleToDPI(value, ppi_); }

void TVantrelUpdateDialogForm::BuildPage(int index, int width,
                                         void (TVantrelUpdateDialogForm::*secondary)(),
                                         void (TVantrelUpdateDialogForm::*primary)()) {
  Page& page = pages_[index];
  page.width = width;
  page.panel = gtk_fixed_new();
  g_object_ref_sink(page.panel);
  gtk_widget_show(page.panel);
  page.title = NewTextLabel(page.title_box, S(12), true);
  page.description = NewTextLabel(page.description_box, S(12), false);
  page.secondary = NewButton(S(12));
  page.primary = NewButton(S(12));
  GtkFixed* fixed = GTK_FIXED(page.panel);
  gtk_fixed_put(fixed, page.title_box, S(72), S(20));
  gtk_fixed_put(fixed, page.description_box, S(72), S(20));
  gtk_fixed_put(fixed, GTK_WIDGET(page.secondary), 0, 0);
  gtk_fixed_put(fixed, GTK_WIDGET(page.primary), 0, 0);
  gtk_widget_show(GTK_WIDGET(page.primary));
  // The primary button first in the tab order, the secondary second.
  GList* chain = g_list_append(nullptr, page.primary);
  chain = g_list_append(chain, page.secondary);
  gtk_container_set_focus_chain(GTK_CONTAINER(fixed), chain);
  g_list_free(chain);
  ConnectGuarded<void(GtkButton*)>(page.secondary, "clicked",
                                   [this, secondary](GtkButton*) { (this->*secondary)(); });
  ConnectGuarded<void(GtkButton*)>(page.primary, "clicked",
                                   [this, primary](GtkButton*) { (this->*primary)(); });
}

std::vector<std::string> TVantrelUpdateDialogForm::PictureURLs(const TMSGImageSets& sets) const {
  std::vector<std::string> urls;
  if (sets.empty()) return urls;
  // The unscaled monitor prefers the TwoX picture and falls back to OneX; a scaled one takes
  // OneX alone.
  if (S(96) == 96 && sets.size() > 1) urls.push_back(sets[1].LnxURL);
  urls.push_back(sets[0].LnxURL);
  return urls;
}

void TVantrelUpdateDialogForm::SetItem(const TMSGItem& item) {
  dialog_result_ = -1;
  item_ = item;
  SetCaption("");
  fetcher_(PictureURLs(item_.Icon), sink_, [this](Picture picture) { IconArrived(picture); });
  if (item_.HasImage)
    fetcher_(PictureURLs(item_.Image), sink_, [this](Picture picture) { ImageArrived(picture); });
}

void TVantrelUpdateDialogForm::SelectPage(int page_index) {
  if (page_index == page_index_ || page_index < 0 || page_index > 3) return;
  PageControlChanging();
  page_index_ = page_index;
  PageControlChange();
}

void TVantrelUpdateDialogForm::PageControlChanging() {
  if (!current_panel_) return;
  gtk_container_remove(GTK_CONTAINER(Client()), current_panel_);
  current_panel_ = nullptr;
}

void TVantrelUpdateDialogForm::PageControlChange() {
  GtkWidget* panel = pages_[page_index_].panel;
  if (!panel) return;
  gtk_box_pack_start(Client(), panel, TRUE, TRUE, 0);
  current_panel_ = panel;
  Detach(GTK_WIDGET(icon_));
  gtk_fixed_put(GTK_FIXED(panel), GTK_WIDGET(icon_), S(24), S(17));
  LayoutTexts();
}

void TVantrelUpdateDialogForm::FormShow() {
  shown_ = true;
  LayoutTexts();
  if (current_panel_) gtk_widget_grab_focus(GTK_WIDGET(CurrentPage().primary));
}

void TVantrelUpdateDialogForm::FormClose(widgets::CloseAction&) {
  if (dialog_result_ == -1) dialog_result_ = 2;
}

void TVantrelUpdateDialogForm::ButtonClick(int result) {
  if (dialog_result_ == -1) dialog_result_ = result;
  Close();
}

void TVantrelUpdateDialogForm::LayoutTexts() {
  if (!current_panel_) return;
  widgets::Form::Guard guard(*this);
  const Page& page = CurrentPage();
  const int page_width = S(page.width);
  const int text_width = S(page.width - 96);
  gtk_label_set_text(page.title, item_.Title.c_str());
  gtk_label_set_text(page.description, item_.Description.c_str());
  gtk_widget_set_size_request(GTK_WIDGET(page.title), text_width, -1);
  gtk_widget_set_size_request(GTK_WIDGET(page.description), text_width, -1);
  int title_height, title_line, text_height, text_line;
  MeasureText(page.title, item_.Title, text_width, &title_height, &title_line);
  MeasureText(page.description, item_.Description, text_width, &text_height, &text_line);

  // Buttons: the primary one at the right edge, the secondary one 8 pixels left of it; each
  // caption gets at most its share of the row.
  const bool two = item_.HasSecondaryButton;
  const int row = page_width - 2 * S(24) - (two ? 8 : 0);
  const auto [primary_width, primary_height] =
      SizeButton(page.primary, item_.PrimaryButton.Caption, S(20), two ? row / 2 : row);
  int secondary_width = 0, button_height = primary_height;
  if (two) {
    const auto size = SizeButton(page.secondary, item_.SecondaryButton.Caption, S(20), row / 2);
    secondary_width = size.first;
    button_height = std::max(primary_height, size.second);
    gtk_widget_set_size_request(GTK_WIDGET(page.primary), primary_width, button_height);
    gtk_widget_set_size_request(GTK_WIDGET(page.secondary), secondary_width, button_height);
  }

  // Clip the picture first, then the description and the title (whole lines), so that the
  // dialog stays within nine tenths of its monitor's height.
  const widgets::MonitorInfo monitor =
      widgets::MonitorOfWidget(GTK_WIDGET(owner_ ? owner_->Window() : Window()));
  const int max_height = monitor.bounds.height * 9 / 10;
  int image_height = image_height_;
  const auto total = [&] {
    return S(20) + title_height + S(8) + text_height + S(32) + button_height + S(20) +
           image_height;
  };
  if (total() > max_height) image_height = std::max(0, image_height - (total() - max_height));
  if (total() > max_height) {
    const int keep = std::max(0, text_height - (total() - max_height));
    text_height = keep / text_line * text_line;
  }
  if (total() > max_height) {
    const int keep = std::max(0, title_height - (total() - max_height));
    title_height = keep / title_line * title_line;
  }

  // Positions. With a picture the icon (and the wide page's texts and buttons) move down by
  // its height.
  const int shift = page_index_ == 3 ? image_height : 0;
  GtkFixed* fixed = GTK_FIXED(current_panel_);
  const int title_top = S(20);
  const int text_top = title_top + title_height + S(8);
  const int button_top = text_top + text_height + S(32);
  gtk_widget_set_size_request(page.title_box, text_width, title_height);
  gtk_widget_set_size_request(page.description_box, text_width, text_height);
  gtk_fixed_move(fixed, page.title_box, S(72), title_top + shift);
  gtk_fixed_move(fixed, page.description_box, S(72), text_top + shift);
  const int primary_left = page_width - S(24) - primary_width;
  gtk_fixed_move(fixed, GTK_WIDGET(page.primary), primary_left, button_top + shift);
  gtk_widget_set_visible(GTK_WIDGET(page.secondary), two);
  if (two)
    gtk_fixed_move(fixed, GTK_WIDGET(page.secondary), primary_left - 8 - secondary_width,
                   button_top + shift);
  gtk_fixed_move(fixed, GTK_WIDGET(icon_), S(24), S(17) + image_height);
  if (image_height > 0) {
    GdkPixbuf* fitted = Fitted(image_picture_.get(), S(kImageWidth), image_height);
    gtk_image_set_from_pixbuf(image_, fitted);
    g_object_unref(fitted);
    gtk_widget_set_size_request(GTK_WIDGET(image_), S(kImageWidth), image_height);
  }
  gtk_widget_set_visible(GTK_WIDGET(image_), image_height > 0);

  // Fit and centre: the page's width, the height down to the buttons plus the picture.
  const int height = button_top + button_height + S(20) + image_height;
  gtk_widget_set_size_request(current_panel_, page_width, height);
  gtk_window_resize(Window(), page_width, height);
  const widgets::Rect placed = widgets::CenteredOver(owner_, page_width, height, monitor.bounds);
  gtk_window_move(Window(), placed.left, placed.top);
}

void TVantrelUpdateDialogForm::IconArrived(Picture picture) {
  ++pictures_arrived_;
  if (!picture) return;
  GdkPixbuf* fitted = Fitted(picture.get(), S(kIconSize), S(kIconSize));
  gtk_image_set_from_pixbuf(icon_, fitted);
  g_object_unref(fitted);
}

void TVantrelUpdateDialogForm::ImageArrived(Picture picture) {
  ++pictures_arrived_;
  if (!picture) return;
  // Height of the 540-wide picture, halves to even, then scaled like every length.
  const double ratio = static_cast<double>(gdk_pixbuf_get_height(picture.get())) /
                       gdk_pixbuf_get_width(picture.get());
  image_height_ = S(static_cast<int>(std::nearbyint(kImageWidth * ratio)));
  image_picture_ = std::move(picture);
  LayoutTexts();
}

}  // namespace online
