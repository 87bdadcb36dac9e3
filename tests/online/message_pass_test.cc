// The in-app message pass against a dialog double: the filter table (kinds, versions, marks), the
// update information stored and saved before a dialog shows, the actions of each way of closing,
// Skip saving LastSeenID into Config.json, and a pass that ends when the program terminates.
#include "online/message_pass.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/model/viewer_settings.h"
#include "base/file_util.h"

namespace online {
namespace {

// Records what the pass does, in order, and answers each dialog from a script.
class FakeHost : public MessageHost {
 public:
  explicit FakeHost(const std::string& folder) : settings_(folder) {
    settings_.Load();
    settings_.Version = "3.3.0.604";
  }

  app::TVantrelViewerSettings& Settings() override { return settings_; }
  // Logs the stored update address before writing, so tests can tell whether UpdateInformation was
  // already filled when the save happened; a failed save fails the test.
  void SavePlacement() override {
    log.push_back("save");
    saved_update_information.push_back(settings_.UpdateInformation.URL);
    EXPECT_TRUE(settings_.Save());
  }
  void ShowUpdateAvailable() override { log.push_back("update-available"); }
  // Only sets the flag Terminating reports; stopping the pass is left to the code under test.
  void RequestTerminate() override {
    log.push_back("terminate");
    terminating_ = true;
  }
  bool Terminating() const override { return terminating_; }
  void OpenURL(const std::string& url) override { log.push_back("open " + url); }
  // on_dialog runs before the answer is looked up, so a test can inspect saved state while the
  // dialog would be open, request termination, or throw.
  int ShowMessageDialog(const TMSGItem& item) override {
    log.push_back("dialog " + item.UID);
    if (on_dialog) on_dialog(item);
    const auto it = answers.find(item.UID);
    // An unscripted UID answers 2, which runs the close actions.
    return it == answers.end() ? 2 : it->second;
  }

  std::vector<std::string> log;
  std::vector<std::string> saved_update_information;  // UpdateInformation.URL at each save
  std::map<std::string, int> answers;                 // dialog result per UID; 2 otherwise
  std::function<void(const TMSGItem&)> on_dialog;

 private:
  app::TVantrelViewerSettings settings_;
  bool terminating_ = false;
};

// Each test gets a new temporary folder ending in "/" and a host on it; TearDown destroys the host
// before removing the folder.
class MessagePassTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(base::MakeTempDirectory("message-pass-", &folder_).ok());
    folder_ += "/";
    host_ = std::make_unique<FakeHost>(folder_);
  }
  void TearDown() override {
    host_.reset();
    base::RemoveRecursively(folder_);
  }

  std::string folder_;
  std::unique_ptr<FakeHost> host_;
};

// An item of `kind` with the given versions and a primary button whose actions are `primary`.
std::string Item(const std::string& uid, const std::string& kind, const std::string& version = "",
                 const std::string& min_version = "",
                 const std::string& primary = R"([{"Kind": "Skip"}])",
                 const std::string& secondary = R"([{"Kind": "Nothing"}])",
                 const std::string& close = "[]") {
  // Version and MinVersion are written only when non-empty, so an empty argument omits the member
  // instead of storing an empty text.
  std::string action = R"({"Kind": ")" + kind + "\"";
  if (!version.empty()) action += R"(, "Version": ")" + version + "\"";
  if (!min_version.empty()) action += R"(, "MinVersion": ")" + min_version + "\"";
  action += "}";
  // Every item gets Description "about <uid>", which stored update information copies into
  // Message, plus one icon and both buttons; by default the primary button skips and the secondary
  // does nothing.
  return R"({"UID": ")" + uid + R"(", "Description": "about )" + uid + R"(", "Action": )" +
         action + R"(, "Icon": {"OneX": {"LnxURL": "http://127.0.0.1/i.png"}},
      "PrimaryButton": {"Caption": "Yes", "Actions": )" + primary +
         R"(}, "SecondaryButton": {"Caption": "No", "Actions": )" + secondary +
         R"(}, "CloseActions": )" + close + "}";
}

// A JSON array of `items`.
std::string Answer(const std::vector<std::string>& items) {
  std::string text = "[";
  // text.size() > 1 holds once anything follows "[", so commas go only between items and an empty
  // list gives "[]".
  for (const std::string& item : items) text += (text.size() > 1 ? "," : "") + item;
  return text + "]";
}

// Goes through the real reader; a rejected item fails the test and yields a default item, so later
// checks still run.
TMSGItem Read(const std::string& json) {
  TMSGItems items = JsonToMSGItems(Answer({json}));
  EXPECT_EQ(items.size(), 1u) << json;
  return items.empty() ? TMSGItem{} : items[0];
}

TEST_F(MessagePassTest, FilterTable) {
  struct Row {
    std::string item;
    std::string last_skip_version;
    std::string last_seen_id;
    bool shown;
  };
  // The running version is 3.3.0.604 throughout.
  const std::vector<Row> rows = {
      {Item("u", "Update", "3.3.0.605"), "", "", true},
      {Item("u", "Update", "3.3.0.604"), "", "", false},
      {Item("u", "Update", "3.3.0.6"), "", "", false},
      // Numeric order: 3.10 is newer than 3.3, and 3.3.0.6040 newer than 3.3.0.604.
      {Item("u", "Update", "3.10.0.1"), "", "", true},
      {Item("u", "Update", "3.3.0.6040"), "", "", true},
      {Item("u", "Update", "3.2.99.9999"), "", "", false},
      // A skipped version stays hidden until its minimum version is newer than the running one.
      {Item("u", "Update", "3.4"), "3.4", "", false},
      {Item("u", "Update", "3.4", "3.3.0.604"), "3.4", "", false},
      {Item("u", "Update", "3.4", "3.3.0.700"), "3.4", "", true},
      {Item("u", "Update", "3.4"), "3.4.0", "", true},
      // No versions at all: never shown. Only a minimum version: shown when it is newer.
      {Item("u", "Update"), "", "", false},
      {Item("u", "Update", "", "3.10"), "", "", true},
      // The seen mark hides messages, never update notices.
      {Item("u", "Update", "3.4"), "", "u", true},
      {Item("m", "Message"), "", "", true},
      {Item("m", "Message"), "", "m", false},
      {Item("m", "Message"), "", "M", true},
      {Item("m", "MessageWide"), "", "m", false},
      {Item("m", "MessageWide", "1.0"), "m", "x", true},
      {Item("", "Message"), "", "", false},
  };
  // Both marks are set on every row, so nothing carries over from the previous row; the rows show,
  // for instance, that skip mark "3.4.0" does not hide version "3.4".
  for (const Row& row : rows) {
    host_->Settings().LastSkipVersion = row.last_skip_version;
    host_->Settings().LastSeenID = row.last_seen_id;
    EXPECT_EQ(ShouldShowMessage(Read(row.item), host_->Settings()), row.shown)
        << row.item << " skip=" << row.last_skip_version << " seen=" << row.last_seen_id;
  }
}

TEST_F(MessagePassTest, ShowsItemsInOrderAndStoresUpdateInformationBeforeTheDialog) {
  const std::string answer =
      Answer({Item("m1", "Message"), Item("hidden", "Update", "1.0"),
              Item("up", "Update", "3.4", "3.0",
                   R"([{"Kind": "OpenURL", "URL": "https://a.example/1"}, {"Kind": "Nothing"},
                       {"Kind": "OpenURL", "URL": "https://a.example/2"}])"),
              R"({"UID": "broken"})", Item("m2", "MessageWide")});
  // "hidden" (1.0, older than the running version) and "broken" (rejected by the reader) never
  // reach a dialog; answer 0 runs each secondary button, which does nothing.
  host_->answers = {{"m1", 0}, {"up", 0}, {"m2", 0}};
  host_->on_dialog = [&](const TMSGItem& item) {
    if (item.UID != "up") return;
    // Stored and saved before the dialog shows: Config.json already holds it.
    const app::TVantrelUpdateInformation& info = host_->Settings().UpdateInformation;
    EXPECT_EQ(info.Version, "3.4");
    EXPECT_EQ(info.MinVersion, "3.0");
    EXPECT_EQ(info.Message, "about up");
    // Of the primary button's two OpenURL actions, the later address is the one stored.
    EXPECT_EQ(info.URL, "https://a.example/2");
    // A fresh settings object read from disk proves the save finished before the dialog opened.
    app::TVantrelViewerSettings reread(folder_);
    reread.Load();
    EXPECT_EQ(reread.UpdateInformation.URL, "https://a.example/2");
  };
  ShowMessages(answer, *host_);
  // The only save comes from storing the update before its dialog, and update-available follows
  // the update's dialog even though its secondary button does nothing.
  EXPECT_EQ(host_->log, (std::vector<std::string>{"dialog m1", "save", "dialog up",
                                                  "update-available", "dialog m2"}));
  // Messages store nothing.
  EXPECT_EQ(host_->saved_update_information, (std::vector<std::string>{"https://a.example/2"}));
}

TEST_F(MessagePassTest, UpdateWithoutOpenURLStoresAnEmptyAddress) {
  // An old address is set first to show that an update without OpenURL clears it rather than
  // keeping it.
  host_->Settings().UpdateInformation.URL = "https://old.example/";
  StoreUpdateInformation(Read(Item("up", "Update", "3.4", "", R"([{"Kind": "Skip"}])")), *host_);
  EXPECT_EQ(host_->Settings().UpdateInformation.URL, "");
  EXPECT_EQ(host_->log, (std::vector<std::string>{"save"}));
}

TEST_F(MessagePassTest, EachWayOfClosingRunsItsOwnActions) {
  const TMSGItem item = Read(Item("m", "Message", "", "",
                                  R"([{"Kind": "OpenURL", "URL": "https://p/1"},
                                      {"Kind": "OpenURL", "URL": "https://p/2"}])",
                                  R"([{"Kind": "OpenURL", "URL": "https://s/"}])",
                                  R"([{"Kind": "OpenURL", "URL": "https://c/"}])"));
  // Result 1 runs the primary actions, 0 the secondary, 2 the close actions, and any other value
  // runs none; within a button, actions run in order.
  const std::vector<std::pair<int, std::vector<std::string>>> table = {
      {1, {"open https://p/1", "open https://p/2"}},
      {0, {"open https://s/"}},
      {2, {"open https://c/"}},
      {-1, {}},
      {3, {}},
  };
  for (const auto& [result, expected] : table) {
    host_->log.clear();
    ApplyMessageActions(result, item, *host_);
    EXPECT_EQ(host_->log, expected) << result;
  }
}

TEST_F(MessagePassTest, SkipSavesLastSeenIDSoTheNextStartShowsNothing) {
  const std::string answer = Answer({Item("m1", "Message")});
  host_->answers = {{"m1", 1}};  // the primary button holds the Skip action
  ShowMessages(answer, *host_);
  // Skip stores m1 as LastSeenID and saves it.
  EXPECT_EQ(host_->log, (std::vector<std::string>{"dialog m1", "save"}));

  // The next start reads Config.json and the same answer shows no dialog.
  FakeHost next(folder_);
  // The new host loaded Config.json in its constructor, so the mark written by the first pass is
  // already there.
  EXPECT_EQ(next.Settings().LastSeenID, "m1");
  ShowMessages(answer, next);
  EXPECT_TRUE(next.log.empty());

  // A button without Skip leaves the mark alone: the item comes back.
  FakeHost other(folder_);
  // Answer 0 runs m2's secondary Nothing, so no save happens and the mark read from disk stays m1.
  other.answers = {{"m2", 0}};
  ShowMessages(Answer({Item("m2", "Message")}), other);
  EXPECT_EQ(other.Settings().LastSeenID, "m1");
}

TEST_F(MessagePassTest, SkipOnAnUpdateAlsoSkipsItsVersion) {
  const TMSGItem item =
      Read(Item("up", "Update", "3.5", "", R"([{"Kind": "Skip"}, {"Kind": "Skip"}])"));
  // Each Skip saves on its own, giving two saves; on an update, Skip also records Version 3.5 as
  // the skipped version, after which the filter hides the item.
  ApplyMessageActions(1, item, *host_);
  EXPECT_EQ(host_->Settings().LastSeenID, "up");
  EXPECT_EQ(host_->Settings().LastSkipVersion, "3.5");
  EXPECT_EQ(host_->log, (std::vector<std::string>{"save", "save", "update-available"}));
  EXPECT_FALSE(ShouldShowMessage(item, host_->Settings()));
}

TEST_F(MessagePassTest, ForcedUpdateEndsTheProgramAfterItsDialogAndShowsNoMore) {
  host_->Settings().LastSkipVersion = "3.4";
  const std::string answer =
      Answer({Item("forced", "Update", "3.4", "3.3.1"), Item("after", "Message")});
  host_->answers = {{"forced", 0}};
  ShowMessages(answer, *host_);
  EXPECT_EQ(host_->log, (std::vector<std::string>{"save", "dialog forced", "update-available",
                                                  "terminate"}));
}

TEST_F(MessagePassTest, TerminateRequestedWhileADialogIsOpenEndsThePass) {
  // Another request's forced outcome arrives inside the dialog's loop.
  const std::string answer = Answer({Item("m1", "Message"), Item("m2", "Message")});
  host_->answers = {{"m1", 1}};
  // Terminating during m1's dialog stops the pass before m1's primary Skip runs, so LastSeenID
  // stays empty and m2 never shows.
  host_->on_dialog = [&](const TMSGItem&) { host_->RequestTerminate(); };
  ShowMessages(answer, *host_);
  EXPECT_EQ(host_->log, (std::vector<std::string>{"dialog m1", "terminate"}));
  EXPECT_EQ(host_->Settings().LastSeenID, "");
}

TEST_F(MessagePassTest, AFaultWhileOneItemIsShownDropsOnlyThatItem) {
  const std::string answer = Answer({Item("m1", "Message"), Item("m2", "Message")});
  host_->answers = {{"m1", 1}, {"m2", 1}};
  // The throw escapes the host's dialog; ShowMessages drops m1, whose Skip never runs, and goes on
  // to m2, whose Skip saves LastSeenID m2.
  host_->on_dialog = [](const TMSGItem& item) {
    if (item.UID == "m1") throw std::runtime_error("dialog failed");
  };
  ShowMessages(answer, *host_);
  EXPECT_EQ(host_->log, (std::vector<std::string>{"dialog m1", "dialog m2", "save"}));
  EXPECT_EQ(host_->Settings().LastSeenID, "m2");
}

TEST_F(MessagePassTest, EmptyOrBrokenAnswersChangeNothing) {
  // An empty array, empty text, text that is not JSON, an object, and an array whose only item is
  // rejected all show nothing and save nothing.
  for (const char* answer : {"[]", "", "not json", "{}", "[{\"UID\": 1}]"}) {
    ShowMessages(answer, *host_);
    EXPECT_TRUE(host_->log.empty()) << answer;
  }
  // Neither the host's Load nor a pass with nothing to show creates Config.json.
  EXPECT_FALSE(base::PathExists(folder_ + "Config.json"));
}

}  // namespace
}  // namespace online
