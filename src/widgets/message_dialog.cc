#include "widgets/message_dialog.h"

#include "widgets/application.h"
#include "widgets/dialog_run.h"

namespace widgets {
namespace {

MessageDialogHook& Hook() {
  static MessageDialogHook hook;
  return hook;
}

GtkMessageType GtkType(MsgDlgType t) {
  switch (t) {
    case MsgDlgType::mtWarning:
      return GTK_MESSAGE_WARNING;
    case MsgDlgType::mtError:
      return GTK_MESSAGE_ERROR;
    case MsgDlgType::mtInformation:
      return GTK_MESSAGE_INFO;
    case MsgDlgType::mtConfirmation:
      return GTK_MESSAGE_QUESTION;
    case MsgDlgType::mtCustom:
      break;
  }
  return GTK_MESSAGE_OTHER;
}

struct ButtonSpec {
  MsgDlgButtons bit;
  const char* stock;
  int result;
};
constexpr ButtonSpec kButtons[] = {
    {mbYes, GTK_STOCK_YES, mrYes},       {mbNo, GTK_STOCK_NO, mrNo},
    {mbOK, GTK_STOCK_OK, mrOk},          {mbCancel, GTK_STOCK_CANCEL, mrCancel},
    {mbAbort, "_Abort", mrAbort},        {mbRetry, "_Retry", mrRetry},
    {mbIgnore, "_Ignore", mrIgnore},
};

}  // namespace

void SetMessageDialogHook(MessageDialogHook hook) { Hook() = std::move(hook); }

int MessageDlg(GtkWindow* parent, const MessageDialogRequest& request) {
  if (Hook()) {
    if (auto answer = Hook()(request)) return *answer;
  }
  Application* app = Application::Current();
  if (!app || app->Terminated()) return mrCancel;

  // "%s" keeps the text from being read as a format string; GTK shows it as plain text.
  GtkWidget* dialog = gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, GtkType(request.type),
                                             GTK_BUTTONS_NONE, "%s", request.text.c_str());
  g_object_ref_sink(dialog);
  gtk_window_set_title(GTK_WINDOW(dialog), request.title.c_str());
  const MsgDlgButtons buttons = request.buttons ? request.buttons : mbOK;
  for (const ButtonSpec& b : kButtons)
    if (buttons & b.bit) gtk_dialog_add_button(GTK_DIALOG(dialog), b.stock, b.result);

  const gint response = RunDialog(dialog);
  const int result = response > 0 ? response : mrCancel;  // GTK_RESPONSE_DELETE_EVENT and others
  gtk_widget_destroy(dialog);
  g_object_unref(dialog);
  return result;
}

}  // namespace widgets
