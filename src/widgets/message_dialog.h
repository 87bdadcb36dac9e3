// Modal message dialogs: a title, a text, an icon kind and a row of buttons; the answer is the
// modal result of the button pressed. The dialog runs in an EventLoop, so terminating the
// application ends it (answer mrCancel). Tests install a hook that answers instead of the user.
// Main thread only.
#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "widgets/form.h"

namespace widgets {

enum class MsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

// Button set, shown in this order: Yes, No, OK, Cancel, Abort, Retry, Ignore.
using MsgDlgButtons = uint32_t;
inline constexpr MsgDlgButtons mbYes = 1;
inline constexpr MsgDlgButtons mbNo = 2;
inline constexpr MsgDlgButtons mbOK = 4;
inline constexpr MsgDlgButtons mbCancel = 8;
inline constexpr MsgDlgButtons mbAbort = 16;
inline constexpr MsgDlgButtons mbRetry = 32;
inline constexpr MsgDlgButtons mbIgnore = 64;

struct MessageDialogRequest {
  std::string title;
  std::string text;
  MsgDlgType type = MsgDlgType::mtInformation;
  MsgDlgButtons buttons = mbOK;
};

// Shows the dialog over `parent` (may be nullptr) and returns the modal result of the button
// pressed; closing the window, Escape, terminating or having no current Application gives
// mrCancel. With no button in `buttons`, an OK button is shown. The title and the text are plain
// text, not markup.
int MessageDlg(GtkWindow* parent, const MessageDialogRequest& request);

// A hook that sees every request first; when it returns a value, that is the answer and no
// dialog is shown. Pass an empty function to remove it. For tests and scripted runs.
using MessageDialogHook = std::function<std::optional<int>(const MessageDialogRequest&)>;
void SetMessageDialogHook(MessageDialogHook hook);

}  // namespace widgets
