// The shell's door to the online features (open from URL, update check, web service, in-app
// messages). The shell never includes online/: it calls through this interface, whose do-nothing
// default stays installed until the program sets the real one at start-up (the viewer's main).
// Tests of the shell alone thus run without any network code.
//
// Main thread only.
#pragma once

#include <memory>
#include <string>

namespace widgets {
class Form;
}

namespace app {

class TMainForm;
class TVantrelViewerSettings;

// One window's open-from-URL flow: the URL client, its dialog and the download. Created for a
// window when the window is created, destroyed with it; a transfer still running then is
// aborted and detached, so nothing reaches the window afterwards.
class UrlFlow {
 public:
  virtual ~UrlFlow() = default;
  // Shows the Open URL dialog for `url` (ShowDialog), and starts the check at once unless
  // `wait_for_user`. Used by File > Open URL..., a pasted or recent URL, Refresh Data of a
  // downloaded document and the retry click.
  virtual void ShowOpenURL(const std::string& url, bool show_dialog, bool wait_for_user) = 0;
  // The URL of the last or running transfer.
  virtual std::string URL() const = 0;
  // A local document replaced the download: its URL is forgotten (its file goes at the end of
  // the load, DocumentChanged).
  virtual void ForgetDownload() = 0;
  // A load of the window ended, whatever it opened and whether or not it succeeded: a download
  // the window no longer shows is removed from the download folder, unless another window shows
  // it or is opening it.
  virtual void DocumentChanged() = 0;
  // The window closes while a download runs: aborts it and restores the window.
  virtual void CancelURL() = 0;
};

class OnlineServices {
 public:
  virtual ~OnlineServices() = default;
  // The URL flow of a new window; null when the program has no online features.
  virtual std::unique_ptr<UrlFlow> CreateUrlFlow(TMainForm& window);
  // At start-up, in the running instance only (the download folder is its own): downloads an
  // earlier run left behind, when it ended without closing its windows, are removed.
  virtual void RemoveLeftoverDownloads();

  // The web service (update check, usage report, in-app messages). Start-up step 6: the
  // service wrapper, working on the process's settings until ShutDownWebService.
  virtual void CreateWebService(TVantrelViewerSettings& settings);
  // Step 10: the start-up requests (update check when CheckForUpdate is on, in-app messages,
  // usage report), sent at once; their answers arrive later on the main loop.
  virtual void StartUp();
  // Help > Check For Update and the Preferences window's Check Now: an update check whose
  // outcome is always told, in a dialog of `asker` (the window whose command asked) while it is
  // still shown.
  virtual void CheckForUpdateNow(widgets::Form& asker);
  // The update decision on the stored answer; every main window runs it right after it read
  // the settings at its creation. May show a modal dialog, and end the program.
  virtual void CheckVersion();
  // Sends the timing log in Log.json with the usage report (before a load, when the file
  // exists).
  virtual void SendUsageReport();
  // Step 13, before the settings are freed: running requests are cancelled, answers not yet
  // delivered are dropped, and the wrapper is gone.
  virtual void ShutDownWebService();
  // On the way out: document downloads still running, aborted ones included, are stopped, and
  // the program waits a moment for them to remove their partial files.
  virtual void StopTransfers();
};

// The installed services (the do-nothing default until SetOnlineServices).
OnlineServices& Online();
// Installs `services` for the rest of the process (null restores the default).
void SetOnlineServices(std::unique_ptr<OnlineServices> services);

}  // namespace app
