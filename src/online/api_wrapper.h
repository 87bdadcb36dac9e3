// The process-wide web-service wrapper: it owns the client (vantrel_api.h), sends the start-up
// requests, runs the update checks the user asks for, takes the update decision and shows its
// dialogs, builds and sends the usage report, and hands the in-app message answer on.
//
// Update decision (CheckVersion), on the settings' UpdateInformation and running Version, with
// versions in numeric order (version_compare.h):
//   no update        silent; after a check the user asked for, "You have the latest version..."
//   optional update  Help > Update Available in every window; after a check the user asked for
//                    also the question whether to get it now (Yes opens the URL)
//   forced update    the warning that this version is no longer supported (OK opens the URL),
//                    then the program ends
// A check the user asked for that gets no usable answer (no answer, an error status, a body
// that is not the expected object) says that the check could not be made; it never claims the
// version is the latest. A failed automatic check stays silent.
//
// Usage report: Log.json is read when Logging is 1, deleted whatever Logging holds, and sent
// inside the usage data (usage_data.h) as an "event2" request whose answer is not read.
//
// Main thread only.
#pragma once

#include <functional>
#include <string>

#include "app/model/viewer_settings.h"
#include "online/update_shell.h"
#include "online/vantrel_api.h"

namespace online {

// The texts of the "could not be made" notice: fixed English, like the optional-update question.
inline constexpr char kUpdateCheckFailedText[] =
    "The check for updates could not be made. Please try again later.";

class TAPIWrapper {
 public:
  // `settings` and `shell` must outlive the wrapper. `log_path` is the full name of Log.json;
  // `device_id` the device identifier sent to the service (device_identity.h).
  TAPIWrapper(app::TVantrelViewerSettings& settings, UpdateShell& shell,
              VantrelApiOptions api_options, std::string log_path, std::string device_id);
  // The client's completions point at the wrapper.
  TAPIWrapper(const TAPIWrapper&) = delete;
  TAPIWrapper& operator=(const TAPIWrapper&) = delete;

  // The running update check was asked for by the user; cleared by the first no-update,
  // optional-update or failed-check outcome after it.
  bool ManualCheck = false;

  // The in-app messages' hook: receives the body of every status-200 answer to "message", as
  // the service sent it (a JSON array of message items). Unset, the answer is dropped.
  std::function<void(const std::string& response)> OnMessagesReceived;

  // The start-up requests, all at once: the update check when CheckForUpdate is on, the message
  // request, the usage report.
  void StartUp();
  void CheckForUpdate();
  // Help > Check For Update and the Preferences window's Check Now.
  void CheckForUpdateNow();
  void SendUsageReport();
  // The client's completion.
  void RequestDone(const std::string& path, const std::string& response, int status,
                   const void* requester);
  // The update decision on the stored answer; also run by every main window at its creation.
  void CheckVersion();
  void NoUpdate();
  void OptionalUpdate();
  void ForcedUpdate();
  // A check that got no usable answer.
  void CheckFailed();
  void MessagesReceived(const std::string& response);

  // The end of the program: running requests are cancelled and late answers dropped (bounded
  // wait, see TVantrelAPI::ShutDown).
  void ShutDown() { api_.ShutDown(); }

  TVantrelAPI& API() { return api_; }

 private:
  // After a check the user asked for, clears ManualCheck and tells `text` under the update
  // title; otherwise nothing.
  void TellManualCheck(const std::string& text);

  app::TVantrelViewerSettings& settings_;
  UpdateShell& shell_;
  const std::string log_path_;
  const std::string device_id_;
  TVantrelAPI api_;
};

}  // namespace online
