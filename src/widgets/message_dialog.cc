/*
 * Builds a GtkMessageDialog from a request, adds buttons from a bit set whose response ids are the
 * modal results, runs it through RunDialog and turns any non-positive response into kResultCancel.
 * A hook, when set and answering, ends the call before any GTK work.
 */
#include "widgets/message_dialog.h"

#include "widgets/application.h"
#include "widgets/dialog_run.h"
#include "widgets/screen.h"

namespace widgets {
namespace {

MessageDialogHook& Hook() {
  // A function-local static, so the hook exists on first use whatever the order of static
  // initialisation.
  static MessageDialogHook hook;
  return hook;
}

GtkMessageType GtkType(MessageDialogType t) {
  switch (t) {
    case MessageDialogType::kWarning: return GTK_MESSAGE_WARNING;
    case MessageDialogType::kError: return GTK_MESSAGE_ERROR;
    case MessageDialogType::kInformation: return GTK_MESSAGE_INFO;
    case MessageDialogType::kConfirmation: return GTK_MESSAGE_QUESTION;
    case MessageDialogType::kCustom: break;
  }
  // kCustom maps to GTK_MESSAGE_OTHER, which shows no stock icon.
  return GTK_MESSAGE_OTHER;
}

struct ButtonSpec {
  MessageDialogButtons bit;
  const char* stock;
  int result;
};
// The table order is the order the buttons appear in. Every response id is a positive ModalResult,
// so no button answer can be taken for one of GTK's negative responses.
constexpr ButtonSpec kButtons[] = {
    {kButtonYes, GTK_STOCK_YES, kResultYes},   {kButtonNo, GTK_STOCK_NO, kResultNo},
    {kButtonOk, GTK_STOCK_OK, kResultOk},      {kButtonCancel, GTK_STOCK_CANCEL, kResultCancel},
    {kButtonAbort, "_Abort", kResultAbort},    {kButtonRetry, "_Retry", kResultRetry},
    {kButtonIgnore, "_Ignore", kResultIgnore},
};

}  // namespace

void SetMessageDialogHook(MessageDialogHook hook) { Hook() = std::move(hook); }

int RunMessageDialog(GtkWindow* parent, const MessageDialogRequest& request) {
  if (Hook()) {
    // A hook that returns nullopt lets the dialog run as usual.
    if (auto answer = Hook()(request)) return *answer;
  }
  Application* app = Application::Current();
  // With no application, or one that is terminating, the answer is Cancel and nothing is shown.
  if (!app || app->Terminated()) return kResultCancel;

  // "%s" keeps the text from being read as a format string; GTK shows it as plain text.
  GtkWidget* dialog = gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, GtkType(request.type),
                                             GTK_BUTTONS_NONE, "%s", request.text.c_str());
  // Sunk so that the dialog outlives RunDialog until the unref below.
  g_object_ref_sink(dialog);
  gtk_window_set_title(GTK_WINDOW(dialog), request.title.c_str());
  // Zero gives OK alone; kButtonYes | kButtonNo (3) gives Yes then No.
  const MessageDialogButtons buttons = request.buttons ? request.buttons : kButtonOk;
  for (const ButtonSpec& b : kButtons)
    if (buttons & b.bit) gtk_dialog_add_button(GTK_DIALOG(dialog), b.stock, b.result);
  // Over a form, centred as its other dialogs are: over where the form goes, which at start-up
  // the window system may not have confirmed yet.
  if (const Form* owner = parent ? Form::FromWidget(GTK_WIDGET(parent)) : nullptr) {
    GtkRequisition size{};
    // Asked for before the dialog is shown, since it has no allocation yet to centre with.
    gtk_widget_size_request(dialog, &size);
    const Rect placed =
        CenteredOver(owner, size.width, size.height, MonitorOfWidget(GTK_WIDGET(parent)).bounds);
    gtk_window_move(GTK_WINDOW(dialog), placed.left, placed.top);
  }

  const gint response = RunDialog(dialog);
  const int result =
      response > 0 ? response : kResultCancel;  // GTK_RESPONSE_DELETE_EVENT and others
  gtk_widget_destroy(dialog);
  g_object_unref(dialog);
  return result;
}

}  // namespace widgets
