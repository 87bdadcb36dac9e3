// The running instance's side of a hand-over: a message that arrives while a nested loop runs (a
// dialog, a load) waits in the queue and is opened once the program is back in its main loop;
// the received list opens in a new window, cascaded from the newest, after the settings were
// saved, and only when its first item names an existing file or folder. Once the instance ends,
// what it took and did not open goes elsewhere, and a later launch takes the channel over.
#include "app/one_instance.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/main_form.h"
#include "app/window_list.h"
#include "base/local_channel.h"
#include "base/main_loop_timer.h"
#include "shell_fixture.h"
#include "widgets/application.h"
#include "widgets/screen.h"

namespace app_test {
namespace {

using Params = std::vector<std::string>;

class OneInstanceTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    // The private configuration folder stands in for the runtime folder.
    setenv("XDG_RUNTIME_DIR", ConfigFolder().c_str(), 1);
  }
  void TearDown() override {
    unsetenv("XDG_RUNTIME_DIR");
    ShellTest::TearDown();
  }
};

TEST_F(OneInstanceTest, AHandOverDuringANestedLoopWaitsForTheMainLoop) {
  app::TOneInstance running("ViewerTestInstance");
  ASSERT_EQ(running.Start(), app::TOneInstance::Role::kServer);
  EXPECT_TRUE(running.IsServer());
  std::vector<Params> received;
  running.OnReceivedParams = [&](const Params& params) { received.push_back(params); };

  app::TOneInstance later("ViewerTestInstance");
  ASSERT_EQ(later.Start(), app::TOneInstance::Role::kClient);
  EXPECT_TRUE(later.IsClient());

  widgets::EventLoop main_loop;
  bool opened_inside_nested_loop = true;
  base::MainLoopTimer start(1);
  start.OnTimer = [&] {
    start.SetEnabled(false);
    // As a dialog would: a nested loop, during which two launches hand their parameters over.
    widgets::EventLoop nested;
    base::MainLoopTimer end(400);
    end.OnTimer = [&] { nested.Quit(); };
    end.SetEnabled(true);
    EXPECT_TRUE(later.PostParams({"/x/a.json", "b, \"c\".json"}));
    EXPECT_TRUE(later.PostParams({}));
    nested.Run();
    opened_inside_nested_loop = !received.empty();
    EXPECT_EQ(running.QueuedMessages(), 2u);
  };
  start.SetEnabled(true);
  base::MainLoopTimer watch(20);
  int turns = 0;
  watch.OnTimer = [&] {
    if (received.size() == 2 || ++turns > 3000) main_loop.Quit();
  };
  watch.SetEnabled(true);
  main_loop.Run();

  EXPECT_FALSE(opened_inside_nested_loop);
  EXPECT_EQ(received, (std::vector<Params>{{"/x/a.json", "b, \"c\".json"}, {}}));
  EXPECT_EQ(running.QueuedMessages(), 0u);
}

// No command line holds a zero byte; a text with one is refused whole, wherever the byte stands,
// and the channel goes on serving.
TEST_F(OneInstanceTest, AHandedOverNameHoldingAZeroByteIsRefused) {
  app::TOneInstance running("ViewerTestInstance");
  ASSERT_EQ(running.Start(), app::TOneInstance::Role::kServer);
  running.IsFree = [] { return true; };
  std::vector<Params> received;
  running.OnReceivedParams = [&](const Params& params) { received.push_back(params); };
  using namespace std::string_literals;
  for (const std::string& text :
       {"\"/x/a.json\0.txt\""s, "/x/a.json\0"s, "\0/x/a.json"s, "/x/a.json,\"b\0\",c"s}) {
    EXPECT_EQ(base::SendLocalMessage(running.ChannelPath(), text, std::chrono::seconds(5)),
              base::LocalSendResult::kSent);
  }
  ASSERT_EQ(base::SendLocalMessage(running.ChannelPath(), "/x/b.json", std::chrono::seconds(5)),
            base::LocalSendResult::kSent);
  EXPECT_TRUE(PumpUntil([&] { return !received.empty(); }));
  Pump();
  EXPECT_EQ(received, std::vector<Params>{{"/x/b.json"}});
  EXPECT_EQ(running.QueuedMessages(), 0u);
}

// Texts taken while the instance could not open them (queued behind a nested loop, or still on
// their way to the main loop) are handed on when it ends, in the order they were taken; the
// channel is free at once, and a launch that found the instance before it ended takes it over.
TEST_F(OneInstanceTest, TextsTakenButNotOpenedAreHandedOnWhenTheInstanceEnds) {
  app::TOneInstance running("ViewerTestInstance");
  ASSERT_EQ(running.Start(), app::TOneInstance::Role::kServer);
  running.IsFree = [] { return false; };
  std::vector<Params> received, unopened;
  running.OnReceivedParams = [&](const Params& params) { received.push_back(params); };
  running.OnUnopened = [&](const Params& params) { unopened.push_back(params); };
  app::TOneInstance later("ViewerTestInstance");
  ASSERT_EQ(later.Start(), app::TOneInstance::Role::kClient);

  EXPECT_TRUE(later.PostParams({"/x/queued.json", "b"}));
  ASSERT_TRUE(PumpUntil([&] { return running.QueuedMessages() == 1; }));
  // Taken, not yet on the main loop.
  EXPECT_TRUE(later.PostParams({"/x/on its way.json"}));
  app::EndHandOvers();

  EXPECT_EQ(unopened, (std::vector<Params>{{"/x/queued.json", "b"}, {"/x/on its way.json"}}));
  EXPECT_FALSE(running.IsServer());
  EXPECT_EQ(running.QueuedMessages(), 0u);
  Pump();
  EXPECT_TRUE(received.empty());
  // The launch opens its own window, as the running instance now.
  EXPECT_FALSE(later.PostParams({"/x/late.json"}));
  EXPECT_TRUE(later.IsServer());
  EXPECT_FALSE(later.IsClient());
  // The end is the new running instance's now, with nothing to hand on.
  app::EndHandOvers();
  EXPECT_FALSE(later.IsServer());
  EXPECT_EQ(unopened.size(), 2u);
}

// The instance ends when its last window closes, from that moment on: a text it took a moment
// before and had no chance to open is not lost with it.
TEST_F(OneInstanceTest, ClosingTheLastWindowHandsOnWhatWaitsToOpen) {
  app::TOneInstance running("ViewerTestInstance");
  ASSERT_EQ(running.Start(), app::TOneInstance::Role::kServer);
  std::vector<Params> unopened;
  running.OnUnopened = [&](const Params& params) { unopened.push_back(params); };
  running.OnReceivedParams = [](const Params&) { ADD_FAILURE() << "opened in an ending instance"; };
  app::TMainForm* first = app::CreateMainWindow();
  app::TMainForm* second = app::CreateMainWindow();
  // A load runs: the hand-over waits for it.
  running.IsFree = [] { return false; };
  app::TOneInstance later("ViewerTestInstance");
  ASSERT_EQ(later.Start(), app::TOneInstance::Role::kClient);
  ASSERT_TRUE(later.PostParams({"/x/a.json"}));
  ASSERT_TRUE(PumpUntil([&] { return running.QueuedMessages() == 1; }));

  // Another window still open: the instance goes on, and so does the hand-over.
  ASSERT_TRUE(first->Close());
  EXPECT_TRUE(running.IsServer());
  EXPECT_TRUE(unopened.empty());
  ASSERT_TRUE(second->Close());
  EXPECT_TRUE(application->Terminated());
  EXPECT_EQ(unopened, std::vector<Params>{{"/x/a.json"}});
  EXPECT_FALSE(running.IsServer());
}

TEST_F(OneInstanceTest, ReceivedParametersOpenInANewWindowAfterTheSettingsAreSaved) {
  widgets::SetFakeMonitorsForTesting({{{0, 0, 1280, 1024}, 144}});
  const std::string a = WriteFile("a.json", R"({"a": 1})");
  const std::string b = WriteFile("b.json", "[2]");
  app::TMainForm* first = app::CreateMainWindow();
  app::PlaceNewWindow(*first);

  // Nothing opens when the first item is no existing file or folder, whatever follows.
  for (const Params& params : {Params{}, Params{""}, Params{a + ".missing", b},
                               Params{"https://example.com/a.json", a}}) {
    app::ReceiveParams(params);
    EXPECT_EQ(app::WindowList::Count(), 1u) << ::testing::PrintToString(params);
  }

  // A preference changed in memory only: the new window reads Config.json, which must hold it.
  app::Settings().View.StatusBar = false;
  app::ReceiveParams({a, b});
  ASSERT_EQ(app::WindowList::Count(), 2u);
  app::TMainForm* opened = app::LastMainForm();
  EXPECT_EQ(opened->Caption(), "a.json, ... - Vantrel JSON Viewer");
  EXPECT_FALSE(opened->StatusBar().Visible());
  std::ifstream in(ConfigFile());
  std::stringstream config;
  config << in.rdbuf();
  EXPECT_NE(config.str().find("\"StatusBar\": false"), std::string::npos) << config.str();
  // 24 pixels at 144 per inch, right of and below the newest window.
  EXPECT_EQ(opened->RequestedBounds().left, first->RequestedBounds().left + 36);
  EXPECT_EQ(opened->RequestedBounds().top, first->RequestedBounds().top + 36);
}

}  // namespace
}  // namespace app_test
