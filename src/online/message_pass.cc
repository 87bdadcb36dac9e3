// The in-app message pass; see message_pass.h.
#include "online/message_pass.h"

#include <exception>

#include "app/model/viewer_settings.h"
#include "online/version_compare.h"

namespace online {
namespace {

// Strictly greater: an equal version is not newer, so an update naming the running version shows
// nothing.
bool IsNewer(const std::string& version, const std::string& than) {
  return CompareVersions(version, than) > 0;
}

const TMSGActions* ActionsFor(int result, const TMSGItem& item) {
  switch (result) {
    case 0:
      return &item.SecondaryButton.Actions;
    case 1:
      return &item.PrimaryButton.Actions;
    case 2:
      return &item.CloseActions;
    default:
      return nullptr;
  }
}

}  // namespace

// Example: running 2.0, item Version 2.1 skipped earlier and MinVersion 2.1: the first test fails
// on the skip but the second still shows the item, so a skip never hides a required version.
bool ShouldShowMessage(const TMSGItem& item, const app::TVantrelViewerSettings& settings) {
  const std::string& running = settings.Version;
  if (item.Action.Kind == TMSGType::kUpdate)
    return (IsNewer(item.Action.Version, running) &&
            item.Action.Version != settings.LastSkipVersion) ||
           IsNewer(item.Action.MinVersion, running);
  // Only the last seen UID is stored, so a message seen before that one shows again.
  return item.UID != settings.LastSeenID;
}

void StoreUpdateInformation(const TMSGItem& item, MessageHost& host) {
  if (item.Action.Kind != TMSGType::kUpdate) return;
  std::string url;
  // A later OpenURL action overwrites an earlier one; with none, the stored URL becomes empty.
  for (const TMSGAction& action : item.PrimaryButton.Actions)
    if (action.Kind == TMSGActionKind::kOpenURL) url = action.URL;
  app::TVantrelUpdateInformation& info = host.Settings().UpdateInformation;
  info.MinVersion = item.Action.MinVersion;
  info.Version = item.Action.Version;
  info.Message = item.Description;
  info.URL = url;
  host.SavePlacement();
}

void ApplyMessageActions(int result, const TMSGItem& item, MessageHost& host) {
  // -1 skips the update checks below as well, not just the button actions.
  if (result == -1) return;
  if (const TMSGActions* actions = ActionsFor(result, item)) {
    for (const TMSGAction& action : *actions) {
      switch (action.Kind) {
        case TMSGActionKind::kOpenURL:
          host.OpenURL(action.URL);
          break;
        case TMSGActionKind::kSkip:
          host.Settings().LastSeenID = item.UID;
          if (item.Action.Kind == TMSGType::kUpdate)
            host.Settings().LastSkipVersion = item.Action.Version;
          host.SavePlacement();
          break;
        case TMSGActionKind::kNothing:
          break;
      }
    }
  }
  // Reached for any other result too, e.g. 3 finds no actions but an update item still gets its
  // version checks.
  if (item.Action.Kind != TMSGType::kUpdate) return;
  const std::string running = host.Settings().Version;
  if (IsNewer(item.Action.Version, running)) host.ShowUpdateAvailable();
  // Runs after the actions, so a required update ends the program even when Skip was pressed.
  if (IsNewer(item.Action.MinVersion, running)) host.RequestTerminate();
}

void ShowMessages(std::string_view answer, MessageHost& host) {
  TMSGItems items;
  try {
    // A parse fault drops the whole answer; no dialog opens.
    items = JsonToMSGItems(answer);
  } catch (const std::exception&) {
    return;
  }
  for (const TMSGItem& item : items) {
    if (host.Terminating()) return;
    try {
      // A throw in any step drops only this item; update information saved before the throw stays
      // saved.
      if (!ShouldShowMessage(item, host.Settings())) continue;
      StoreUpdateInformation(item, host);
      const int result = host.ShowMessageDialog(item);
      // The dialog's loop is where another request may have ended the program: then nothing
      // of this item runs and no further dialog opens.
      if (host.Terminating()) return;
      ApplyMessageActions(result, item, host);
    } catch (const std::exception&) {
      // This item is dropped; the next one still gets its turn.
    }
  }
}

}  // namespace online
