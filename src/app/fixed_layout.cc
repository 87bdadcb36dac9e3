/*
 * Places controls in a GtkFixed that fills a form's client area. Callers scale the positions with
 * the pixel density read once from the window's monitor. Top, Right and Bottom read a child's
 * placed position back and add its natural size, so later controls can be put relative to earlier
 * ones. FixClientSize comes last: it grows the area to cover every child and then locks the
 * window's size.
 */
#include "app/fixed_layout.h"

#include <algorithm>

#include "widgets/form.h"
#include "widgets/label.h"
#include "widgets/screen.h"
#include "widgets/theme.h"

namespace app {

FixedLayout::FixedLayout(widgets::Form& form)
    : fixed_(gtk_fixed_new()),
      form_(form),
      pixels_per_inch_(widgets::MonitorOfWidget(GTK_WIDGET(form.Window())).pixels_per_inch) {
  gtk_window_set_position(form.Window(), GTK_WIN_POS_CENTER);
  gtk_window_set_type_hint(form.Window(), GDK_WINDOW_TYPE_HINT_DIALOG);
  const GdkColor background = widgets::ColorToGdk(widgets::SystemThemeColors().window);
  gtk_widget_modify_bg(GTK_WIDGET(form.Window()), GTK_STATE_NORMAL, &background);
  gtk_box_pack_start(form.Client(), fixed_, TRUE, TRUE, 0);
  gtk_widget_show(fixed_);
}

void FixedLayout::OnWindowColor(std::initializer_list<widgets::Label*> labels) {
  for (widgets::Label* label : labels) label->SetColor(widgets::SystemThemeColors().window);
}

int FixedLayout::Scale(int design) const { return widgets::ScaleToDPI(design, pixels_per_inch_); }

void FixedLayout::Put(GtkWidget* widget, int x, int y) {
  // A widget already in the container is only moved, so Put may be called again to reposition it.
  if (gtk_widget_get_parent(widget) == fixed_)
    gtk_fixed_move(GTK_FIXED(fixed_), widget, x, y);
  else
    gtk_fixed_put(GTK_FIXED(fixed_), widget, x, y);
  gtk_widget_show(widget);
}

int FixedLayout::NaturalWidth(GtkWidget* widget) {
  GtkRequisition r;
  gtk_widget_size_request(widget, &r);
  return r.width;
}

int FixedLayout::NaturalHeight(GtkWidget* widget) {
  GtkRequisition r;
  gtk_widget_size_request(widget, &r);
  return r.height;
}

namespace {

int ChildProperty(GtkWidget* fixed, GtkWidget* widget, const char* name) {
  int value = 0;
  gtk_container_child_get(GTK_CONTAINER(fixed), widget, name, &value, nullptr);
  return value;
}

}  // namespace

int FixedLayout::Top(GtkWidget* widget) const { return ChildProperty(fixed_, widget, "y"); }

int FixedLayout::Right(GtkWidget* widget) const {
  return ChildProperty(fixed_, widget, "x") + NaturalWidth(widget);
}

int FixedLayout::Bottom(GtkWidget* widget) const {
  return ChildProperty(fixed_, widget, "y") + NaturalHeight(widget);
}

void FixedLayout::FixClientSize(int width, int height, int margin) {
  GList* children = gtk_container_get_children(GTK_CONTAINER(fixed_));
  for (GList* l = children; l; l = l->next) {
    GtkWidget* child = GTK_WIDGET(l->data);
    // Example: width 300, a child at x 200 with natural width 150 and margin 8 gives width 358.
    width = std::max(width, Right(child) + margin);
    height = std::max(height, Bottom(child) + margin);
  }
  g_list_free(children);
  gtk_widget_set_size_request(fixed_, width, height);
  gtk_window_set_resizable(form_.Window(), FALSE);
}

}  // namespace app
