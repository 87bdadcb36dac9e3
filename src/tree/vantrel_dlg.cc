#include "tree/vantrel_dlg.h"

#include <gdk/gdkkeysyms.h>

#include <algorithm>
#include <memory>

#include "tree/caution_icon.h"
#include "widgets/application.h"
#include "widgets/screen.h"

namespace tree {
namespace {

constexpr char kCaption[] = "Large Data Copy";
constexpr char kTitle[] = "The data you're trying to copy is too large for the clipboard.";
constexpr char kMessage[] =
    "The data you're trying to copy is too large for the clipboard, which might cause your system "
    "to become unresponsive. Do you still want to continue with copying?";
constexpr char kCancel[] = "Cancel";
constexpr char kContinue[] = "Continue Copying";

TVantrelDlg::Hook& TheHook() {
  static TVantrelDlg::Hook hook;
  return hook;
}

// A label in the widget's default font family at `points`, wrapped at `wrap_width` pixels.
GtkLabel* NewLabel(const char* text, int points, bool bold, int wrap_width) {
  GtkWidget* label = gtk_label_new(text);  // plain text, no markup
  gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
  gtk_misc_set_alignment(GTK_MISC(label), 0.0f, 0.0f);
  gtk_widget_set_size_request(label, wrap_width, -1);
  PangoFontDescription* font = pango_font_description_copy(gtk_widget_get_style(label)->font_desc);
  pango_font_description_set_size(font, points * PANGO_SCALE);
  if (bold) pango_font_description_set_weight(font, PANGO_WEIGHT_BOLD);
  gtk_widget_modify_font(label, font);
  pango_font_description_free(font);
  return GTK_LABEL(label);
}

}  // namespace

TCustomMessageDlgForm::TCustomMessageDlgForm(int ppi)
    : icon_size_(widgets::ScaleToDPI(96, ppi) == 96 ? 64 : 128) {
  GtkWindow* w = Window();
  SetCaption(kCaption);
  gtk_window_set_type_hint(w, GDK_WINDOW_TYPE_HINT_DIALOG);
  gtk_window_set_resizable(w, FALSE);
  gtk_window_set_skip_taskbar_hint(w, FALSE);
  gtk_window_set_position(w, GTK_WIN_POS_CENTER);
  // The designed size is a minimum: a size request on the window would clip the texts when the
  // fonts need more room, so the window takes its contents' natural size instead.
  const int form_width = widgets::ScaleToDPI(398, ppi);
  const int form_height = widgets::ScaleToDPI(180, ppi);

  // Icon column at the left, texts and buttons at the right.
  const int pad = widgets::ScaleToDPI(20, ppi);
  GtkWidget* row = gtk_hbox_new(FALSE, widgets::ScaleToDPI(16, ppi));
  gtk_container_set_border_width(GTK_CONTAINER(row), pad);
  gtk_box_pack_start(Client(), row, TRUE, TRUE, 0);

  GtkWidget* icon = gtk_drawing_area_new();
  gtk_widget_set_size_request(icon, icon_size_, icon_size_);
  ConnectGuarded<gboolean(GtkWidget*, GdkEventExpose*)>(
      icon, "expose-event", [this](GtkWidget* widget, GdkEventExpose*) -> gboolean {
        cairo_t* cr = gdk_cairo_create(widget->window);
        DrawCautionIcon(cr, 0, 0, icon_size_);
        cairo_destroy(cr);
        return TRUE;
      });
  GtkWidget* icon_column = gtk_vbox_new(FALSE, 0);
  gtk_box_pack_start(GTK_BOX(icon_column), icon, FALSE, FALSE, 0);
  // The icon column holds the window's minimum height.
  gtk_widget_set_size_request(icon_column, icon_size_, form_height - 2 * pad);
  gtk_box_pack_start(GTK_BOX(row), icon_column, FALSE, FALSE, 0);

  // The texts wrap at the width left beside the icon; the window grows downwards to fit them.
  const int text_width = form_width - 2 * pad - icon_size_ - widgets::ScaleToDPI(16, ppi);
  GtkWidget* texts = gtk_vbox_new(FALSE, widgets::ScaleToDPI(8, ppi));
  title_ = NewLabel(kTitle, 14, true, text_width);
  message_ = NewLabel(kMessage, 12, false, text_width);
  gtk_box_pack_start(GTK_BOX(texts), GTK_WIDGET(title_), FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(texts), GTK_WIDGET(message_), FALSE, FALSE, 0);

  // Buttons at the bottom right: Cancel, then Continue Copying.
  GtkWidget* buttons = gtk_hbox_new(FALSE, widgets::ScaleToDPI(9, ppi));
  btn1_ = GTK_BUTTON(gtk_button_new_with_label(kCancel));
  btn2_ = GTK_BUTTON(gtk_button_new_with_label(kContinue));
  gtk_widget_set_size_request(GTK_WIDGET(btn1_), widgets::ScaleToDPI(63, ppi), widgets::ScaleToDPI(28, ppi));
  gtk_widget_set_size_request(GTK_WIDGET(btn2_), widgets::ScaleToDPI(136, ppi), widgets::ScaleToDPI(28, ppi));
  gtk_box_pack_end(GTK_BOX(buttons), GTK_WIDGET(btn2_), FALSE, FALSE, 0);
  gtk_box_pack_end(GTK_BOX(buttons), GTK_WIDGET(btn1_), FALSE, FALSE, 0);
  gtk_box_pack_end(GTK_BOX(texts), buttons, FALSE, FALSE, widgets::ScaleToDPI(4, ppi));
  gtk_box_pack_start(GTK_BOX(row), texts, TRUE, TRUE, 0);
  gtk_widget_show_all(row);

  GTK_WIDGET_SET_FLAGS(GTK_WIDGET(btn2_), GTK_CAN_DEFAULT);
  gtk_window_set_default(w, GTK_WIDGET(btn2_));
  gtk_window_set_focus(w, GTK_WIDGET(btn2_));

  ConnectGuarded<void(GtkButton*)>(btn1_, "clicked", [this](GtkButton*) {
    result_ = 0;
    Close();
  });
  ConnectGuarded<void(GtkButton*)>(btn2_, "clicked", [this](GtkButton*) {
    result_ = 1;
    Close();
  });
  // Escape cancels, as in every GTK dialog.
  ConnectGuarded<gboolean(GtkWidget*, GdkEventKey*)>(
      w, "key-press-event", [this](GtkWidget*, GdkEventKey* event) -> gboolean {
        const guint mods = event->state & gtk_accelerator_get_default_mod_mask();
        if (event->keyval != GDK_Escape || mods != 0) return FALSE;
        result_ = 0;
        Close();
        return TRUE;
      });
}

bool TVantrelDlg::Execute(GtkWindow* parent) {
  if (TheHook()) {
    if (auto answer = TheHook()()) return *answer;
  }
  widgets::Application* app = widgets::Application::Current();
  if (!app || app->Terminated()) return false;
  const int ppi = parent ? widgets::MonitorOfWidget(GTK_WIDGET(parent)).pixels_per_inch : widgets::ScreenPixelsPerInch();
  auto form = std::make_unique<TCustomMessageDlgForm>(ppi);
  if (parent) gtk_window_set_transient_for(form->Window(), parent);
  form->ShowModal();
  // ShowModal has returned, so none of the form's methods is on the stack: destroy it now.
  return form->Result() == 1;
}

void TVantrelDlg::SetHook(Hook hook) { TheHook() = std::move(hook); }

}  // namespace tree
