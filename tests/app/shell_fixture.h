// The process-wide objects of the viewer around GUI tests of its windows: GTK initialised once,
// a private configuration folder under XDG_CONFIG_HOME per test, the application object, the
// settings, the hidden main form and activation tracking, and every window destroyed afterwards.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/viewer_process.h"
#include "widgets/application.h"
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
  std::unique_ptr<app::TViewerProcess> process;

 private:
  std::string config_folder_;
};

// Runs the main context until `done()` or `timeout_ms`; returns done().
// Generous by default: it returns as soon as `done` holds, and GUI tests also run under
// sanitizers on small, busy machines.
bool PumpUntil(const std::function<bool()>& done, int timeout_ms = 10000);
void Pump(int ms = 50);
// Sends a key press and release through the X server to `widget`'s window.
void SendKey(GtkWidget* widget, guint keyval, GdkModifierType mods = GdkModifierType(0));

}  // namespace app_test
