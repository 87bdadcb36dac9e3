// Running a GtkDialog modally in a nested event loop: the file dialogs and the message dialog.
#pragma once

#include <gtk/gtk.h>

namespace widgets {

// Shows `dialog` and runs a nested EventLoop until it answers; returns the response id, or
// GTK_RESPONSE_CANCEL when the loop ends without one (the application terminating). A delete
// (Escape, the close button) answers GTK_RESPONSE_DELETE_EVENT but leaves the window alive, so
// the caller can still read it: the caller owns `dialog` and destroys it afterwards. GTK main
// thread only; needs a current Application.
gint RunDialog(GtkWidget* dialog);

}  // namespace widgets
