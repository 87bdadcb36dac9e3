/*
 * Gives each test a throwaway home: a fresh temporary root stands as XDG_CONFIG_HOME, the
 * program's configuration folder and tick log live inside it, message dialogs are captured and
 * answered, and an application and viewer process are built on top. TearDown undoes this in
 * reverse: windows first, then the application and process, the hooks, the tick log and finally
 * the whole root. The global environment registers translations and the JSON format and tree
 * control once, before any test runs.
 */
#include "shell_fixture.h"

#include <cstdlib>
#include <fstream>

#include "app/main_form.h"
#include "app/model/config_folder.h"
#include "app/model/translation_tools.h"
#include "app/window_list.h"
#include "base/file_util.h"
#include "base/main_loop.h"
#include "core/json_format.h"
#include "core/tick_log.h"
#include "tree/json_viewer.h"
#include "widgets/screen.h"

namespace app_test {
namespace {

// GTK itself is initialised by the widget layer's environment.
class ViewerEnvironment : public ::testing::Environment {
 public:
  // Runs once for the whole test program, before the first SetUp.
  void SetUp() override {
    base::MarkMainThread();
    ASSERT_TRUE(app::TranslateResources("en"));
    core::RegisterJsonFormat();
    tree::RegisterJsonTreeControl();
  }
};
// Registered at static initialisation; gtest takes ownership of the environment object.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new ViewerEnvironment);

}  // namespace

void ShellTest::SetUp() {
  ASSERT_TRUE(base::MakeTempDirectory("shell-test-", &root_).ok());
  // Overwrite is on, so each test's new root replaces the value a previous test left behind.
  setenv("XDG_CONFIG_HOME", root_.c_str(), 1);
  config_folder_ = app::ConfigurationFolder();
  ASSERT_TRUE(app::CreateConfigurationFolder(config_folder_));
  core::SetTickLogFolder(config_folder_);
  core::SaveTickLog(false, false);
  // Every message dialog request is appended to dialogs for the test to inspect, and answered with
  // kResultOk.
  widgets::SetMessageDialogHook([this](const widgets::MessageDialogRequest& r) -> std::optional<int> {
    dialogs.push_back(r);
    return widgets::kResultOk;
  });
  application = std::make_unique<widgets::Application>();
  process = std::make_unique<app::ViewerProcess>();
  // Settings are created from the fresh folder before the hidden main form and the activation
  // tracker.
  process->CreateSettings(config_folder_);
  process->CreateHiddenMainForm();
  process->CreateActivationTracker();
}

void ShellTest::TearDown() {
  while (!app::WindowList::Windows().empty()) delete app::WindowList::Windows().back();
  application.reset();
  process.reset();
  widgets::SetMessageDialogHook({});
  widgets::SetFakeMonitorsForTesting({});
  // The tick log is saved while its folder is still set, then the folder is cleared.
  core::SaveTickLog(false, false);
  core::SetTickLogFolder("");
  // The whole temporary home, not only the program's folder inside it: every test makes one.
  if (!root_.empty()) std::system(("rm -rf '" + root_ + "'").c_str());
}

// The name is appended to the folder string as it stands, with no separator added; the full path
// is returned so it can be passed straight to OpenFiles.
std::string ShellTest::WriteFile(const std::string& name, const std::string& text) const {
  const std::string path = config_folder_ + name;
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// Replaces the whole content of ConfigFile() with text.
void ShellTest::WriteConfig(const std::string& text) const {
  std::ofstream(ConfigFile(), std::ios::binary) << text;
}

}  // namespace app_test
