// The pass over one "message" answer: which items are shown (ShouldShowMessage), the update
// information an update item leaves in the settings before its dialog shows
// (StoreUpdateInformation), the items shown one after the other in modal dialogs (ShowMessages)
// and what the button that closed a dialog does (ApplyMessageActions).
//
// The pass reaches the window that shows it, the settings, the browser and the dialog only
// through a MessageHost, so it runs the same against the main window (message_window_host.h)
// and against a test double. Main thread only: the dialogs run nested event loops, so anything
// may happen while one is open; the pass re-reads the host after each one and stops once the
// program is terminating.
#pragma once

#include <string>
#include <string_view>

#include "online/msg_items.h"

namespace app {
class TVantrelViewerSettings;
}

namespace online {

// What one pass needs from its surroundings.
class MessageHost {
 public:
  virtual ~MessageHost() = default;

  // The process's settings (Version, LastSkipVersion, LastSeenID and UpdateInformation are read
  // and written).
  virtual app::TVantrelViewerSettings& Settings() = 0;
  // Copies the showing window's placement into the settings and saves them.
  virtual void SavePlacement() = 0;
  // Shows Help > Update Available in every main window.
  virtual void ShowUpdateAvailable() = 0;
  // Asks the program to end (every window closes, every nested loop unwinds); and whether it is
  // ending, for whatever reason.
  virtual void RequestTerminate() = 0;
  virtual bool Terminating() const = 0;
  // Opens an address in the web browser (only http and https; anything else is refused there).
  virtual void OpenURL(const std::string& url) = 0;
  // Shows `item` modally on the page of its kind and returns how it closed: 0 secondary button,
  // 1 primary button, 2 closed in any other way, -1 when it was not shown (or the program began
  // to end while it was open).
  virtual int ShowMessageDialog(const TMSGItem& item) = 0;
};

// Whether `item` passes the filter against the running version and the stored marks: an update
// item when its Version is newer than the running one and not the skipped version, or when its
// MinVersion is newer than the running one; a message when its UID is not the last one seen.
bool ShouldShowMessage(const TMSGItem& item, const app::TVantrelViewerSettings& settings);

// For an update item, copies its versions, its description and the address of the last OpenURL
// action of its primary button into the settings' UpdateInformation, then saves through the
// host. Other kinds change nothing.
void StoreUpdateInformation(const TMSGItem& item, MessageHost& host);

// Runs the actions of the button (or close) that ended the item's dialog: `result` 0 the
// secondary button's, 1 the primary button's, 2 the close actions, anything else none; -1 does
// nothing at all. For an update item, then shows Update Available when its Version is newer than
// the running one, and asks the program to end when its MinVersion is.
void ApplyMessageActions(int result, const TMSGItem& item, MessageHost& host);

// Reads `answer` and shows each item that passes the filter, one dialog at a time in answer
// order, storing update information before a dialog shows and applying its actions after it
// closed. Returns once the last dialog closed, or at once when the program began to end.
// Never throws: a fault while one item is handled drops that item only.
void ShowMessages(std::string_view answer, MessageHost& host);

}  // namespace online
