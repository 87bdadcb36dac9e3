// The process-wide objects of the viewer around GUI tests of its windows: GTK initialised once
// (by the widget layer's test environment, linked in too) and the viewer's resources; per test a
// private configuration folder under XDG_CONFIG_HOME, the application object, the settings, the
// hidden main form and activation tracking, and every window destroyed afterwards.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/viewer_process.h"
#include "widgets/application.h"
#include "widgets/gtk_environment.h"
#include "widgets/message_dialog.h"

namespace app_test {

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The configuration folder of this test (ending in '/') and its Config.json.
  const std::string& ConfigFolder() const { return config_folder_; }
  std::string ConfigFile() const { return config_folder_ + "Config.json"; }
  void WriteConfig(const std::string& text) const;
  // Writes `text` to the file `name` in the test's folder and returns its path.
  std::string WriteFile(const std::string& name, const std::string& text) const;

  // Every message dialog shown, answered with OK.
  std::vector<widgets::MessageDialogRequest> dialogs;

  std::unique_ptr<widgets::Application> application;
  std::unique_ptr<app::ViewerProcess> process;

 private:
  std::string root_;  // the temporary XDG_CONFIG_HOME
  std::string config_folder_;
};

// The main context is run and keys are sent as in the widget layer's tests.
using widgets_test::Pump;
using widgets_test::PumpUntil;
using widgets_test::SendKey;

}  // namespace app_test
