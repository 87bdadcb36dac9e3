// The GTK export UI routes a copy or an export to the large-copy dialog, the save dialog, the
// message dialog and the clipboard, for real under Xvfb.
#include "tree/gtk_export_ui.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tree/vantrel_dlg.h"
#include "widgets/application.h"
#include "widgets/clipboard.h"
#include "widgets/gtk_environment.h"
#include "widgets/message_dialog.h"
#include "widgets/save_dialog.h"

namespace tree {
namespace {

using widgets_test::Pump;

// Drives each GtkExportUi call through the widgets' test hooks, so no real dialog waits for input,
// and checks what the UI passes to the dialog and hands back.
TEST(GtkExportUi, RoutesToTheDialogsAndTheClipboard) {
  widgets::Application app;
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWidget* label = gtk_label_new("anchor");
  gtk_container_add(GTK_CONTAINER(window), label);
  gtk_widget_show_all(window);
  // The label, shown inside a toplevel window, is the UI's anchor widget.
  GtkExportUi ui(label);

  // The hook's answer is taken as the user's choice in the large-copy dialog: true confirms, false
  // refuses.
  TVantrelDlg::SetHook([] { return std::optional<bool>(true); });
  EXPECT_TRUE(ui.ConfirmLargeCopy());
  TVantrelDlg::SetHook([] { return std::optional<bool>(false); });
  EXPECT_FALSE(ui.ConfirmLargeCopy());
  // Clearing each hook after use keeps a later dialog from being answered by an old lambda.
  TVantrelDlg::SetHook(nullptr);

  // The hook checks that the request's file name and filter index reach the dialog unchanged, then
  // returns the chosen path.
  widgets::SaveDialog::Hook save = [](const widgets::SaveDialog& d) -> std::optional<std::string> {
    EXPECT_EQ(d.FileName, "x.csv");
    EXPECT_EQ(d.FilterIndex, 3);
    return "/tmp/chosen.csv";
  };
  widgets::SaveDialog::SetHook(save);
  core::SaveFileRequest request;
  request.FileName = "x.csv";
  request.Filter = "JSON|*.json|XML|*.xml|CSV|*.csv";
  request.FilterIndex = 3;
  EXPECT_EQ(ui.AskSaveFileName(request).value_or(""), "/tmp/chosen.csv");
  // An empty optional from the hook is a cancelled dialog, which AskSaveFileName reports as no
  // value.
  widgets::SaveDialog::SetHook(
      [](const widgets::SaveDialog&) { return std::optional<std::string>(); });
  EXPECT_FALSE(ui.AskSaveFileName(request).has_value());
  widgets::SaveDialog::SetHook(nullptr);

  std::string message;
  // Title and text are joined so one comparison checks that both reached the dialog.
  widgets::SetMessageDialogHook([&](const widgets::MessageDialogRequest& r) -> std::optional<int> {
    message = r.title + ": " + r.text;
    return widgets::kResultOk;
  });
  ui.ShowMessage("Export", "Not now.");
  EXPECT_EQ(message, "Export: Not now.");
  widgets::SetMessageDialogHook(nullptr);

  // Unlike the dialogs, the clipboard is written for real and read back.
  EXPECT_TRUE(ui.SetClipboardText("copied"));
  EXPECT_EQ(widgets::ReadClipboardText().value_or(""), "copied");

  // Once its window is gone, the UI still works, without a parent.
  gtk_widget_destroy(window);
  // Pumping lets GTK finish the destroy before the UI is used again.
  Pump(10);
  EXPECT_TRUE(ui.SetClipboardText("again"));
  EXPECT_EQ(widgets::ReadClipboardText().value_or(""), "again");
}

}  // namespace
}  // namespace tree
