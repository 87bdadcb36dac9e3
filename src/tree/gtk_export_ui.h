// The export UI of a document window on GTK: the large-copy dialog, the save dialog, the desktop
// clipboard and message dialogs, each placed over the window that holds a given widget.
// Main thread only.
#pragma once

#include <gtk/gtk.h>

#include "core/export_ui.h"

namespace tree {

class GtkExportUi : public core::IExportUi {
 public:
  // `anchor` is any widget of the window the dialogs belong to; it is not owned, and once it is
  // destroyed the dialogs simply have no parent.
  explicit GtkExportUi(GtkWidget* anchor);
  ~GtkExportUi() override;
  // Holds a weak pointer registered on the anchor by address.
  GtkExportUi(const GtkExportUi&) = delete;
  GtkExportUi& operator=(const GtkExportUi&) = delete;

  bool ConfirmLargeCopy() override;
  std::optional<std::string> AskSaveFileName(const core::SaveFileRequest& request) override;
  bool SetClipboardText(std::string text) override;
  void ShowMessage(const std::string& title, const std::string& text) override;

 private:
  // The anchor's top-level window; nullptr without one.
  GtkWindow* ParentWindow() const;

  GtkWidget* anchor_;  // weak: reset by GObject when the widget is finalised
};

}  // namespace tree
