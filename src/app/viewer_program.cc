#include "app/viewer_program.h"

#include <gtk/gtk.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "app/about_form.h"
#include "app/artwork.h"
#include "app/command_line.h"
#include "app/main_form.h"
#include "app/model/config_folder.h"
#include "app/model/translation_tools.h"
#include "app/one_instance.h"
#include "app/online_services.h"
#include "app/rules/program_parameters.h"
#include "app/setting_form.h"
#include "app/viewer_process.h"
#include "app/window_list.h"
#include "base/main_loop.h"
#include "base/main_loop_signal.h"
#include "base/program_launch.h"
#include "core/json_format.h"
#include "core/tick_log.h"
#include "tree/json_viewer.h"
#include "widgets/application.h"
#include "widgets/signal.h"

namespace app {
namespace {

constexpr char kApplicationTitle[] = "Vantrel JSON Viewer";

// Everything the program builds, taken down in the fixed clean-up order whenever it goes out of
// scope, on the normal path and after an exception alike.
class ProgramState {
 public:
  ProgramState() = default;
  ProgramState(const ProgramState&) = delete;
  ProgramState& operator=(const ProgramState&) = delete;
  ~ProgramState() { CleanUp(); }

  std::unique_ptr<TOneInstance> one_instance;
  std::unique_ptr<widgets::Application> application;
  std::unique_ptr<base::MainLoopSignal> terminate_signal;
  std::unique_ptr<ViewerProcess> process;

 private:
  void CleanUp() noexcept {
    // No hand-over is taken any more: a later launch opens its own window, and names taken but
    // not opened yet get a launch of their own.
    if (one_instance) one_instance->Close();
    one_instance.reset();
    base::SetShuttingDown(true);
    // Requests still running are cancelled first, so that their threads leave the network code
    // while the windows go; the wrapper goes before the settings it works on.
    Online().ShutDownWebService();
    // Downloads too (a window closed mid-download aborted its own): an aborted one removes its
    // partial file before the process ends.
    Online().StopTransfers();
    // Ended by a terminate request (a forced update) with windows open: what the last window's
    // close would have saved is saved here, the newest window's placement and the timing log.
    if (!WindowList::Windows().empty() && std::uncaught_exceptions() == 0) {
      WindowList::Windows().back()->SavePlacement();
      core::SaveTickLog(Settings().Logging == 1, false);
    }
    // Windows still open (the program ended without closing them): stop their work, then
    // destroy them. Their deletion does not wait for an idle callback that will never run.
    while (!WindowList::Windows().empty()) {
      TMainForm* window = WindowList::Windows().back();
      window->View()->SetStopped(true);
      delete window;
    }
    // The About and Preferences windows go with the last main window; the settings were saved
    // when it closed.
    delete TAboutForm::Current();
    delete TSettingForm::Current();
    // Closed windows still waiting for their deferred release go with the application object,
    // before the settings and the other process-wide objects.
    application.reset();
    process.reset();
    core::UnregisterJsonFormat();
  }
};

bool Terminated(const ProgramState& state) {
  return state.application && state.application->Terminated();
}

// Names the running instance took but can no longer open, because it ends: they open as they
// would have had the launch found no instance, in a run of the program of their own.
void OpenInALaunchOfTheirOwn(const std::vector<std::string>& params) {
  if (CommandLineDocuments(params).empty()) return;
  std::string error;
  if (!base::StartThisProgram(params, &error))
    std::fprintf(stderr, "viewer: cannot open names handed over: %s\n", error.c_str());
}

// SIGTERM ends the program as a forced update does, after its windows' loads, searches and
// downloads were stopped as closing them would.
void EndOnRequest(widgets::Application& application) {
  // A window still being built has no view yet.
  for (TMainForm* window : WindowList::Windows())
    if (core::TVView* view = window->View()) view->SetStopped(true);
  application.Terminate();
}

}  // namespace

std::optional<std::string> LanguageOption(const std::vector<std::string>& args) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a.rfind("--lang=", 0) == 0) return a.substr(7);
    if ((a == "-l" || a == "--lang") && i + 1 < args.size()) return args[i + 1];
  }
  return std::nullopt;
}

std::vector<std::string> CommandLineDocuments(const std::vector<std::string>& args) {
  if (args.empty()) return {};
  // g_file_test follows symbolic links.
  if (!g_file_test(args.front().c_str(), GFileTest(G_FILE_TEST_IS_REGULAR | G_FILE_TEST_IS_DIR)))
    return {};
  return args;
}

int RunViewerProgram(int argc, char** argv) {
  ProgramState state;

  // Module initialisation. The toolkit takes a language named on the command line through
  // the environment it reads its own translations from; the program's texts are English.
  base::MarkMainThread();
  // A handler that threw was caught where GLib or GTK called it; the program goes on, and the
  // error is not lost.
  base::SetCallbackErrorHandler(
      [](const char* what) { std::fprintf(stderr, "viewer: error in a callback: %s\n", what); });
  widgets::SetCallbackErrorReporter([](const char* where, const char* what) {
    std::fprintf(stderr, "viewer: error in %s: %s\n", where, what);
  });
  {
    std::vector<std::string> raw(argv + (argc > 0 ? 1 : 0), argv + argc);
    if (auto language = LanguageOption(raw)) g_setenv("LANGUAGE", language->c_str(), TRUE);
  }
  gtk_init(&argc, &argv);
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  TranslateResources("en");
  core::RegisterJsonFormat();
  tree::RegisterJsonTreeControl();

  // Single-instance set-up.
  state.one_instance = std::make_unique<TOneInstance>("VantrelSingleInstance");
  const std::vector<std::string> params = ProgramParameters(args);

  // The configuration folder; a failure is not reported (its files fail on their own terms).
  // GTK keeps its list of recently used files in the user's data folder and warns on every
  // change of that list when the folder is missing, instead of making it.
  const std::string config_folder = ConfigurationFolder();
  CreateConfigurationFolder(config_folder);
  CreateConfigurationFolder(g_get_user_data_dir());
  core::SetTickLogFolder(config_folder);

  // Application name, title and icon; the application object. A later launch hands its
  // parameters over and ends; when the running instance does not take them, it goes on with a
  // window of its own.
  g_set_prgname(std::string(kApplicationName).c_str());
  g_set_application_name(kApplicationTitle);
  InstallApplicationIcon();
  state.application = std::make_unique<widgets::Application>();
  if (state.one_instance->Start() == TOneInstance::Role::kClient) {
    gchar* folder = g_get_current_dir();
    const bool handed_over = state.one_instance->PostParams(AbsoluteParameters(params, folder));
    g_free(folder);
    if (handed_over) {
      state.application->Terminate();
      return 0;
    }
    // Unless the running instance ended meanwhile and this one took the channel over.
    if (!state.one_instance->IsServer()) {
      std::fprintf(stderr, "viewer: the running instance did not answer; opening a window\n");
      state.one_instance->Stop();
    }
  }
  state.one_instance->OnUnopened = OpenInALaunchOfTheirOwn;
  state.terminate_signal = std::make_unique<base::MainLoopSignal>(SIGTERM);
  state.terminate_signal->OnSignal = [&state] {
    if (state.application) EndOnRequest(*state.application);
  };
  // Only the running instance may clear the download folder: another one's windows may show
  // files there.
  if (state.one_instance->IsServer()) Online().RemoveLeftoverDownloads();
  state.process = std::make_unique<ViewerProcess>();
  state.process->SetTitle(kApplicationTitle);

  // Settings (the credential manager joins here with the URL client), the hidden main form,
  // the tracking of the application's activation.
  state.process->CreateSettings(config_folder);
  state.process->CreateHiddenMainForm();
  state.process->CreateActivationTracker();

  // Later launches' parameters open in new windows; the web-service wrapper.
  state.one_instance->OnReceivedParams = ReceiveParams;
  Online().CreateWebService(Settings());

  // The window list is one registry for the whole process: nothing to make. A terminate asked
  // for so far (a forced update) ends the start here.
  if (Terminated(state)) return 0;

  // The first window, shown and active.
  TMainForm* first = CreateMainWindow();
  if (Terminated(state)) return 0;
  first->Show();
  first->Activate();
  if (Terminated(state)) return 0;

  // The start-up requests (update check, in-app messages, usage report).
  Online().StartUp();

  // The documents named on the command line.
  OpenCommandLine(params);
  if (Terminated(state)) return 0;

  // The main loop, under the program's title.
  state.process->SetTitle(kApplicationTitle);
  state.application->Run();
  // The shut-down is ProgramState's destructor.
  return 0;
}

}  // namespace app
