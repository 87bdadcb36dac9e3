#include "shell_fixture.h"

#include <gtk/gtk.h>

#include <chrono>
#include <cstdlib>
#include <fstream>

#include "app/config_folder.h"
#include "app/main_form.h"
#include "app/translation_tools.h"
#include "app/window_list.h"
#include "base/file_util.h"
#include "base/main_loop.h"
#include "core/json_format.h"
#include "core/tick_log.h"
#include "core/tree/json_viewer.h"
#include "widgets/screen.h"

namespace app_test {
namespace {

class GtkEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    int argc = 0;
    char** argv = nullptr;
    ASSERT_TRUE(gtk_init_check(&argc, &argv)) << "no display: run under xvfb-run";
    base::MarkMainThread();
    ASSERT_TRUE(app::TranslateResources("en"));
    core::RegisterJsonFormat();
    core::RegisterJsonTreeControl();
  }
};
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new GtkEnvironment);

}  // namespace

void ShellTest::SetUp() {
  std::string root;
  ASSERT_TRUE(base::MakeTempDirectory("shell-test-", &root).ok());
  setenv("XDG_CONFIG_HOME", root.c_str(), 1);
  config_folder_ = app::ConfigurationFolder();
  ASSERT_TRUE(app::CreateConfigurationFolder(config_folder_));
  core::SetTickLogFolder(config_folder_);
  core::SaveTickLog(false, false);
  widgets::SetMessageDialogHook([this](const widgets::MessageDialogRequest& r) -> std::optional<int> {
    dialogs.push_back(r);
    return widgets::mrOk;
  });
  application = std::make_unique<widgets::Application>();
  process = std::make_unique<app::TViewerProcess>();
  process->CreateSettings(config_folder_);
  process->CreateHiddenMainForm();
  process->CreateActivationTracker();
}

void ShellTest::TearDown() {
  while (!app::TWindowList::Windows().empty()) delete app::TWindowList::Windows().back();
  application.reset();
  process.reset();
  widgets::SetMessageDialogHook({});
  widgets::SetFakeMonitorsForTesting({});
  core::SaveTickLog(false, false);
  core::SetTickLogFolder("");
  std::system(("rm -rf '" + config_folder_ + "'").c_str());
}

std::string ShellTest::WriteFile(const std::string& name, const std::string& text) const {
  const std::string path = config_folder_ + name;
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

void ShellTest::WriteConfig(const std::string& text) const {
  std::ofstream(ConfigFile(), std::ios::binary) << text;
}

bool PumpUntil(const std::function<bool()>& done, int timeout_ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000);
  }
  return true;
}

void Pump(int ms) {
  gdk_flush();
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end)
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000);
}

void SendKey(GtkWidget* widget, guint keyval, GdkModifierType mods) {
  // The key travels through the X server; wait for its release so the press was handled.
  GtkWidget* top = gtk_widget_get_toplevel(widget);
  struct Seen {
    bool released = false;
  } seen;
  gulong id = g_signal_connect(
      top, "key-release-event",
      G_CALLBACK(+[](GtkWidget*, GdkEventKey*, gpointer p) -> gboolean {
        static_cast<Seen*>(p)->released = true;
        return FALSE;
      }),
      &seen);
  g_object_ref(top);
  const bool sent = gtk_test_widget_send_key(widget, keyval, mods);
  if (sent) PumpUntil([&] { return seen.released; }, 1000);
  if (g_signal_handler_is_connected(top, id)) g_signal_handler_disconnect(top, id);
  g_object_unref(top);
  ASSERT_TRUE(sent) << keyval;
}

}  // namespace app_test
