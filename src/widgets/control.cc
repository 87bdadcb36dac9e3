/*
 * Forwards the control's properties to its one GTK widget and keeps that widget alive from
 * construction to destruction.
 */
#include "widgets/control.h"

namespace widgets {

// ref_sink turns a floating new widget into this object's own reference, so packing it into a
// container adds a second reference.
Control::Control(GtkWidget* widget) : widget_(widget) { g_object_ref_sink(widget_); }

Control::~Control() {
  // Handlers bound to this are disconnected before the last reference goes, so none can run into a
  // half-destroyed control.
  connections_.clear();
  g_object_unref(widget_);
}

void Control::SetEnabled(bool enabled) { gtk_widget_set_sensitive(widget_, enabled); }
bool Control::Enabled() const { return GTK_WIDGET_SENSITIVE(widget_); }

void Control::SetVisible(bool visible) {
  if (visible)
    gtk_widget_show(widget_);
  else
    gtk_widget_hide(widget_);
}
bool Control::Visible() const { return GTK_WIDGET_VISIBLE(widget_); }

void Control::SetHint(const std::string& hint) {
  gtk_widget_set_tooltip_text(widget_, hint.empty() ? nullptr : hint.c_str());
}

std::string Control::Hint() const {
  gchar* t = gtk_widget_get_tooltip_text(widget_);
  std::string s = t ? t : "";
  g_free(t);
  return s;
}

void Control::SetSizeRequest(int width, int height) {
  gtk_widget_set_size_request(widget_, width, height);
}

int Control::Width() const {
  // Before the first layout the allocation is still GTK's 1x1 default, so an unrealized widget
  // reports its size request instead; a fresh button thus answers its natural width.
  if (widget_->allocation.width > 1 || GTK_WIDGET_REALIZED(widget_))
    return widget_->allocation.width;
  GtkRequisition r;
  gtk_widget_size_request(widget_, &r);
  return r.width;
}

int Control::Height() const {
  if (widget_->allocation.height > 1 || GTK_WIDGET_REALIZED(widget_))
    return widget_->allocation.height;
  GtkRequisition r;
  gtk_widget_size_request(widget_, &r);
  return r.height;
}

bool Control::CanFocus() const {
  GtkWidget* w = FocusWidget();
  return GTK_WIDGET_CAN_FOCUS(w) && GTK_WIDGET_IS_SENSITIVE(w) && GTK_WIDGET_VISIBLE(w) &&
         gtk_widget_get_toplevel(w) != w;
}

void Control::SetFocus() { gtk_widget_grab_focus(FocusWidget()); }

bool Control::Focused() const {
  GtkWidget* w = FocusWidget();
  GtkWidget* top = gtk_widget_get_toplevel(w);
  return GTK_IS_WINDOW(top) && gtk_window_get_focus(GTK_WINDOW(top)) == w;
}

}  // namespace widgets
