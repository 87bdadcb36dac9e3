// The main window's open-from-URL flow: the URL client (URLAPI), the Open URL dialog and the two
// passes. The check pass (HEAD) runs while the dialog shows "Connecting..." and the window is
// disabled; when it passes, the dialog closes, the document is closed and the download pass
// fetches the body into the private download folder with its progress in the status bar. A
// download whose first 1024 bytes do not begin with an object or an array is refused ("Invalid
// JSON."); a finished one opens like a local file with its URL in the recent list; a failed one
// leaves its text in the status bar (DownloadFailedText: "Download failed. Check network and
// retry." and the cause, when known; a cause on this machine, such as a full disk, first), which
// reopens the dialog when clicked. A downloaded file stays only while a window shows
// it (or is opening it): once none does, it is removed from the download folder.
//
// One per window, created with it and destroyed with it; the dialog is made at the first open.
// A transfer still running when the window goes is aborted, and nothing of it reaches the window
// afterwards. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "app/online_services.h"
#include "online/url_credentials.h"
#include "online/vantrel_url_api.h"

namespace app {
class TMainForm;
}

namespace online {

class TOpenURLForm;

class OpenURLFlow : public app::UrlFlow {
 public:
  // CreateURLClient: the client downloads into `download_folder`; the stored credentials are
  // read again from `credential_files`.
  OpenURLFlow(app::TMainForm& window, std::string download_folder,
              CredentialFiles credential_files);
  ~OpenURLFlow() override;

  void ShowOpenURL(const std::string& requested_url, bool show_dialog, bool wait_for_user) override;
  std::string URL() const override { return URLAPI->URL; }
  void ForgetDownload() override;
  void DocumentChanged() override;
  void CancelURL() override;

  TVantrelURLAPI& API() { return *URLAPI; }
  // Null until the first ShowOpenURL.
  TOpenURLForm* Form() { return OpenURLForm; }

  bool LookUpCredential(TVantrelURLAPI& client);
  void RestoreAfterURL();
  void URLProgress(const DownloadBody* sender, int32_t percent, int64_t bytes);
  bool LooksLikeJSON(const DownloadBody& body);
  void URLDone(const std::string& url, int32_t status, int32_t error_kind);
  void URLFailed();
  void StatusBarRetryClick();
  void LoadCredentials();
  void SaveCredentials();
  void RememberCredential();
  // Once stored credentials were deleted with an exposed key (found by any load or save), the
  // next dialog that opens waiting for the user says so, once in the process.
  void TellOfDroppedCredentials();

 private:
  void SetWindowEnabled(bool enabled);
  void ShowDialog();
  // Lets go of the download the window showed (a passed check closed it, another load replaced
  // it, the window goes): its file is removed unless another window shows it or opens it.
  void ReleaseDownload();

  app::TMainForm& window_;
  std::unique_ptr<TVantrelURLAPI> URLAPI;
  TOpenURLForm* OpenURLForm = nullptr;  // owned; released (deferred) with the flow
  CredentialFiles credential_files_;
  std::string download_folder_;
  // The downloaded file the window shows, or is opening; empty when none.
  std::string shown_download_;
};

}  // namespace online
