/*
 * Builds the colour button as a GtkButton holding a centring alignment that holds a drawing area:
 * the alignment's padding is the border and the drawing area's size request is the swatch. The
 * swatch is painted from color_ on each expose, so SetColor only stores the value and queues a
 * redraw. A click runs ChooseColor, which opens a colour dialog seeded with color_ and, only on
 * OK, stores the choice and fires OnColorChanged.
 */
#include "widgets/color_button.h"

#include "widgets/dialog_run.h"

namespace widgets {

ColorButton::ColorButton(int swatch, int border)
    : Control(gtk_button_new()),
      swatch_(gtk_drawing_area_new()),
      frame_(gtk_alignment_new(0.5f, 0.5f, 0.0f, 0.0f)) {
  SetSwatchSize(swatch, border);
  gtk_container_add(GTK_CONTAINER(frame_), swatch_);
  gtk_container_add(GTK_CONTAINER(Widget()), frame_);
  gtk_widget_show_all(Widget());
  ConnectHandler<gboolean(GtkWidget*, GdkEventExpose*)>(
      swatch_, "expose-event", [this](GtkWidget* w, GdkEventExpose*) -> gboolean {
        // The drawing area has a window of its own: its origin is the swatch's corner.
        cairo_t* cr = gdk_cairo_create(w->window);
        SetSourceColor(cr, color_);
        // Half-pixel offsets put the 1-pixel grey outline on pixel centres, so a 16x16 swatch gets
        // a crisp frame inside its own allocation.
        cairo_rectangle(cr, 0.5, 0.5, w->allocation.width - 1, w->allocation.height - 1);
        cairo_fill_preserve(cr);
        cairo_set_source_rgb(cr, 0.5, 0.5, 0.5);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        cairo_destroy(cr);
        return TRUE;
      });
  ConnectHandler<void(GtkButton*)>(Widget(), "clicked", [this](GtkButton*) { ChooseColor(); });
  ConnectHandler<gboolean(GtkWidget*, GdkEventButton*)>(
      Widget(), "button-release-event", [this](GtkWidget*, GdkEventButton* e) -> gboolean {
        if (OnMouseUp) OnMouseUp(e->button);
        // FALSE lets the button's own release handling go on, so the click still emits clicked.
        return FALSE;
      });
}

void ColorButton::SetSwatchSize(int swatch, int border) {
  gtk_widget_set_size_request(swatch_, swatch, swatch);
  gtk_alignment_set_padding(GTK_ALIGNMENT(frame_), border, border, border, border);
}

void ColorButton::SetColor(ColorValue color) {
  color_ = color;
  gtk_widget_queue_draw(swatch_);
}

void ColorButton::ChooseColor() {
  GtkWidget* dialog = gtk_color_selection_dialog_new(dialog_title_.c_str());
  GtkWidget* toplevel = gtk_widget_get_toplevel(Widget());
  // A button not yet packed into a window is its own toplevel, which is not a window, so the
  // dialog then gets no parent.
  if (GTK_WIDGET_TOPLEVEL(toplevel))
    gtk_window_set_transient_for(GTK_WINDOW(dialog), GTK_WINDOW(toplevel));
  GtkColorSelection* selection = GTK_COLOR_SELECTION(
      gtk_color_selection_dialog_get_color_selection(GTK_COLOR_SELECTION_DIALOG(dialog)));
  const GdkColor initial = ColorToGdk(color_);
  gtk_color_selection_set_current_color(selection, &initial);
  gtk_color_selection_set_previous_color(selection, &initial);
  const gint response = RunDialog(dialog);
  GdkColor chosen;
  // The colour is read before the dialog is destroyed, since the selection widget dies with it; it
  // is read even on Cancel but used only on OK.
  gtk_color_selection_get_current_color(selection, &chosen);
  gtk_widget_destroy(dialog);
  if (response != GTK_RESPONSE_OK) return;
  SetColor(ColorFromGdk(chosen));
  if (OnColorChanged) OnColorChanged();
}

}  // namespace widgets
