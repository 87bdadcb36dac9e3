// Modal message dialogs: a title, a text, an icon kind and a row of buttons; the answer is the
// modal result of the button pressed. The dialog runs in an EventLoop, so terminating the
// application ends it (answer kResultCancel). Tests install a hook that answers instead of the
// user. Main thread only.
#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "widgets/form.h"

namespace widgets {

enum class MessageDialogType { kWarning, kError, kInformation, kConfirmation, kCustom };

// Button set, shown in this order: Yes, No, OK, Cancel, Abort, Retry, Ignore.
using MessageDialogButtons = uint32_t;
inline constexpr MessageDialogButtons kButtonYes = 1;
inline constexpr MessageDialogButtons kButtonNo = 2;
inline constexpr MessageDialogButtons kButtonOk = 4;
inline constexpr MessageDialogButtons kButtonCancel = 8;
inline constexpr MessageDialogButtons kButtonAbort = 16;
inline constexpr MessageDialogButtons kButtonRetry = 32;
inline constexpr MessageDialogButtons kButtonIgnore = 64;

struct MessageDialogRequest {
  std::string title;
  std::string text;
  MessageDialogType type = MessageDialogType::kInformation;
  MessageDialogButtons buttons = kButtonOk;
};

// Shows the dialog over `parent` (may be nullptr), centred over it as CenteredOver says when it
// is a form's window, and returns the modal result of the button pressed; closing the window,
// Escape, terminating or having no current Application gives kResultCancel. With no button in
// `buttons`, an OK button is shown. The title and the text are plain text, not markup.
int RunMessageDialog(GtkWindow* parent, const MessageDialogRequest& request);

// A hook that sees every request first; when it returns a value, that is the answer and no
// dialog is shown. Pass an empty function to remove it. For tests and scripted runs.
using MessageDialogHook = std::function<std::optional<int>(const MessageDialogRequest&)>;
void SetMessageDialogHook(MessageDialogHook hook);

}  // namespace widgets
