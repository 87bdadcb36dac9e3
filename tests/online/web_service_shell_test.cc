// The web service wired into the shell under Xvfb, against vantrel-service on 127.0.0.1: the
// start-up requests, Help > Check For Update and Help > Update Available, the Preferences
// window's Check For Update, the usage report before a load, and the stored logging opt-out.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <nlohmann/json.hpp>

#include "app/main_form.h"
#include "app/online_services.h"
#include "app/setting_form.h"
#include "app/shell_fixture.h"
#include "app/window_list.h"
#include "base/file_util.h"
#include "core/tick_log.h"
#include "online/api_wrapper.h"
#include "online/service_process.h"
#include "online/viewer_online_services.h"

namespace online {
namespace {

using app::TMainForm;

constexpr char kNewerVersion[] =
    R"({"update":{"min_version":"0.0.0.1","version":"99.0.0.1","message":"m",)"
    R"("url":"https://v.example/get","device":"Linux"},"messages":[{"uid":"m1"}]})";

class OnlineShellTest : public app_test::ShellTest {
 protected:
  void StartServices(const std::string& data) {
    service_ = std::make_unique<test_util::ServiceProcess>(data);
    setenv("VANTREL_API_URL", service_->BaseUrl().c_str(), 1);
    auto services = std::make_unique<ViewerOnlineServices>();
    services_ = services.get();
    app::SetOnlineServices(std::move(services));
    app::Online().CreateWebService(app::Settings());
  }
  void TearDown() override {
    app::Online().ShutDownWebService();
    app::SetOnlineServices(nullptr);
    unsetenv("VANTREL_API_URL");
    app_test::ShellTest::TearDown();
  }
  std::vector<nlohmann::json> Reports() const {
    std::vector<nlohmann::json> reports;
    for (const std::string& line : service_->Reports()) reports.push_back(nlohmann::json::parse(line));
    return reports;
  }
  bool DialogShown(const std::string& title, const std::string& text) const {
    for (const auto& d : dialogs)
      if (d.title == title && d.text == text) return true;
    return false;
  }

  std::unique_ptr<test_util::ServiceProcess> service_;
  ViewerOnlineServices* services_ = nullptr;
};

TEST_F(OnlineShellTest, StartUpReportsAndOffersTheNewerVersion) {
  StartServices(kNewerVersion);
  std::string messages;
  services_->APIWrapper()->OnMessagesReceived = [&](const std::string& r) { messages = r; };
  TMainForm* w = app::CreateMainWindow();
  w->Show();
  EXPECT_FALSE(w->Item("HelpUpdateAvailableMi")->Visible());
  app::Online().StartUp();
  ASSERT_TRUE(app_test::PumpUntil([&] {
    return w->Item("HelpUpdateAvailableMi")->Visible() && !messages.empty() &&
           Reports().size() == 1;
  }));
  // An automatic check tells nothing; the menu offers the update.
  EXPECT_TRUE(dialogs.empty());
  EXPECT_EQ(messages, R"([{"uid":"m1"}])");
  const nlohmann::json report = Reports()[0];
  EXPECT_EQ(report["view"], "Main");
  EXPECT_EQ(report["event"], "Open");
  EXPECT_EQ(report["data"]["Version"], app::Settings().Version);
  EXPECT_EQ(app::Settings().UpdateInformation.Version, "99.0.0.1");

  // Help > Check For Update asks whether to get it (the hook answers OK, not Yes).
  w->Item("HelpCheckForUpdateMi")->Click();
  ASSERT_TRUE(app_test::PumpUntil([&] { return !dialogs.empty(); }));
  EXPECT_EQ(dialogs[0].title, "A new version of Vantrel JSON Viewer is available");
  EXPECT_EQ(dialogs[0].text,
            "Vantrel Viewer 99.0.0.1 is now available. Would you like to get the update right now?");
  EXPECT_EQ(dialogs[0].buttons, widgets::mbYes | widgets::mbNo);

  // Against a stopped service the check says it could not be made.
  service_->Stop();
  w->Item("HelpCheckForUpdateMi")->Click();
  ASSERT_TRUE(app_test::PumpUntil([&] { return dialogs.size() == 2; }));
  EXPECT_EQ(dialogs[1].title, "Vantrel JSON Viewer update");
  EXPECT_EQ(dialogs[1].text, kUpdateCheckFailedText);
  EXPECT_EQ(dialogs[1].type, widgets::MsgDlgType::mtInformation);
}

// The button asks the service even with the automatic check off, and always tells the outcome.
TEST_F(OnlineShellTest, PreferencesCheckForUpdateAsksTheServiceAndTellsTheOutcome) {
  WriteConfig(R"({"CheckForUpdate":false})");
  StartServices(kNewerVersion);
  TMainForm* w = app::CreateMainWindow();
  w->Show();
  ASSERT_FALSE(app::Settings().CheckForUpdate);
  app::ShowSettingForm();
  app::TSettingForm& form = *app::TSettingForm::Current();
  form.UpdateCheckButton.Click();
  ASSERT_TRUE(app_test::PumpUntil([&] { return !dialogs.empty(); }));
  EXPECT_EQ(dialogs[0].title, "A new version of Vantrel JSON Viewer is available");
  EXPECT_TRUE(w->Item("HelpUpdateAvailableMi")->Visible());

  service_->Stop();
  form.UpdateCheckButton.Click();
  ASSERT_TRUE(app_test::PumpUntil([&] { return dialogs.size() == 2; }));
  EXPECT_EQ(dialogs[1].text, kUpdateCheckFailedText);
  form.Close();
  ASSERT_TRUE(app_test::PumpUntil([] { return app::TSettingForm::Current() == nullptr; }));
}

TEST_F(OnlineShellTest, TheStoredAnswerIsDecidedWhenAWindowIsCreated) {
  WriteConfig(R"({"UpdateInformation":{"MinVersion":"0.0.0.1","Version":"99.0"}})");
  StartServices(kNewerVersion);
  TMainForm* w = app::CreateMainWindow();
  EXPECT_TRUE(w->Item("HelpUpdateAvailableMi")->Visible());
  EXPECT_TRUE(dialogs.empty());
}

// Logging 1: the log each load leaves in Log.json goes out with the next load's report. Any
// other stored value: no log file, and the reports carry an empty "Log".
TEST_F(OnlineShellTest, UsageReportBeforeALoadFollowsTheLoggingSetting) {
  const std::string document = WriteFile("doc.json", R"([1,2,3])");
  for (const int logging : {1, 2, 0}) {
    SCOPED_TRACE(logging);
    WriteConfig(R"({"Logging":)" + std::to_string(logging) + "}");
    StartServices(R"({"update":{},"messages":[]})");
    TMainForm* w = app::CreateMainWindow();
    w->Show();
    ASSERT_EQ(app::Settings().Logging, logging);
    ASSERT_TRUE(w->OpenFiles({document}));
    EXPECT_EQ(base::PathExists(core::TickLogPath()), logging == 1);
    ASSERT_TRUE(w->OpenFiles({document}));
    if (logging == 1) {
      ASSERT_TRUE(app_test::PumpUntil([&] { return Reports().size() == 1; }));
      const std::string log = Reports()[0]["data"]["Log"];
      EXPECT_NE(log.find(R"("Task":"FileInformation")"), std::string::npos) << log;
    } else {
      EXPECT_FALSE(base::PathExists(core::TickLogPath()));
      app::Online().SendUsageReport();
      ASSERT_TRUE(app_test::PumpUntil([&] { return Reports().size() == 1; }));
      EXPECT_EQ(Reports()[0]["data"]["Log"], "");
    }
    delete w;
    app::Online().ShutDownWebService();
    service_.reset();
  }
}

}  // namespace
}  // namespace online
