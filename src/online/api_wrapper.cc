/*
 * Sends the start-up requests through the one client it owns and turns that client's completions
 * into stored update answers, decisions and dialogs. The constructor points the client's OnDone at
 * RequestDone. RequestDone keeps only answers this wrapper requested and sorts them by path: an
 * update answer is stored in the settings' UpdateInformation and judged by CheckVersion, and a
 * message answer goes to OnMessagesReceived. ManualCheck is the state these steps share:
 * CheckForUpdateNow sets it, and the no-update, failed-check and optional-update paths clear it
 * when they speak.
 */
#include "online/api_wrapper.h"

#include "app/model/translation_tools.h"
#include "online/device_identity.h"
#include "online/update_decision.h"
#include "online/update_response.h"
#include "online/usage_data.h"

namespace online {

TAPIWrapper::TAPIWrapper(app::TVantrelViewerSettings& settings, UpdateShell& shell,
                         VantrelApiOptions api_options, std::string log_path,
                         std::string device_id)
    : settings_(settings),
      shell_(shell),
      log_path_(std::move(log_path)),
      device_id_(std::move(device_id)),
      api_(std::move(api_options)) {
  // The lambda keeps `this`, so the wrapper must stay where it is while the client can still
  // complete; this is why copying is deleted.
  api_.OnDone = [this](const std::string& path, const std::string& response, int status,
                       const void* requester) { RequestDone(path, response, status, requester); };
}

void TAPIWrapper::StartUp() {
  if (settings_.CheckForUpdate) CheckForUpdate();
  api_.GetMessages(kApplicationID, settings_.ID, device_id_, settings_.LastSeenID, OSName(),
                   this);
  SendUsageReport();
}

void TAPIWrapper::CheckForUpdate() { api_.CheckUpdate(this); }

void TAPIWrapper::CheckForUpdateNow() {
  // The flag is set before the request goes out, so the answer finds it set however soon it
  // arrives.
  ManualCheck = true;
  CheckForUpdate();
}

void TAPIWrapper::SendUsageReport() {
  UsageData data;
  data.ID = settings_.ID;
  data.DeviceID = device_id_;
  data.OS = OSName();
  data.OSVersion = OperatingSystemDescription();
  data.Version = settings_.Version;
  data.CPU = ProcessorDescription();
  data.Log = TakeTimingLog(log_path_, settings_.Logging);
  api_.SendEvent(kApplicationID, "Main", "Open", UsageDataJson(data), this);
}

void TAPIWrapper::RequestDone(const std::string& path, const std::string& response, int status,
                              const void* requester) {
  // Only completions that passed this wrapper as requester are handled; any other user of the
  // shared client is left alone.
  if (requester != this) return;
  // Paths are told apart by substring, with update tested first: a path holding both words counts
  // as an update answer.
  if (path.find("update") != std::string::npos) {
    if (status != 200) return CheckFailed();
    const std::optional<TVantrelUpdateResponse> answer = ReadUpdateResponse(response);
    // An unusable answer empties the stored one, which the decision reads as no update.
    const TVantrelUpdateResponse values = answer.value_or(TVantrelUpdateResponse{});
    app::TVantrelUpdateInformation& info = settings_.UpdateInformation;
    // All four fields are overwritten even when the answer is unusable, so a window that runs
    // CheckVersion later sees the emptied answer, not an older one.
    info.MinVersion = values.min_version;
    info.Version = values.version;
    info.Message = values.message;
    info.URL = values.url;
    // The failure is reported only after the store, so the stored answer already reads as no
    // update when the notice appears.
    if (!answer) return CheckFailed();
    CheckVersion();
  } else if (status == 200 && path.find("message") != std::string::npos) {
    MessagesReceived(response);
  }
}

void TAPIWrapper::CheckVersion() {
  const app::TVantrelUpdateInformation& info = settings_.UpdateInformation;
  // Only the stored answer is read, so this can be rerun at any time without a new request.
  switch (DecideUpdate(settings_.Version, info.Version, info.MinVersion)) {
    case UpdateOutcome::kNoUpdate: return NoUpdate();
    case UpdateOutcome::kOptionalUpdate: return OptionalUpdate();
    case UpdateOutcome::kForcedUpdate: return ForcedUpdate();
  }
}

void TAPIWrapper::NoUpdate() {
  using namespace app::vantrelviewertranslationtools;
  TellManualCheck(app::TextOr(MainFormNoUpdateMessageDlgMsgStr,
                              "You have the latest version of the Vantrel JSON Viewer."));
}

void TAPIWrapper::CheckFailed() { TellManualCheck(kUpdateCheckFailedText); }

void TAPIWrapper::TellManualCheck(const std::string& text) {
  using namespace app::vantrelviewertranslationtools;
  // The flag is cleared before the dialog, so each manual check gives at most one notice here.
  if (!ManualCheck) return;
  ManualCheck = false;
  shell_.ShowInformation(
      app::TextOr(MainFormNoUpdateMessageDlgTitleStr, "Vantrel JSON Viewer update"), text);
}

void TAPIWrapper::OptionalUpdate() {
  using namespace app::vantrelviewertranslationtools;
  if (ManualCheck) {
    ManualCheck = false;
    // Copied: the question runs a nested loop in which another answer may replace the stored one.
    const std::string version = settings_.UpdateInformation.Version;
    const std::string url = settings_.UpdateInformation.URL;
    if (shell_.AskYesNo(app::TextOr(MainFormSoftUpdateMessageDlgTitleStr,
                                    "A new version of Vantrel JSON Viewer is available"),
                        "Vantrel Viewer " + version +
                            " is now available. Would you like to get the update right now?"))
      shell_.OpenURL(url);
  }
  // The Help menu entry appears after every optional outcome, manual or automatic, whatever the
  // answer to the question.
  shell_.ShowUpdateAvailable();
}

void TAPIWrapper::ForcedUpdate() {
  using namespace app::vantrelviewertranslationtools;
  // Copied before the warning for the same reason as in OptionalUpdate: the stored answer may
  // change while the warning is open.
  const std::string url = settings_.UpdateInformation.URL;
  if (shell_.ShowWarning(
          app::TextOr(MainFormForceUpdateMessageDlgTitleStr, "Version is out of date!"),
          app::TextOr(MainFormForceUpdateMessageDlgMsgStr,
                      "Sorry, your version of the Vantrel JSON Viewer is no longer supported. "
                      "Please update to the latest version.")))
    shell_.OpenURL(url);
  // The program ends whichever way the warning was closed; ManualCheck is left untouched.
  shell_.Terminate();
}

void TAPIWrapper::MessagesReceived(const std::string& response) {
  if (OnMessagesReceived) OnMessagesReceived(response);
}

}  // namespace online
