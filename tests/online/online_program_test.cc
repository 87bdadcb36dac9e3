// The real viewer program under Xvfb against the real vantrel-service on 127.0.0.1, driven with
// xdotool as a user would: the usage report of the start-up, Help > Check For Update with a
// newer version offered and with the service stopped, an in-app message shown until its Skip
// button is pressed (its web address, and only that, goes to the browser), an update message
// that ends the program with its state saved, and the update dialogs centred over the window.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/file_util.h"
#include "net_test_util.h"
#include "online/encoded_picture.h"
#include "online/service_process.h"
#include "program_test_util.h"

namespace {

using test_util::Lines;
using test_util::Run;
using test_util::WaitFor;
using test_util::Windows;

using nlohmann::json;

void Type(const std::string& window, const std::string& keys) {
  Run("xdotool windowfocus --sync " + window + " key --delay 50 " + keys);
}

constexpr char kMainTitle[] = "Vantrel JSON Viewer$";

// The middle of a window on the screen, as xdotool reads its position and size.
std::pair<int, int> Middle(const std::string& window) {
  int x = 0, y = 0, width = 0, height = 0;
  const std::string geometry = Run("xdotool getwindowgeometry " + window);
  std::sscanf(geometry.c_str(), "Window %*d\n Position: %d,%d (screen: %*d)\n Geometry: %dx%d", &x,
              &y, &width, &height);
  return {x + width / 2, y + height / 2};
}

class OnlineProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run";
    ASSERT_TRUE(base::MakeTempDirectory("online-program-", &home_).ok());
    ASSERT_EQ(mkdir((home_ + "/static").c_str(), 0700), 0);
    ASSERT_TRUE(base::WriteFileAtomically(home_ + "/static/icon.png",
                                          test_util::EncodePicture("png", 64, 64))
                    .ok());
    document_ = home_ + "/doc.json";
    ASSERT_TRUE(base::WriteFileAtomically(document_, R"({"a": [1, 2, 3]})").ok());
    port_ = test_util::ClosedPort();
    // The browser is a stand-in that writes down each address it is given.
    ASSERT_EQ(mkdir((home_ + "/bin").c_str(), 0700), 0);
    ASSERT_TRUE(base::WriteFileAtomically(home_ + "/bin/xdg-open",
                                          "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + home_ +
                                              "/opened'\n")
                    .ok());
    ASSERT_EQ(chmod((home_ + "/bin/xdg-open").c_str(), 0700), 0);
  }
  std::vector<std::string> Opened() const {
    std::string text;
    base::ReadFileToString(home_ + "/opened", &text);
    return Lines(text);
  }
  void TearDown() override {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    service_.reset();
    std::system(("rm -rf '" + home_ + "'").c_str());
  }

  std::string StaticUrl(const std::string& name) const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/static/" + name;
  }
  void StartService(const std::string& data) {
    service_ = std::make_unique<test_util::ServiceProcess>(
        data, std::vector<std::string>{"--static", home_ + "/static"}, port_);
  }
  std::string ConfigFolder() const { return home_ + "/Vantrel/Viewer/"; }
  void WriteConfig(const std::string& text) {
    ::Run("mkdir -p -m 0700 '" + ConfigFolder() + "'");
    ASSERT_TRUE(base::WriteFileAtomically(ConfigFolder() + "Config.json", text).ok());
  }
  json Config() const {
    std::string text;
    if (!base::ReadFileToString(ConfigFolder() + "Config.json", &text).ok()) return json();
    return json::parse(text, nullptr, false);
  }

  // Starts the viewer on the document, talking to the service.
  void Start() {
    exited_ = false;
    pid_ = Launch();
    ASSERT_GT(pid_, 0);
  }
  pid_t Launch() {
    const pid_t pid = fork();
    if (pid == 0) {
      setenv("XDG_CONFIG_HOME", home_.c_str(), 1);
      setenv("XDG_RUNTIME_DIR", home_.c_str(), 1);
      setenv("XDG_CACHE_HOME", home_.c_str(), 1);
      setenv("VANTREL_API_URL", service_->BaseUrl().c_str(), 1);
      setenv("PATH", (home_ + "/bin:" + std::getenv("PATH")).c_str(), 1);
      execl(VIEWER_BINARY, VIEWER_BINARY, document_.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    return pid;
  }
  // The exit status once the program ended within `timeout_ms`; -1 while it runs.
  int ExitStatus(int timeout_ms = 30000) {
    int status = 0;
    if (!WaitFor([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, timeout_ms)) return -1;
    exited_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  std::string MainWindow() {
    std::vector<std::string> found;
    WaitFor([&] { return !(found = Windows(pid_, kMainTitle)).empty(); });
    return found.empty() ? "" : found.front();
  }
  // The update and message dialog: the program's one visible window without a title (xdotool
  // may count the root window, which has none either, among them).
  std::vector<std::string> MessageDialogs() {
    const std::vector<std::string> root = Lines(::Run("xdotool search --maxdepth 0 --name ''"));
    std::vector<std::string> found;
    for (const std::string& window : Windows(pid_, "^$"))
      if (root.empty() || window != root.front()) found.push_back(window);
    return found;
  }
  void Quit(const std::string& window) {
    Type(window, "alt+F4");
    EXPECT_EQ(ExitStatus(), 0);
  }
  // Help > Check For Update, from the keyboard: F10 opens the first menu, Left wraps to Help,
  // Down selects its first item, the check.
  // Each key waits for the menus to follow, which a loaded machine may take a while to do.
  void CheckForUpdate(const std::string& window) {
    Type(window, "F10");
    for (const char* key : {"Left", "Down", "Return"}) {
      std::this_thread::sleep_for(std::chrono::milliseconds(400));
      ::Run(std::string("xdotool key ") + key);
    }
  }

  std::string home_, document_;
  int port_ = 0;
  std::unique_ptr<test_util::ServiceProcess> service_;
  pid_t pid_ = -1;
  bool exited_ = false;
};

TEST_F(OnlineProgram, ReportsItsStartAndChecksForUpdatesOnRequest) {
  WriteConfig(R"({"Logging":1})");
  StartService(R"({"update":{"min_version":"0.0.0.1","version":"99.0.0.1","message":"m",)"
               R"("url":"","device":"Linux"},"messages":[]})");
  Start();
  const std::string main = MainWindow();
  ASSERT_FALSE(main.empty());
  ASSERT_TRUE(WaitFor([&] {
    for (const std::string& line : service_->Reports()) {
      const json report = json::parse(line, nullptr, false);
      if (report.is_object() && report["view"] == "Main" && report["event"] == "Open") return true;
    }
    return false;
  }));
  // The start-up check tells nothing.
  EXPECT_TRUE(Windows(pid_, "available").empty());

  CheckForUpdate(main);
  std::vector<std::string> asked;
  ASSERT_TRUE(WaitFor([&] {
    return !(asked = Windows(pid_, "^A new version of Vantrel JSON Viewer is available$")).empty();
  }));
  Type(asked.front(), "Escape");
  ASSERT_TRUE(WaitFor([&] { return Windows(pid_, "available").empty(); }));

  service_->Stop();
  CheckForUpdate(main);
  std::vector<std::string> told;
  ASSERT_TRUE(WaitFor([&] {
    return !(told = Windows(pid_, "^Vantrel JSON Viewer update$")).empty();
  }));
  Type(told.front(), "Return");
  ASSERT_TRUE(WaitFor([&] { return Windows(pid_, "update$").empty(); }));
  Quit(main);
}

TEST_F(OnlineProgram, MessageShowsUntilItsSkipButton) {
  WriteConfig(R"({"CheckForUpdate":false})");
  StartService(R"({"update":{},"messages":[{"UID":"welcome-1","Title":"Welcome",)"
               R"("Description":"From the local service.","Action":{"Kind":"Message"},)"
               R"("Icon":{"OneX":{"LnxURL":")" + StaticUrl("icon.png") +
               R"("}},"PrimaryButton":{"Caption":"Skip","Actions":[)"
               R"({"Kind":"OpenURL","URL":"mailto:news@vantrel.example"},)"
               R"({"Kind":"OpenURL","URL":"https://vantrel.example/news"},{"Kind":"Skip"}]},)"
               R"("SecondaryButton":{"Caption":"Later","Actions":[]},"CloseActions":[]}]})");
  Start();
  std::vector<std::string> dialogs;
  ASSERT_TRUE(WaitFor([&] { return !(dialogs = MessageDialogs()).empty(); }));
  // The primary button has the focus.
  Type(dialogs.front(), "Return");
  ASSERT_TRUE(WaitFor([&] { return MessageDialogs().empty(); }));
  ASSERT_TRUE(WaitFor([&] { return Config()["LastSeenID"] == "welcome-1"; }));
  // Only the web address went to the browser.
  ASSERT_TRUE(WaitFor([&] { return !Opened().empty(); }));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(Opened(), std::vector<std::string>{"https://vantrel.example/news"});
  Quit(MainWindow());

  Start();
  const std::string main = MainWindow();
  ASSERT_FALSE(main.empty());
  ASSERT_TRUE(WaitFor([&] {
    int asked = 0;
    for (const std::string& line : service_->Requests())
      if (line.find("last_seen_uid=welcome-1") != std::string::npos) ++asked;
    return asked == 1;
  }));
  // Time for an answer and its icon to arrive, had anything been shown.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  EXPECT_TRUE(MessageDialogs().empty());
  Quit(main);
}

// The running instance owns the download folder: at its start it removes what an earlier run
// left there (never through a link); a later launch, which hands its document over, removes
// nothing.
TEST_F(OnlineProgram, TheRunningInstanceClearsTheDownloadsAnEarlierRunLeft) {
  WriteConfig(R"({"CheckForUpdate":false})");
  StartService(R"({"update":{},"messages":[]})");
  const std::string downloads = home_ + "/Vantrel/Viewer/Downloads/";
  ::Run("mkdir -p -m 0700 '" + downloads + "'");
  for (const char* name : {"old.json", "old.json.0a1b2c3d4e5f.part"})
    ASSERT_TRUE(base::WriteFileAtomically(downloads + name, "[1]").ok());
  ASSERT_EQ(symlink(document_.c_str(), (downloads + "link.json").c_str()), 0);
  Start();
  ASSERT_FALSE(MainWindow().empty());
  EXPECT_FALSE(base::PathExists(downloads + "old.json"));
  EXPECT_FALSE(base::PathExists(downloads + "old.json.0a1b2c3d4e5f.part"));
  struct stat info {};
  EXPECT_EQ(lstat((downloads + "link.json").c_str(), &info), 0);
  EXPECT_TRUE(base::IsRegularFile(document_));

  ASSERT_TRUE(base::WriteFileAtomically(downloads + "shown.json", "[2]").ok());
  const pid_t later = Launch();
  ASSERT_GT(later, 0);
  int status = -1;
  ASSERT_TRUE(WaitFor([&] { return waitpid(later, &status, WNOHANG) == later; }));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(base::PathExists(downloads + "shown.json"));
}

// A message that says the running version is no longer supported ends the program once closed,
// and the program leaves as the last window's close would: placement saved.
TEST_F(OnlineProgram, ForcedUpdateMessageEndsTheProgramWithItsStateSaved) {
  WriteConfig(R"({"CheckForUpdate":false})");
  StartService(R"({"update":{},"messages":[{"UID":"update-9","Title":"Update required",)"
               R"("Description":"This version is no longer supported.",)"
               R"("Action":{"Kind":"Update","MinVersion":"999.0","Version":"999.0"},)"
               R"("Icon":{"OneX":{"LnxURL":")" + StaticUrl("icon.png") +
               R"("}},"PrimaryButton":{"Caption":"OK","Actions":[{"Kind":"Nothing"}]},)"
               R"("CloseActions":[]}]})");
  Start();
  const std::string main = MainWindow();
  std::vector<std::string> dialogs;
  ASSERT_TRUE(WaitFor([&] { return !(dialogs = MessageDialogs()).empty(); }));
  // Stored before the dialog shows.
  EXPECT_EQ(Config()["UpdateInformation"]["MinVersion"], "999.0");
  // Moved while the dialog is open: only the shut-down can save this placement.
  ::Run("xdotool windowmove --sync " + main + " 37 41");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  Type(dialogs.front(), "Return");
  EXPECT_EQ(ExitStatus(), 0);
  EXPECT_EQ(Config()["Window"]["Left"], 37);
  EXPECT_EQ(Config()["Window"]["Top"], 41);
}

// The stored answer of an earlier run ends the next start before its window shows: the
// placement the user left stays as it was.
TEST_F(OnlineProgram, StoredForcedUpdateEndsTheStartWithThePlacementKept) {
  StartService(R"({"update":{},"messages":[]})");
  WriteConfig(R"({"CheckForUpdate":false,"Window":{"Left":123,"Top":77,"Width":640,)"
              R"("Height":480},"UpdateInformation":{"MinVersion":"999.0","Version":"999.0",)"
              R"("URL":")" + StaticUrl("download") + R"("}})");
  Start();
  std::vector<std::string> warnings;
  ASSERT_TRUE(WaitFor([&] { return !(warnings = Windows(pid_, "out of date")).empty(); }));
  Type(warnings.front(), "Return");
  EXPECT_EQ(ExitStatus(), 0);
  EXPECT_EQ(Config()["Window"]["Left"], 123);
  EXPECT_EQ(Config()["Window"]["Top"], 77);
  EXPECT_EQ(Config()["Window"]["Width"], 640);
}

// The forced update that the start-up check brings is centred over the window, though the
// window system may not yet have confirmed the window's placement when it comes.
TEST_F(OnlineProgram, ForcedUpdateAtStartUpIsCentredOverTheWindow) {
  StartService(R"({"update":{"min_version":"999.0","version":"999.0","url":""},"messages":[]})");
  Start();
  std::vector<std::string> warnings;
  ASSERT_TRUE(
      WaitFor([&] { return !(warnings = Windows(pid_, "^Version is out of date!$")).empty(); }));
  const std::string main = MainWindow();
  ASSERT_FALSE(main.empty());
  // Where the window settles, which the dialog does not follow.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const auto [main_x, main_y] = Middle(main);
  const auto [warning_x, warning_y] = Middle(warnings.front());
  EXPECT_NEAR(warning_x, main_x, 1);
  EXPECT_NEAR(warning_y, main_y, 1);
  Type(warnings.front(), "Return");
  EXPECT_EQ(ExitStatus(), 0);
}

// So is the question of a newer version that Check For Update asks.
TEST_F(OnlineProgram, UpdateQuestionIsCentredOverTheWindow) {
  StartService(R"({"update":{"min_version":"0.0.0.1","version":"99.0.0.1","url":""},)"
               R"("messages":[]})");
  WriteConfig(R"({"CheckForUpdate":false})");
  Start();
  const std::string main = MainWindow();
  ASSERT_FALSE(main.empty());
  CheckForUpdate(main);
  std::vector<std::string> asked;
  ASSERT_TRUE(WaitFor([&] {
    return !(asked = Windows(pid_, "^A new version of Vantrel JSON Viewer is available$")).empty();
  }));
  const auto [main_x, main_y] = Middle(main);
  const auto [asked_x, asked_y] = Middle(asked.front());
  EXPECT_NEAR(asked_x, main_x, 1);
  EXPECT_NEAR(asked_y, main_y, 1);
  Type(asked.front(), "Escape");
  ASSERT_TRUE(WaitFor([&] { return Windows(pid_, "available").empty(); }));
  Quit(main);
}

}  // namespace
