// The web service wired into the shell under Xvfb, against vantrel-service on 127.0.0.1: the
// start-up requests, Help > Check For Update and Help > Update Available, the Preferences
// window's Check For Update, the usage report before a load, the stored logging opt-out, and the
// in-app messages shown in the real dialog with their pictures from the service.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <nlohmann/json.hpp>

#include "app/main_form.h"
#include "app/online_services.h"
#include "app/setting_form.h"
#include "app/shell_fixture.h"
#include "app/window_list.h"
#include "base/file_util.h"
#include "base/thread.h"
#include "core/tick_log.h"
#include "online/api_wrapper.h"
#include "online/encoded_picture.h"
#include "online/service_process.h"
#include "online/vantrel_update_dialog_form.h"
#include "online/viewer_online_services.h"
#include "widgets/screen.h"
#include "net_test_util.h"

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

// The update and message dialogs open now.
std::vector<TVantrelUpdateDialogForm*> OpenMessageDialogs() {
  std::vector<TVantrelUpdateDialogForm*> found;
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* l = toplevels; l; l = l->next) {
    auto* dialog = dynamic_cast<TVantrelUpdateDialogForm*>(
        widgets::Form::FromWidget(GTK_WIDGET(l->data)));
    if (dialog && dialog->Visible()) found.push_back(dialog);
  }
  g_list_free(toplevels);
  return found;
}

// What a dialog showed when the test closed it.
struct SeenDialog {
  std::string title;
  int pictures = 0;
  bool icon = false;
};

// Answers every message dialog as soon as its pictures arrived, from inside its modal loop, by
// clicking its primary button.
class DialogClicker {
 public:
  DialogClicker() { source_ = g_timeout_add(20, &DialogClicker::Tick, this); }
  ~DialogClicker() { g_source_remove(source_); }
  DialogClicker(const DialogClicker&) = delete;
  DialogClicker& operator=(const DialogClicker&) = delete;

  std::vector<SeenDialog> seen;

 private:
  static gboolean Tick(gpointer self) {
    for (TVantrelUpdateDialogForm* dialog : OpenMessageDialogs()) {
      if (dialog->PicturesArrived() < 1) continue;
      GtkImage* icon = dialog->IconImg();
      static_cast<DialogClicker*>(self)->seen.push_back(
          {gtk_label_get_text(dialog->CurrentPage().title), dialog->PicturesArrived(),
           gtk_image_get_storage_type(icon) == GTK_IMAGE_PIXBUF});
      gtk_button_clicked(dialog->CurrentPage().primary);
    }
    return G_SOURCE_CONTINUE;
  }
  guint source_ = 0;
};

TEST_F(OnlineShellTest, StartUpReportsAndOffersTheNewerVersion) {
  StartServices(kNewerVersion);
  std::string messages;
  services_->APIWrapper()->OnMessagesReceived = [&](const std::string& r) { messages = r; };
  TMainForm* w = app::CreateMainWindow();
  w->Show();
  EXPECT_FALSE(w->Item(app::CommandId::kHelpUpdateAvailableMi)->Visible());
  app::Online().StartUp();
  ASSERT_TRUE(app_test::PumpUntil([&] {
    return w->Item(app::CommandId::kHelpUpdateAvailableMi)->Visible() && !messages.empty() &&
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
  w->Item(app::CommandId::kHelpCheckForUpdateMi)->Click();
  ASSERT_TRUE(app_test::PumpUntil([&] { return !dialogs.empty(); }));
  EXPECT_EQ(dialogs[0].title, "A new version of Vantrel JSON Viewer is available");
  EXPECT_EQ(dialogs[0].text,
            "Vantrel Viewer 99.0.0.1 is now available. Would you like to get the update right now?");
  EXPECT_EQ(dialogs[0].buttons, widgets::kButtonYes | widgets::kButtonNo);

  // Against a stopped service the check says it could not be made.
  service_->Stop();
  w->Item(app::CommandId::kHelpCheckForUpdateMi)->Click();
  ASSERT_TRUE(app_test::PumpUntil([&] { return dialogs.size() == 2; }));
  EXPECT_EQ(dialogs[1].title, "Vantrel JSON Viewer update");
  EXPECT_EQ(dialogs[1].text, kUpdateCheckFailedText);
  EXPECT_EQ(dialogs[1].type, widgets::MessageDialogType::kInformation);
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
  form.UpdateCheckButton().Click();
  ASSERT_TRUE(app_test::PumpUntil([&] { return !dialogs.empty(); }));
  EXPECT_EQ(dialogs[0].title, "A new version of Vantrel JSON Viewer is available");
  EXPECT_TRUE(w->Item(app::CommandId::kHelpUpdateAvailableMi)->Visible());

  service_->Stop();
  form.UpdateCheckButton().Click();
  ASSERT_TRUE(app_test::PumpUntil([&] { return dialogs.size() == 2; }));
  EXPECT_EQ(dialogs[1].text, kUpdateCheckFailedText);
  form.Close();
  ASSERT_TRUE(app_test::PumpUntil([] { return app::TSettingForm::Current() == nullptr; }));
}

// Answers the message dialogs really shown (no hook), from inside their loops, and tells which
// window each was transient for.
class TransientRecorder {
 public:
  TransientRecorder() { source_ = g_timeout_add(20, &TransientRecorder::Tick, this); }
  ~TransientRecorder() { g_source_remove(source_); }
  TransientRecorder(const TransientRecorder&) = delete;
  TransientRecorder& operator=(const TransientRecorder&) = delete;

  std::vector<GtkWindow*> parents;

 private:
  static gboolean Tick(gpointer self) {
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* l = toplevels; l; l = l->next) {
      if (!GTK_IS_MESSAGE_DIALOG(l->data) || !GTK_WIDGET_VISIBLE(GTK_WIDGET(l->data))) continue;
      static_cast<TransientRecorder*>(self)->parents.push_back(
          gtk_window_get_transient_for(GTK_WINDOW(l->data)));
      gtk_dialog_response(GTK_DIALOG(l->data), GTK_RESPONSE_NO);
    }
    g_list_free(toplevels);
    return G_SOURCE_CONTINUE;
  }
  guint source_ = 0;
};

// The outcome of a check the user asked for stays in front of the window whose command asked:
// the Preferences window, or the older of two main windows, not the newest main window.
TEST_F(OnlineShellTest, CheckForUpdateOutcomeBelongsToTheWindowThatAsked) {
  StartServices(kNewerVersion);
  widgets::SetMessageDialogHook({});
  TMainForm* older = app::CreateMainWindow();
  older->Show();
  TMainForm* newer = app::CreateMainWindow();
  newer->Show();
  app::ShowSettingForm();
  app::TSettingForm& form = *app::TSettingForm::Current();
  TransientRecorder recorder;
  form.UpdateCheckButton().Click();
  ASSERT_TRUE(app_test::PumpUntil([&] { return recorder.parents.size() == 1; }));
  EXPECT_EQ(recorder.parents[0], form.Window());

  older->Item(app::CommandId::kHelpCheckForUpdateMi)->Click();
  ASSERT_TRUE(app_test::PumpUntil([&] { return recorder.parents.size() == 2; }));
  EXPECT_EQ(recorder.parents[1], older->Window());

  // A window closed before the answer came leaves the dialog to the newest main window.
  form.UpdateCheckButton().Click();
  form.Close();
  ASSERT_TRUE(app_test::PumpUntil([&] { return recorder.parents.size() == 3; }));
  EXPECT_EQ(recorder.parents[2], newer->Window());
}

TEST_F(OnlineShellTest, TheStoredAnswerIsDecidedWhenAWindowIsCreated) {
  WriteConfig(R"({"UpdateInformation":{"MinVersion":"0.0.0.1","Version":"99.0"}})");
  StartServices(kNewerVersion);
  TMainForm* w = app::CreateMainWindow();
  EXPECT_TRUE(w->Item(app::CommandId::kHelpUpdateAvailableMi)->Visible());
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

// The message answer of the start-up reaches the newest window: the item shows in the real
// dialog with its icon from the service's static files; its Skip button saves LastSeenID, so the
// next start (which sends it as last_seen_uid) shows nothing.
TEST_F(OnlineShellTest, StartUpMessageShowsUntilSkipped) {
  WriteConfig(R"({"CheckForUpdate":false})");
  std::string folder;
  ASSERT_TRUE(base::MakeTempDirectory("message-static-", &folder).ok());
  const std::string png = test_util::EncodePicture("png", 64, 64);
  ASSERT_TRUE(base::WriteFileAtomically(folder + "/icon.png", png).ok());
  const int port = test_util::ClosedPort();
  const std::string icon = "http://127.0.0.1:" + std::to_string(port) + "/static/icon.png";
  const std::string data = R"({"update":{},"messages":[{"UID":"welcome-1",)"
                           R"("Title":"Welcome to <b>Vantrel</b>","Description":"Hello.",)"
                           R"("Action":{"Kind":"Message"},"Icon":{"OneX":{"LnxURL":")" +
                           icon + R"("}},"PrimaryButton":{"Caption":"Skip","Actions":)"
                           R"([{"Kind":"Skip"}]},"CloseActions":[]}]})";
  service_ = std::make_unique<test_util::ServiceProcess>(
      data, std::vector<std::string>{"--static", folder}, port);
  setenv("VANTREL_API_URL", service_->BaseUrl().c_str(), 1);
  auto services = std::make_unique<ViewerOnlineServices>();
  app::SetOnlineServices(std::move(services));
  app::Online().CreateWebService(app::Settings());

  TMainForm* w = app::CreateMainWindow();
  w->Show();
  {
    DialogClicker clicker;
    app::Online().StartUp();
    ASSERT_TRUE(app_test::PumpUntil([&] { return clicker.seen.size() == 1; }));
    // The service's text is shown as it stands, never read as markup.
    EXPECT_EQ(clicker.seen[0].title, "Welcome to <b>Vantrel</b>");
    EXPECT_TRUE(clicker.seen[0].icon);
    ASSERT_TRUE(app_test::PumpUntil([&] { return OpenMessageDialogs().empty(); }));
  }
  EXPECT_EQ(app::Settings().LastSeenID, "welcome-1");
  std::string config;
  ASSERT_TRUE(base::ReadFileToString(ConfigFile(), &config).ok());
  EXPECT_EQ(nlohmann::json::parse(config)["LastSeenID"], "welcome-1") << config;

  // The next start: the settings are read again and the request says what was seen.
  delete w;
  app::Online().ShutDownWebService();
  app::Settings().Load();
  app::Online().CreateWebService(app::Settings());
  w = app::CreateMainWindow();
  w->Show();
  DialogClicker clicker;
  app::Online().StartUp();
  ASSERT_TRUE(app_test::PumpUntil([&] {
    for (const std::string& line : service_->Requests())
      if (line.find("last_seen_uid=welcome-1") != std::string::npos) return true;
    return false;
  }));
  // Time for an answer and its pictures to arrive, had anything been shown.
  app_test::Pump(1500);
  EXPECT_TRUE(clicker.seen.empty());
  EXPECT_TRUE(OpenMessageDialogs().empty());
  base::RemoveRecursively(folder);
}

// A message that comes while the new window's placement is not yet confirmed by the window
// system (its size still the one it was built with) is centred over where the window goes.
TEST_F(OnlineShellTest, MessageDialogIsCentredOverAWindowJustPlaced) {
  for (const int ppi : {96, 144}) {
    SCOPED_TRACE(ppi);
    widgets::SetFakeMonitorsForTesting({{{0, 0, 1280, 1024}, ppi}});
    TMainForm* w = app::CreateMainWindow();
    w->Show();
    TMSGItem item;
    item.Action.Kind = TMSGType::kMessage;
    item.Title = "Welcome";
    item.Description = "A message shown at start-up.";
    item.PrimaryButton.Caption = "Skip";
    TVantrelUpdateDialogForm dialog(
        w, [](std::vector<std::string>, std::shared_ptr<base::ThreadSink> sink,
              PictureCallback done) { sink->Queue([done] { done(Picture()); }); });
    dialog.SetItem(item);
    dialog.SelectPage(static_cast<int>(item.Action.Kind));
    dialog.Show();
    ASSERT_TRUE(app_test::PumpUntil(
        [&] { return w->Bounds() == w->RequestedBounds() && dialog.PicturesArrived() == 1; }));
    app_test::Pump(50);
    const widgets::Rect owner = w->Bounds();
    const widgets::Rect shown = dialog.Bounds();
    EXPECT_NEAR(shown.left + shown.width / 2, owner.left + owner.width / 2, 1);
    EXPECT_NEAR(shown.top + shown.height / 2, owner.top + owner.height / 2, 1);
    dialog.Hide();
    delete w;
    app_test::Pump(20);
  }
}

}  // namespace
}  // namespace online
