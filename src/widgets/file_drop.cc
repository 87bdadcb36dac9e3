// Drop target for files.
#include "widgets/file_drop.h"

#include <glib.h>

namespace widgets {
namespace {

// The info number GTK hands back for a text/uri-list drop; the one target entry below uses it.
enum : guint { kTargetUriList = 1 };

}  // namespace

FileDropTarget::FileDropTarget(GtkWidget* widget) : widget_(widget) {
  static const GtkTargetEntry kTargets[] = {
      {const_cast<gchar*>("text/uri-list"), 0, kTargetUriList}};
  // GTK_DEST_DEFAULT_ALL lets GTK highlight the widget, check the target, request the data and
  // finish the drop; the handlers below only refuse motion and read the data.
  gtk_drag_dest_set(widget_, GTK_DEST_DEFAULT_ALL, kTargets, G_N_ELEMENTS(kTargets),
                    static_cast<GdkDragAction>(GDK_ACTION_COPY | GDK_ACTION_LINK));
  // Refusing while a load runs: the motion handler reports "no action" and no drop happens.
  motion_ = Connect<gboolean(GtkWidget*, GdkDragContext*, gint, gint, guint)>(
      widget_, "drag-motion",
      [this](GtkWidget*, GdkDragContext* context, gint, gint, guint time) -> gboolean {
        if (accepting_) return FALSE;  // the default handling accepts
        // An action of 0 tells the source that nothing can be dropped here, and TRUE keeps the
        // default handling from accepting.
        gdk_drag_status(context, static_cast<GdkDragAction>(0), time);
        return TRUE;
      });
  received_ =
      Connect<void(GtkWidget*, GdkDragContext*, gint, gint, GtkSelectionData*, guint, guint)>(
          widget_, "drag-data-received",
          // GTK finishes the drop itself (GTK_DEST_DEFAULT_DROP) once this handler returns.
          [this](GtkWidget*, GdkDragContext*, gint, gint, GtkSelectionData* data, guint, guint) {
            std::string text;
            // An empty or failed selection becomes an empty text, which Drop turns down because it
            // yields no names.
            if (data && data->length > 0 && data->data) {
              text.assign(reinterpret_cast<const char*>(data->data),
                          static_cast<size_t>(data->length));
            }
            Drop(text);
          });
}

FileDropTarget::~FileDropTarget() {
  motion_.Disconnect();
  received_.Disconnect();
  if (GTK_IS_WIDGET(widget_)) gtk_drag_dest_unset(widget_);
}

bool FileDropTarget::Drop(const std::string& uri_list) {
  // The real drop handler also comes through here, so this check covers both routes; with
  // accepting_ false the list is not even parsed.
  if (!accepting_ || !OnDropFiles) return false;
  const std::vector<std::string> names = FileNamesFromUriList(uri_list);
  if (names.empty()) return false;
  OnDropFiles(names);
  return true;
}

std::vector<std::string> FileDropTarget::FileNamesFromUriList(const std::string& uri_list) {
  std::vector<std::string> names;
  gchar** uris = g_uri_list_extract_uris(uri_list.c_str());
  if (!uris) return names;
  for (gchar** uri = uris; *uri; ++uri) {
    // A URI that is not a local file: URI gives no name and is skipped, so the remaining names
    // keep their order.
    gchar* name = g_filename_from_uri(*uri, nullptr, nullptr);
    if (name) {
      names.emplace_back(name);
      g_free(name);
    }
  }
  g_strfreev(uris);
  return names;
}

}  // namespace widgets
