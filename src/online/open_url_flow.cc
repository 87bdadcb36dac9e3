#include "online/open_url_flow.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "app/main_form.h"
#include "app/window_list.h"
#include "base/file_util.h"
#include "core/provider.h"
#include "online/download_files.h"
#include "online/open_url_form.h"
#include "online/url_texts.h"

namespace online {
namespace {

constexpr const char* kCredentialsDropped = "Saved credentials deleted: key was unsafe.";

// The window shows `path` as (part of) its document.
bool Shows(const app::TMainForm& window, const std::string& path) {
  const core::TVProvider* provider = window.Provider();
  if (provider == nullptr || !window.ShowsTree()) return false;
  const std::vector<std::string>& names = provider->FileNames();
  return std::find(names.begin(), names.end(), path) != names.end();
}

}  // namespace

OpenURLFlow::OpenURLFlow(app::TMainForm& window, std::string download_folder,
                         CredentialFiles credential_files)
    : window_(window),
      URLAPI(std::make_unique<TVantrelURLAPI>(download_folder)),
      credential_files_(std::move(credential_files)),
      download_folder_(std::move(download_folder)) {
  LoadCredentials();
}

OpenURLFlow::~OpenURLFlow() {
  // The client first: its transfer is aborted and detached before anything it calls goes.
  URLAPI.reset();
  ReleaseDownload();
  if (OpenURLForm == nullptr) return;
  OpenURLForm->OnHide = nullptr;
  OpenURLForm->OnRemember = nullptr;
  OpenURLForm->OnURLChange = nullptr;
  OpenURLForm->SetAPI(nullptr);
  OpenURLForm->Hide();
  if (OpenURLForm->InUse()) {
    OpenURLForm->Release();
  } else {
    delete OpenURLForm;
  }
}

void OpenURLFlow::ShowOpenURL(const std::string& requested_url, bool show_dialog,
                              bool wait_for_user) {
  // A copy: callers pass the client's own URL, which the steps below empty and set again.
  const std::string url = requested_url;
  // The menus held while the dialog or the download runs; no download yet.
  window_.EnableMenus(false);
  window_.SetDocumentSource(app::DocumentOrigin::kLocal);
  // The dialog, made at the window's first open, over the window.
  if (OpenURLForm == nullptr) OpenURLForm = new TOpenURLForm();
  TOpenURLForm& form = *OpenURLForm;
  widgets::CenterForm(window_, form);
  // The client with the URL and its stored credential; the dialog talks to it.
  URLAPI->SetURL(url);
  LookUpCredential(*URLAPI);
  form.SetAPI(URLAPI.get());
  URLAPI->SniffPending = true;
  URLAPI->OnCancel = [this] { RestoreAfterURL(); };
  URLAPI->OnProgress = [this](const DownloadBody* sender, int32_t percent, int64_t bytes) {
    URLProgress(sender, percent, bytes);
  };
  URLAPI->OnDone = [this](const std::string& done_url, int32_t status, int32_t kind) {
    URLDone(done_url, status, kind);
  };
  // The client the dialog edits is URLAPI.
  form.OnURLChange = [this] {
    if (URLAPI) LookUpCredential(*URLAPI);
  };
  form.OnHide = [this] { CancelURL(); };
  form.OnRemember = [this] {
    RememberCredential();
    SaveCredentials();
  };
  // The dialog's texts and layout, and the URL in its box.
  form.InitUI();
  // Centred again at the size the layout gave it.
  widgets::CenterForm(window_, form);
  URLAPI->SetURL(url);
  form.SetURL(url);
  // The last download was refused as not JSON: the dialog says so and waits.
  if (URLAPI->ErrorKind == kURLInvalidJSON) {
    URLAPI->Cancel();
    form.SetMessage(URLErrorText(kURLInvalidJSON, -1));
    URLAPI->ErrorKind = kURLNoError;
    if (show_dialog) ShowDialog();
    return;
  }
  // The dialog, and the check at once unless the user is to confirm the URL first.
  if (show_dialog) ShowDialog();
  if (show_dialog && (wait_for_user || url.empty())) TellOfDroppedCredentials();
  if (!wait_for_user && !url.empty()) {
    form.SetCheckOnly(true);
    form.BeginConnect();
    form.Connect();
  }
}

void OpenURLFlow::ShowDialog() {
  SetWindowEnabled(false);
  OpenURLForm->Show();
  OpenURLForm->Activate();
}

void OpenURLFlow::SetWindowEnabled(bool enabled) {
  gtk_widget_set_sensitive(GTK_WIDGET(window_.Window()), enabled);
}

bool OpenURLFlow::LookUpCredential(TVantrelURLAPI& client) {
  const TVantrelURLCredential* found = client.URL.empty() ? nullptr : CredentialManager().Find(client.URL);
  client.AuthType = found ? found->AuthType : vuaNone;
  client.Bearer = found ? found->Bearer : std::string();
  client.Username = found ? found->Username : std::string();
  client.Password = found ? found->Password : std::string();
  return found != nullptr;
}

void OpenURLFlow::RestoreAfterURL() {
  window_.EnableMenus(true);
  if (OpenURLForm) OpenURLForm->Hide();
  // The dialog came up over whatever the window showed: a document stays, and only a window
  // without one (or whose document a passed check closed) gets its welcome page back.
  window_.ShowInClientArea(window_.ShowsTree() ? app::ClientContent::kTree
                                               : app::ClientContent::kWelcome);
  window_.Finder().SetEnabled(true);
}

void OpenURLFlow::CancelURL() {
  try {
    RestoreAfterURL();
    if (URLAPI) URLAPI->Cancel();
    if (!gtk_widget_is_sensitive(GTK_WIDGET(window_.Window()))) SetWindowEnabled(true);
  } catch (...) {
  }
}

void OpenURLFlow::URLProgress(const DownloadBody* sender, int32_t percent, int64_t bytes) {
  if (OpenURLForm == nullptr || OpenURLForm->GetCheckOnly()) return;
  if (sender != nullptr && URLAPI->SniffPending && URLAPI->ErrorKind != kURLInvalidJSON &&
      !LooksLikeJSON(*sender)) {
    URLAPI->ErrorKind = kURLInvalidJSON;
    // The refused body is not kept: the transfer stops after this report and removes it.
    URLAPI->AbortFromProgress();
    URLDone(URLAPI->URL, -1, kURLInvalidJSON);
    return;
  }
  window_.StatusBar().SetProgressText(DownloadProgressText(percent, bytes) + "      ");
}

bool OpenURLFlow::LooksLikeJSON(const DownloadBody& body) {
  URLAPI->SniffPending = false;
  switch (SniffJSON(body)) {
    case SniffVerdict::kLater:
      URLAPI->SniffPending = true;
      return true;
    case SniffVerdict::kJSON:
      return true;
    case SniffVerdict::kNotJSON:
      return false;
  }
  return true;
}

void OpenURLFlow::URLDone(const std::string&, int32_t status, int32_t error_kind) {
  // The menus come back on a failure; a passed check holds them for its download.
  window_.EnableMenus(error_kind != kURLNoError);
  const std::string text = WithCause(URLErrorText(error_kind, status), URLAPI->ErrorCause);
  TOpenURLForm& form = *OpenURLForm;
  // A check pass.
  if (form.GetCheckOnly()) {
    // (A check whose dialog the user closed was cancelled with it: its completion never comes.)
    if (error_kind != kURLNoError) {
      form.SetMessage(text);
      return;
    }
    form.Hide();
    window_.ShowWelcome();
    ReleaseDownload();
    form.SetCheckOnly(false);
    form.BeginConnect();
    form.Connect();
    window_.ShowInClientArea(app::ClientContent::kGettingData);
    window_.Finder().SetEnabled(false);
    window_.EnableMenus(false);
    URLProgress(nullptr, 0, 0);
    window_.SetDocumentSource(app::DocumentOrigin::kDownloading);
    return;
  }
  // A download pass. The sniff's own report of its refusal: the transfer is still ending.
  if (error_kind == kURLInvalidJSON) {
    URLFailed();
    return;
  }
  window_.Finder().SetEnabled(true);
  if (URLAPI->ErrorKind == kURLInvalidJSON) {
    window_.SetDocumentSource(app::DocumentOrigin::kLocal);
    window_.ShowWelcome();
    ShowOpenURL(URLAPI->URL, true, false);
    return;
  }
  if (error_kind != kURLNoError || !base::IsRegularFile(URLAPI->FileName)) {
    URLFailed();
    return;
  }
  window_.SetDocumentSource(app::DocumentOrigin::kDownloaded);
  shown_download_ = URLAPI->FileName;
  window_.OpenFile(URLAPI->FileName);
}

void OpenURLFlow::URLFailed() {
  window_.SetDocumentSource(app::DocumentOrigin::kLocal);
  window_.ShowWelcome();
  window_.Finder().SetEnabled(true);
  window_.StatusBar().ShowFailure(DownloadFailedText(URLAPI->ErrorCause, URLAPI->ErrorCauseIsLocal),
                                  [this] { StatusBarRetryClick(); });
  window_.EnableMenus(true);
}

void OpenURLFlow::StatusBarRetryClick() {
  window_.ShowWelcome();
  ShowOpenURL(URLAPI->URL, true, true);
}

void OpenURLFlow::ForgetDownload() { URLAPI->URL.clear(); }

void OpenURLFlow::DocumentChanged() {
  // A reload of the download, or its own open, keeps it.
  if (!shown_download_.empty() && !Shows(window_, shown_download_)) ReleaseDownload();
}

void OpenURLFlow::ReleaseDownload() {
  const std::string path = std::exchange(shown_download_, std::string());
  if (path.empty()) return;
  for (const app::TMainForm* other : app::WindowList::Windows()) {
    if (other == &window_) continue;
    const auto* flow = dynamic_cast<const OpenURLFlow*>(other->URLFlow());
    if ((flow != nullptr && flow->shown_download_ == path) || Shows(*other, path)) return;
  }
  RemoveDownload(download_folder_, path);
}

void OpenURLFlow::LoadCredentials() { LoadURLCredentials(CredentialManager(), credential_files_); }

void OpenURLFlow::SaveCredentials() { SaveURLCredentials(CredentialManager(), credential_files_); }

void OpenURLFlow::TellOfDroppedCredentials() {
  if (OpenURLForm == nullptr || !CredentialManager().DroppedWithExposedKey) return;
  OpenURLForm->SetMessage(kCredentialsDropped);
  CredentialManager().DroppedWithExposedKey = false;
}

void OpenURLFlow::RememberCredential() {
  TVantrelURLCredentialManager& manager = CredentialManager();
  if (OpenURLForm == nullptr || !OpenURLForm->Remember()) {
    manager.Remove(URLAPI->URL);
    return;
  }
  // Choosing None keeps a credential stored earlier for the host.
  if (URLAPI->AuthType == vuaNone && manager.Find(URLAPI->URL) != nullptr) return;
  manager.AddOrUpdate(URLAPI->URL, URLAPI->AuthType, URLAPI->Bearer, URLAPI->Username,
                      URLAPI->Password);
}

}  // namespace online
