#include "widgets/dialog_run.h"

#include "widgets/application.h"
#include "widgets/signal.h"

namespace widgets {

gint RunDialog(GtkWidget* dialog) {
  gint response = GTK_RESPONSE_CANCEL;
  EventLoop loop;
  SignalConnection on_response =
      Connect<void(GtkDialog*, gint)>(dialog, "response", [&](GtkDialog*, gint id) {
        response = id;
        loop.Quit();
      });
  // GtkDialog answers a delete with a response and then lets GTK destroy the window; the caller
  // destroys it instead, once it has read what it needs.
  SignalConnection keep = Connect<gboolean(GtkWidget*, GdkEvent*)>(
      dialog, "delete-event", [](GtkWidget*, GdkEvent*) -> gboolean { return TRUE; }, true);
  gtk_widget_show(dialog);
  gtk_window_present(GTK_WINDOW(dialog));
  loop.Run();
  on_response.Disconnect();
  keep.Disconnect();
  return response;
}

}  // namespace widgets
