/*
 * Implements the export UI on GTK by passing each request to a dialog or clipboard helper, with
 * every dialog parented to the anchor's top-level window. The anchor is a GObject weak pointer,
 * added in the constructor and removed in the destructor, so once the widget is finalised
 * ParentWindow returns nullptr and dialogs open unparented.
 */
#include "tree/gtk_export_ui.h"

#include "tree/vantrel_dlg.h"
#include "widgets/clipboard.h"
#include "widgets/message_dialog.h"
#include "widgets/save_dialog.h"

namespace tree {

GtkExportUi::GtkExportUi(GtkWidget* anchor) : anchor_(anchor) {
  // The address of anchor_ itself is registered: GObject writes nullptr into this field on
  // finalisation, and the destructor must remove that same address.
  if (anchor_) g_object_add_weak_pointer(G_OBJECT(anchor_), reinterpret_cast<gpointer*>(&anchor_));
}

GtkExportUi::~GtkExportUi() {
  if (anchor_) {
    g_object_remove_weak_pointer(G_OBJECT(anchor_), reinterpret_cast<gpointer*>(&anchor_));
  }
}

GtkWindow* GtkExportUi::ParentWindow() const {
  if (!anchor_) return nullptr;
  GtkWidget* top = gtk_widget_get_toplevel(anchor_);
  // The top-level ancestor need not be a window, for instance for an unpacked widget, hence both
  // checks.
  return top && GTK_WIDGET_TOPLEVEL(top) && GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr;
}

bool GtkExportUi::ConfirmLargeCopy() { return TVantrelDlg::Execute(ParentWindow()); }

std::optional<std::string> GtkExportUi::AskSaveFileName(const core::SaveFileRequest& request) {
  widgets::SaveDialog dialog;
  dialog.FileName = request.FileName;
  dialog.InitialDir = request.InitialDir;
  dialog.Filter = request.Filter;
  dialog.FilterIndex = request.FilterIndex;
  dialog.OverwritePrompt = request.OverwritePrompt;
  if (!dialog.Execute(ParentWindow())) return std::nullopt;
  return dialog.FileName;
}

bool GtkExportUi::SetClipboardText(std::string text) {
  return widgets::SetClipboardText(std::move(text));
}

void GtkExportUi::ShowMessage(const std::string& title, const std::string& text) {
  widgets::RunMessageDialog(
      ParentWindow(), {title, text, widgets::MessageDialogType::kInformation, widgets::kButtonOk});
}

}  // namespace tree
