// The web-service wrapper: the update decision with its dialogs (a recording double stands in
// for the shell), the start-up requests and the usage report as vantrel-service receives them.
#include "online/api_wrapper.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "base/main_loop.h"
#include "main_loop_test_util.h"
#include "online/device_identity.h"
#include "online/service_process.h"

namespace online {
namespace {

// Records what the wrapper asks of the shell and gives the user's answers.
class RecordingShell final : public UpdateShell {
 public:
  // Each shell call is appended as "kind: title | text", so a test compares the whole sequence,
  // order included.
  void ShowInformation(const std::string& title, const std::string& text) override {
    calls.push_back("information: " + title + " | " + text);
  }
  bool AskYesNo(const std::string& title, const std::string& text) override {
    calls.push_back("question: " + title + " | " + text);
    // Returns the preset answer, true unless a test changes it; the user's "no" is simulated by
    // setting it to false.
    return answer_yes;
  }
  bool ShowWarning(const std::string& title, const std::string& text) override {
    calls.push_back("warning: " + title + " | " + text);
    // The warning's OK answer is preset in the same way through answer_ok.
    return answer_ok;
  }
  void OpenURL(const std::string& url) override { calls.push_back("open: " + url); }
  void ShowUpdateAvailable() override { calls.push_back("update available"); }
  void Terminate() override { calls.push_back("terminate"); }

  std::vector<std::string> calls;
  bool answer_yes = true;
  bool answer_ok = true;
};

constexpr char kRunning[] = "3.3.0.604";
const std::string kNoUpdateDialog =
    "information: Vantrel JSON Viewer update | You have the latest version of the Vantrel JSON "
    "Viewer.";
// Built from the wrapper's own failure text, so the test does not repeat that wording.
const std::string kFailedDialog =
    std::string("information: Vantrel JSON Viewer update | ") + kUpdateCheckFailedText;
const std::string kQuestion =
    "question: A new version of Vantrel JSON Viewer is available | Vantrel Viewer 3.10.0.1 is "
    "now available. Would you like to get the update right now?";
const std::string kForcedDialog =
    "warning: Version is out of date! | Sorry, your version of the Vantrel JSON Viewer is no "
    "longer supported. Please update to the latest version.";

class WrapperFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { base::MarkMainThread(); }
  // folder_ is declared before settings_, so it is already constructed when Folder() assigns to it
  // while settings_ is being initialised.
  WrapperFixture() : settings_(Folder()) {
    settings_.Version = kRunning;
    settings_.ID = "installation";
  }
  // Removes the temporary folder along with the log file and any settings written into it.
  ~WrapperFixture() override { std::system(("rm -rf '" + folder_ + "'").c_str()); }

  std::unique_ptr<TAPIWrapper> MakeWrapper(const std::string& base_url) {
    VantrelApiOptions options;
    options.base_url = base_url;
    // The log file sits inside the temporary folder, and the device identifier is the fixed
    // "device" that later tests expect in requests.
    return std::make_unique<TAPIWrapper>(settings_, shell_, options, folder_ + "/Log.json",
                                         "device");
  }
  // All five members as strings, with "m" as the message and a fixed URL that the expected "open:"
  // calls repeat.
  static std::string UpdateAnswer(const std::string& version, const std::string& minimum) {
    return R"({"min_version":")" + minimum + R"(","version":")" + version +
           R"(","message":"m","url":"https://v.example/get","device":"Linux"})";
  }

  const std::string& Folder() {
    // mkdtemp replaces the XXXXXX in place, so each fixture gets its own folder.
    char folder[] = "/tmp/vantrel-wrapper-XXXXXX";
    folder_ = mkdtemp(folder);
    return folder_;
  }

  std::string folder_;
  app::TVantrelViewerSettings settings_;
  RecordingShell shell_;
};

TEST_F(WrapperFixture, UpdateDecisionTable) {
  struct Case {
    const char* name;
    int status;
    std::string body;
    bool manual;
    std::vector<std::string> calls;
  };
  // Latest equals the running version and the minimum is lower: nothing to offer, and only a
  // manual check says so.
  const std::string latest_is_running = UpdateAnswer(kRunning, "3.0");
  const std::string newer = UpdateAnswer("3.10.0.1", "3.0");
  const std::string forced = UpdateAnswer("3.10.0.1", "3.4");
  const std::vector<Case> cases = {
      {"latest, automatic", 200, latest_is_running, false, {}},
      {"latest, manual", 200, latest_is_running, true, {kNoUpdateDialog}},
      {"older answer, manual", 200, UpdateAnswer("3.3.0.1", "3.0"), true, {kNoUpdateDialog}},
      {"optional, automatic", 200, newer, false, {"update available"}},
      {"optional, manual", 200, newer, true,
       {kQuestion, "open: https://v.example/get", "update available"}},
      {"forced, automatic", 200, forced, false,
       {kForcedDialog, "open: https://v.example/get", "terminate"}},
      {"forced, manual", 200, forced, true,
       {kForcedDialog, "open: https://v.example/get", "terminate"}},
      {"empty object, manual", 200, "{}", true, {kNoUpdateDialog}},
      // No usable answer: silent when automatic, "could not be made" when asked for.
      {"no answer, automatic", 0, "", false, {}},
      {"no answer, manual", 0, "", true, {kFailedDialog}},
      {"error status, manual", 500, newer, true, {kFailedDialog}},
      {"malformed, automatic", 200, "<html>", false, {}},
      {"malformed, manual", 200, "<html>", true, {kFailedDialog}},
      {"empty body, manual", 200, "", true, {kFailedDialog}},
      {"wrong member type, manual", 200, R"({"version":3.4})", true, {kFailedDialog}},
  };
  // An empty base URL: no request goes out; RequestDone is called directly, as if a request had
  // finished.
  auto wrapper = MakeWrapper("");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    shell_.calls.clear();
    // Stored answers and the manual flag are reset, so one case cannot affect the next.
    settings_.UpdateInformation = {};
    wrapper->ManualCheck = c.manual;
    // A status of 0 stands for a request that got no answer; passing the wrapper as the last
    // argument marks the answer as its own.
    wrapper->RequestDone("update?device=Linux", c.body, c.status, wrapper.get());
    EXPECT_EQ(shell_.calls, c.calls);
    // Only cases that end with a single dialog are checked for the cleared flag; the optional
    // manual case shows three calls and is not checked.
    if (c.manual && c.calls.size() == 1) {
      EXPECT_FALSE(wrapper->ManualCheck);
    }
  }
}

TEST_F(WrapperFixture, AnswersAreStoredOnlyFromUsableStatus200) {
  auto wrapper = MakeWrapper("");
  wrapper->RequestDone("update?device=Linux", UpdateAnswer("3.10.0.1", "3.0"), 200, wrapper.get());
  const app::TVantrelUpdateInformation& info = settings_.UpdateInformation;
  EXPECT_EQ(info.Version, "3.10.0.1");
  EXPECT_EQ(info.MinVersion, "3.0");
  EXPECT_EQ(info.Message, "m");
  EXPECT_EQ(info.URL, "https://v.example/get");
  // An error status keeps what was stored; a malformed answer empties it.
  wrapper->RequestDone("update?device=Linux", "{}", 500, wrapper.get());
  EXPECT_EQ(info.Version, "3.10.0.1");
  wrapper->RequestDone("update?device=Linux", "[1]", 200, wrapper.get());
  EXPECT_EQ(info.Version, "");
  EXPECT_EQ(info.URL, "");
  // Answers for another requester are not ours.
  int other = 0;
  // The requester is the address of a local int, not the wrapper; if this answer were taken, its
  // minimum of 9.0 would force an update and record "terminate".
  wrapper->RequestDone("update?device=Linux", UpdateAnswer("9.0", "9.0"), 200, &other);
  EXPECT_EQ(info.Version, "");
  EXPECT_TRUE(std::find(shell_.calls.begin(), shell_.calls.end(), "terminate") ==
              shell_.calls.end());
}

TEST_F(WrapperFixture, TheQuestionAnsweredNoOpensNothing) {
  auto wrapper = MakeWrapper("");
  // With both answers false, the question opens nothing yet still reports the update, and the
  // forced warning opens nothing yet still terminates.
  shell_.answer_yes = false;
  shell_.answer_ok = false;
  wrapper->ManualCheck = true;
  wrapper->RequestDone("update?device=Linux", UpdateAnswer("3.10.0.1", "3.0"), 200, wrapper.get());
  EXPECT_EQ(shell_.calls, (std::vector<std::string>{kQuestion, "update available"}));
  shell_.calls.clear();
  wrapper->RequestDone("update?device=Linux", UpdateAnswer("3.10.0.1", "3.4"), 200, wrapper.get());
  EXPECT_EQ(shell_.calls, (std::vector<std::string>{kForcedDialog, "terminate"}));
}

TEST_F(WrapperFixture, MessageAnswersGoToTheHookAsSent) {
  auto wrapper = MakeWrapper("");
  std::vector<std::string> received;
  wrapper->OnMessagesReceived = [&](const std::string& response) { received.push_back(response); };
  // Only a status 200 answer to "message" reaches the hook, with its body unchanged; a failed
  // status, no answer and another target do not.
  wrapper->RequestDone("message", R"([{"uid":"m1"}])", 200, wrapper.get());
  wrapper->RequestDone("message", "broken", 500, wrapper.get());
  wrapper->RequestDone("message", "[]", 0, wrapper.get());
  wrapper->RequestDone("event2", "{}", 200, wrapper.get());
  EXPECT_EQ(received, (std::vector<std::string>{R"([{"uid":"m1"}])"}));
  EXPECT_TRUE(shell_.calls.empty());
}

TEST_F(WrapperFixture, StartUpSendsTheThreeRequestsAndHandsTheMessagesOn) {
  // The service process replies from this canned configuration: one update answer and one message.
  test_util::ServiceProcess service(
      R"({"update":{"version":"3.10.0.1","min_version":"3.0","url":"https://v.example/get"},)"
      R"("messages":[{"uid":"m1"}]})");
  auto wrapper = MakeWrapper(service.BaseUrl());
  std::string messages;
  wrapper->OnMessagesReceived = [&](const std::string& response) { messages = response; };
  // LastSeenID is sent as last_seen_uid in the body of the message request.
  settings_.LastSeenID = "m0";
  wrapper->StartUp();
  // Runs the main context until the message body has arrived, the shell has been called and the
  // service has recorded all three requests.
  ASSERT_TRUE(test_util::RunLoopUntil([&] {
    return !messages.empty() && !shell_.calls.empty() && service.Requests().size() == 3;
  })) << "messages " << messages << ", shell calls " << shell_.calls.size() << ", requests "
      << service.Requests().size();
  EXPECT_EQ(messages, R"([{"uid":"m1"}])");
  EXPECT_EQ(shell_.calls, (std::vector<std::string>{"update available"}));
  std::vector<std::string> targets;
  for (const std::string& line : service.Requests()) {
    // The service records each request as one JSON line with method, target and body.
    const nlohmann::json request = nlohmann::json::parse(line);
    targets.push_back(request["method"].get<std::string>() + " " +
                      request["target"].get<std::string>());
    if (request["target"] == "/api/message") {
      EXPECT_EQ(request["body"], std::string("app_id=") + kApplicationID +
                                     "&uid=installation&device_id=device&last_seen_uid=m0&os=Linux");
    }
  }
  // Sorted, because the three requests may reach the service in any order.
  std::sort(targets.begin(), targets.end());
  EXPECT_EQ(targets, (std::vector<std::string>{"GET /api/update?device=Linux", "POST /api/event2",
                                               "POST /api/message"}));

  // Without CheckForUpdate only the message request and the report go out.
  settings_.CheckForUpdate = false;
  wrapper->StartUp();
  // Two more requests make five; the wait for no running requests, followed by the count check,
  // shows that no update request arrived late.
  ASSERT_TRUE(test_util::RunLoopUntil([&] { return service.Requests().size() == 5; }));
  test_util::RunLoopUntil([&] { return wrapper->API().RunningRequests() == 0; });
  EXPECT_EQ(service.Requests().size(), 5u);
}

TEST_F(WrapperFixture, UsageReportCarriesTheLogOnlyWhileLoggingIsOne) {
  test_util::ServiceProcess service(R"({"update":{},"messages":[]})");
  auto wrapper = MakeWrapper(service.BaseUrl());
  const std::string log = R"([{"Task":"Load","Time":15,"DataLength":1234}])";
  const std::string log_path = folder_ + "/Log.json";
  size_t reports = 0;
  // Logging values 1, 0 and 2: the log is sent only for 1, but the file is read and deleted on
  // every round.
  for (const int logging : {1, 0, 2}) {
    SCOPED_TRACE(logging);
    settings_.Logging = logging;
    // Written again each round, because each report deletes it.
    std::ofstream(log_path) << log;
    wrapper->SendUsageReport();
    // Read and deleted at once, before the request is answered.
    EXPECT_FALSE(std::ifstream(log_path).good());
    ASSERT_TRUE(test_util::RunLoopUntil([&] { return service.Reports().size() == reports + 1; }));
    // ordered_json keeps the members in the order they were sent, so the order of the member names
    // can be checked.
    const nlohmann::ordered_json report =
        nlohmann::ordered_json::parse(service.Reports()[reports++]);
    EXPECT_EQ(report["uid"], kApplicationID);
    EXPECT_EQ(report["view"], "Main");
    EXPECT_EQ(report["event"], "Open");
    const nlohmann::ordered_json& data = report["data"];
    std::vector<std::string> members;
    for (const auto& member : data.items()) members.push_back(member.key());
    EXPECT_EQ(members, (std::vector<std::string>{"ID", "DeviceID", "OS", "OSVersion", "Version",
                                                 "CPU", "Log"}));
    EXPECT_EQ(data["ID"], "installation");
    EXPECT_EQ(data["DeviceID"], "device");
    EXPECT_EQ(data["OS"], "Linux");
    EXPECT_EQ(data["Version"], kRunning);
    EXPECT_EQ(data["Log"], logging == 1 ? log : "");
  }
}

TEST(DeviceIdentifierTest, KeyedHashOfTheMachineIdNeverTheIdItself) {
  char folder[] = "/tmp/vantrel-device-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string file = std::string(folder) + "/machine-id";
  // A machine identifier with a trailing line feed, as such files are usually written.
  std::ofstream(file) << "0123456789abcdef0123456789abcdef\n";
  const std::string id = DeviceIdentifier(file);
  // 64 characters, the hex form of a SHA-256 result; the raw identifier must not appear in it.
  EXPECT_EQ(id.size(), 64u);
  EXPECT_EQ(id.find("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(DeviceIdentifier(file), id);  // stable
  // HMAC-SHA256("0123456789abcdef0123456789abcdef") keyed with the application identifier,
  // computed independently with: printf %s 0123...cdef | openssl dgst -sha256 -hmac KEY
  EXPECT_EQ(id, "2bde51a521ec92cce5074a7af2150145a4c1db16f42412d79328aa356fbb4299");
  // Both an empty file and a missing file give an empty identifier.
  std::ofstream(file) << "";
  EXPECT_EQ(DeviceIdentifier(file), "");
  EXPECT_EQ(DeviceIdentifier(std::string(folder) + "/none"), "");
  std::system(("rm -rf '" + std::string(folder) + "'").c_str());
}

}  // namespace
}  // namespace online
