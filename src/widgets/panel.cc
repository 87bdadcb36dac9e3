/*
 * Builds a panel as an event box wrapping an inner container chosen by the layout: a GtkVBox, a
 * GtkHBox or a GtkFixed. The background colour goes on the outer event box, and children go into
 * the inner container. PackStart and PackEnd cast inner_ to a GtkBox, while Put and Move cast it
 * to a GtkFixed, so each pair suits only its own layout.
 */
#include "widgets/panel.h"

namespace widgets {
namespace {

// kFixed breaks out of the switch to the GtkFixed below. The boxes are not homogeneous (FALSE) and
// put `spacing` pixels between children.
GtkWidget* NewInner(PanelLayout layout, int spacing) {
  switch (layout) {
    case PanelLayout::kVertical: return gtk_vbox_new(FALSE, spacing);
    case PanelLayout::kHorizontal: return gtk_hbox_new(FALSE, spacing);
    case PanelLayout::kFixed: break;
  }
  return gtk_fixed_new();
}

}  // namespace

Panel::Panel(PanelLayout layout, int spacing)
    : Control(gtk_event_box_new()), layout_(layout), inner_(NewInner(layout, spacing)) {
  gtk_container_add(GTK_CONTAINER(Widget()), inner_);
  gtk_widget_show(inner_);
  gtk_widget_show(Widget());
}

// Passing nullptr to gtk_widget_modify_bg drops the override so the theme's background shows
// again. kNoColor is handled the same way as kDefaultColor.
void Panel::SetColor(ColorValue color) {
  if (color == kDefaultColor || color == kNoColor) {
    gtk_widget_modify_bg(Widget(), GTK_STATE_NORMAL, nullptr);
    return;
  }
  GdkColor c = ColorToGdk(color);
  gtk_widget_modify_bg(Widget(), GTK_STATE_NORMAL, &c);
}

void Panel::PackStart(GtkWidget* child, bool expand, int padding) {
  // `expand` is passed as both expand and fill, so a child that expands also fills the extra space
  // it gets.
  gtk_box_pack_start(GTK_BOX(inner_), child, expand, expand, padding);
}

void Panel::PackEnd(GtkWidget* child, bool expand, int padding) {
  gtk_box_pack_end(GTK_BOX(inner_), child, expand, expand, padding);
}

void Panel::Put(GtkWidget* child, int x, int y) { gtk_fixed_put(GTK_FIXED(inner_), child, x, y); }

void Panel::Move(GtkWidget* child, int x, int y) {
  int cx = 0, cy = 0;
  // Reads the child's current position from the GtkFixed's child properties so the move below can
  // be skipped when nothing changes.
  gtk_container_child_get(GTK_CONTAINER(inner_), child, "x", &cx, "y", &cy, nullptr);
  // Moving always queues a relayout; a layout pass that re-places children must not loop.
  if (cx != x || cy != y) gtk_fixed_move(GTK_FIXED(inner_), child, x, y);
}

}  // namespace widgets
