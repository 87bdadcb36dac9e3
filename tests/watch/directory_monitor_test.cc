// The folder monitor on a real main loop: its lists, the file-name filter, start and stop, and
// the hand-over of each change to the main thread.
#include "watch/directory_monitor.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/main_loop.h"
#include "watch_test_util.h"

namespace watch {
namespace {

using testing::TempDir;
using namespace std::chrono_literals;

// One call of OnDirectoryChange as the test saw it; on_main_thread records whether the call ran on
// the main thread. The defaulted == lets whole vectors of deliveries be compared.
struct Delivery {
  std::string path;
  TDirectoryAction action;
  bool on_main_thread;
  bool operator==(const Delivery&) const = default;
};

// For failure messages: one delivery per line, as the path and the action's number.
std::string ToString(const std::vector<Delivery>& deliveries) {
  std::string text;
  for (const Delivery& d : deliveries) {
    text += "\n  " + d.path + " " + std::to_string(static_cast<int>(d.action));
  }
  return text;
}

class DirectoryMonitorTest : public ::testing::Test {
 protected:
  // The shutting-down flag is process-wide, so clearing it before building the monitor keeps one
  // test's setting from reaching the next.
  void SetUp() override {
    base::SetShuttingDown(false);
    NewMonitor();
  }
  void NewMonitor() {
    monitor_ = std::make_unique<TDirectoryMonitor>();
    // Records every delivery and checks that the sender is the current monitor; tests that replace
    // the monitor call NewMonitor again, so the check follows.
    monitor_->OnDirectoryChange = [this](TDirectoryMonitor& sender, const TDirectoryItemInfo& info) {
      EXPECT_EQ(&sender, monitor_.get());
      deliveries_.push_back({info.FileName, info.Action, base::IsMainThread()});
    };
  }
  void TearDown() override {
    monitor_.reset();
    // Drain what stopped monitors left posted, so the next test starts clean.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
  }

  bool WaitDelivered(const std::string& path, TDirectoryAction action) {
    // Runs the main loop so posted hand-overs are delivered, and matches the path and action
    // anywhere in the list, not only the last entry.
    return testing::RunLoopUntil([&] {
      for (const Delivery& d : deliveries_) {
        if (d.path == path && d.action == action) return true;
      }
      return false;
    });
  }
  bool Delivered(const std::string& path) const {
    for (const Delivery& d : deliveries_) {
      if (d.path == path) return true;
    }
    return false;
  }
  // Waits until the watcher's worker has posted a hand-over that the loop has not run yet.
  static bool WaitHandoverPosted() {
    // Polls without iterating the loop, so a posted hand-over stays pending; it sleeps 1 ms per
    // try and gives up after kDeadline.
    auto end = std::chrono::steady_clock::now() + testing::kDeadline;
    while (!g_main_context_pending(nullptr)) {
      if (std::chrono::steady_clock::now() > end) return false;
      g_usleep(1000);
    }
    return true;
  }

  TempDir dir_;
  std::unique_ptr<TDirectoryMonitor> monitor_;
  std::vector<Delivery> deliveries_;
};

TEST_F(DirectoryMonitorTest, ListsKeepFoldersOnceAndNamesAsGiven) {
  // "/b" is added without the flag and later listed as recursive.
  EXPECT_TRUE(monitor_->AddDirectory("/a/", false).ok());
  EXPECT_TRUE(monitor_->AddDirectory("/b").ok());
  EXPECT_TRUE(monitor_->AddDirectory("/a/", true).ok());  // recursion wins
  EXPECT_TRUE(monitor_->AddDirectory("/a").ok());         // a different text is another entry
  EXPECT_TRUE(monitor_->AddFileName("x.json").ok());
  EXPECT_TRUE(monitor_->AddFileName("x.json").ok());
  // Folders compare as exact texts: "/a/" and "/a" are separate entries, and adding "/a/" again
  // only updates its recursion.
  EXPECT_EQ(monitor_->Directories(),
            (std::vector<WatchedFolder>{{"/a/", true}, {"/b", true}, {"/a", true}}));
  // File names are kept as given, duplicates included.
  EXPECT_EQ(monitor_->FileNameFilter(), (std::vector<std::string>{"x.json", "x.json"}));
  monitor_->Clear();
  EXPECT_TRUE(monitor_->Directories().empty());
  EXPECT_TRUE(monitor_->FileNameFilter().empty());
}

TEST_F(DirectoryMonitorTest, ListsAreFixedWhileActive) {
  ASSERT_TRUE(monitor_->AddDirectory(dir_.path()).ok());
  ASSERT_TRUE(monitor_->Start().ok());
  // Once active, both lists refuse changes with kMonitorActive and stay as they were.
  WatchStatus status = monitor_->AddDirectory("/tmp");
  EXPECT_EQ(status.error, WatchError::kMonitorActive);
  EXPECT_EQ(status.Message(), "Currently still actively monitoring a Directory. Please deactivate first");
  EXPECT_EQ(monitor_->AddFileName("x").error, WatchError::kMonitorActive);
  EXPECT_EQ(monitor_->Directories(), (std::vector<WatchedFolder>{{dir_.path(), true}}));
  EXPECT_TRUE(monitor_->FileNameFilter().empty());
}

TEST_F(DirectoryMonitorTest, StartAndStopAreIdempotent) {
  int activated = 0, deactivated = 0;
  monitor_->OnActivate = [&](TDirectoryMonitor&) { ++activated; };
  monitor_->OnDeactivate = [&](TDirectoryMonitor&) { ++deactivated; };
  ASSERT_TRUE(monitor_->AddDirectory(dir_.path()).ok());
  // Stop before any Start fires no OnDeactivate; the second Start neither fails nor fires
  // OnActivate again.
  monitor_->Stop();
  EXPECT_EQ(deactivated, 0);
  ASSERT_TRUE(monitor_->Start().ok());
  ASSERT_TRUE(monitor_->Start().ok());
  EXPECT_TRUE(monitor_->Active());
  EXPECT_EQ(activated, 1);
  testing::WriteFile(dir_ / "a");
  ASSERT_TRUE(WaitDelivered(dir_ / "a", TDirectoryAction::daNew));
  // Only the first delivery is compared, so each watcher's own copy of a change would show up
  // here.
  EXPECT_EQ(deliveries_.front(), (Delivery{dir_ / "a", TDirectoryAction::daNew, true}))
      << "one watcher, delivering on the main thread";
  monitor_->Stop();
  monitor_->Stop();
  EXPECT_FALSE(monitor_->Active());
  EXPECT_EQ(deactivated, 1);
}

TEST_F(DirectoryMonitorTest, ActionsReachTheOwner) {
  ASSERT_TRUE(monitor_->AddDirectory(dir_.path()).ok());
  ASSERT_TRUE(monitor_->Start().ok());
  // Creation and removal come back to back; the expected list has three deliveries in order, with
  // a modification between the new and removed ones.
  testing::WriteFile(dir_ / "a");
  testing::RemovePath(dir_ / "a");
  ASSERT_TRUE(WaitDelivered(dir_ / "a", TDirectoryAction::daRemoved)) << ToString(deliveries_);
  std::vector<Delivery> expected = {{dir_ / "a", TDirectoryAction::daNew, true},
                                    {dir_ / "a", TDirectoryAction::daModified, true},
                                    {dir_ / "a", TDirectoryAction::daRemoved, true}};
  EXPECT_EQ(deliveries_, expected) << ToString(deliveries_);
}

// The filter compares file names without regard to ASCII case and never looks at the folder. It
// names opened files, so a filtered monitor watches no subfolder; without a filter a folder opened
// as a folder is watched with its subfolders.
TEST_F(DirectoryMonitorTest, FileNameFilter) {
  // The subfolder exists before Start, so a recursive watch can cover it.
  testing::MakeDir(dir_ / "sub");
  struct Case {
    const char* filter;
    bool recursive;
    std::vector<std::string> delivered;
  };
  const Case cases[] = {
      {"data.json", false, {"Data.JSON", "data.json"}},
      {"data.json", true, {"Data.JSON", "data.json"}},
      {nullptr, true, {"Data.JSON", "data.json.bak", "sub/data.json", "xdata.json", "data.json"}},
      {nullptr, false, {"Data.JSON", "data.json.bak", "xdata.json", "data.json"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << (c.filter ? c.filter : "no filter") << " " << c.recursive);
    // Each case starts with a stopped, emptied monitor and no recorded deliveries.
    monitor_->Stop();
    monitor_->Clear();
    deliveries_.clear();
    ASSERT_TRUE(monitor_->AddDirectory(dir_.path(), c.recursive).ok());
    if (c.filter) {
      ASSERT_TRUE(monitor_->AddFileName(c.filter).ok());
    }
    ASSERT_TRUE(monitor_->Start().ok());
    // Files are written in this order, and the expected lists follow it.
    for (const char* name : {"Data.JSON", "data.json.bak", "sub/data.json", "xdata.json"}) {
      testing::WriteFile(dir_ / name);
    }
    testing::WriteFile(dir_ / "data.json");  // the last change: everything before it has come
    ASSERT_TRUE(WaitDelivered(dir_ / "data.json", TDirectoryAction::daModified));
    std::vector<std::string> delivered;
    for (const Delivery& d : deliveries_) {
      // Strips the folder and its separator; repeated paths in a row are collapsed, so a daNew and
      // a daModified for the same file make one entry.
      std::string relative = d.path.substr(dir_.path().size() + 1);
      if (delivered.empty() || delivered.back() != relative) delivered.push_back(relative);
    }
    EXPECT_EQ(delivered, c.delivered) << ToString(deliveries_);
    // Removing the files lets the next case's writes create them again.
    for (const char* name : {"Data.JSON", "data.json.bak", "sub/data.json", "xdata.json", "data.json"}) {
      testing::RemovePath(dir_ / name);
    }
  }
}

TEST_F(DirectoryMonitorTest, ClearWhileActiveKeepsTheRunningWatcher) {
  ASSERT_TRUE(monitor_->AddDirectory(dir_.path()).ok());
  ASSERT_TRUE(monitor_->AddFileName("a").ok());
  ASSERT_TRUE(monitor_->Start().ok());
  // Clear empties the lists while the running watcher keeps the filter it started with.
  monitor_->Clear();
  testing::WriteFile(dir_ / "b");
  testing::WriteFile(dir_ / "a");
  ASSERT_TRUE(WaitDelivered(dir_ / "a", TDirectoryAction::daNew));
  EXPECT_FALSE(Delivered(dir_ / "b")) << "the running watcher kept its filter";
  monitor_->Stop();
  // Start succeeds with empty lists; the 150 ms run of the loop shows that nothing is reported for
  // c.
  ASSERT_TRUE(monitor_->Start().ok());  // the emptied lists: watches nothing
  testing::WriteFile(dir_ / "c");
  testing::RunLoopFor(150ms);
  EXPECT_FALSE(Delivered(dir_ / "c"));
}

TEST_F(DirectoryMonitorTest, StopAndRestart) {
  ASSERT_TRUE(monitor_->AddDirectory(dir_.path()).ok());
  ASSERT_TRUE(monitor_->Start().ok());
  monitor_->Stop();
  // A file written while stopped must not be reported after the restart.
  testing::WriteFile(dir_ / "while_stopped");
  ASSERT_TRUE(monitor_->Start().ok());
  testing::WriteFile(dir_ / "after_restart");
  ASSERT_TRUE(WaitDelivered(dir_ / "after_restart", TDirectoryAction::daNew));
  testing::RunLoopFor(150ms);
  EXPECT_FALSE(Delivered(dir_ / "while_stopped")) << ToString(deliveries_);
}

// A hand-over still waiting for the main loop is dropped when the monitor stops or dies, and its
// worker is released.
TEST_F(DirectoryMonitorTest, StopWhileAChangeIsPending) {
  // Covers Stop and destruction in turn; NewMonitor gives each pass a fresh monitor, since the
  // destroy pass leaves none.
  for (bool destroy : {false, true}) {
    SCOPED_TRACE(destroy);
    NewMonitor();
    ASSERT_TRUE(monitor_->AddDirectory(dir_.path()).ok());
    ASSERT_TRUE(monitor_->Start().ok());
    const std::string path = dir_ / (destroy ? "destroyed" : "stopped");
    testing::WriteFile(path);
    // The change has been handed over to the main thread but not yet delivered.
    ASSERT_TRUE(WaitHandoverPosted());
    if (destroy) {
      monitor_.reset();
    } else {
      monitor_->Stop();
    }
    // Runs the loop long enough for a dropped hand-over to reach the handler if it had been kept.
    testing::RunLoopFor(200ms);
    EXPECT_TRUE(deliveries_.empty()) << ToString(deliveries_);
  }
}

// What an instant reload does: the handler stops the monitor, refills it and starts it again
// while the old worker still waits for the handler to return.
TEST_F(DirectoryMonitorTest, HandlerRestartsTheMonitor) {
  ASSERT_TRUE(monitor_->AddDirectory(dir_.path()).ok());
  int restarts = 0;
  // Replaces the handler from NewMonitor; it records deliveries the same way.
  monitor_->OnDirectoryChange = [&](TDirectoryMonitor& sender, const TDirectoryItemInfo& info) {
    deliveries_.push_back({info.FileName, info.Action, base::IsMainThread()});
    // The restart happens once, on the creation of reload.
    if (info.FileName != dir_ / "reload" || info.Action != TDirectoryAction::daNew) return;
    ++restarts;
    // Stop, Clear, AddDirectory and Start all run inside the handler, while the old worker waits
    // for it to return.
    sender.Stop();
    sender.Clear();
    ASSERT_TRUE(sender.AddDirectory(dir_.path()).ok());
    ASSERT_TRUE(sender.Start().ok());
  };
  ASSERT_TRUE(monitor_->Start().ok());
  testing::WriteFile(dir_ / "reload");
  ASSERT_TRUE(testing::RunLoopUntil([&] { return restarts == 1; }));
  testing::WriteFile(dir_ / "later");
  ASSERT_TRUE(WaitDelivered(dir_ / "later", TDirectoryAction::daModified));
  int later = 0;
  // Exactly two deliveries of later mean the new watcher reported each change once and no old
  // watcher added copies.
  for (const Delivery& d : deliveries_) later += d.path == dir_ / "later";
  EXPECT_EQ(later, 2) << "added and modified, once each" << ToString(deliveries_);
  EXPECT_EQ(restarts, 1);
}

TEST_F(DirectoryMonitorTest, HandlerDestroysTheMonitor) {
  ASSERT_TRUE(monitor_->AddDirectory(dir_.path()).ok());
  int calls = 0;
  monitor_->OnDirectoryChange = [&](TDirectoryMonitor&, const TDirectoryItemInfo&) {
    ++calls;
    // Destroying the monitor inside its own handler must stop the delivery of b.
    monitor_.reset();  // the window closed in the middle of the handler
  };
  ASSERT_TRUE(monitor_->Start().ok());
  testing::WriteFile(dir_ / "a");
  testing::WriteFile(dir_ / "b");
  ASSERT_TRUE(testing::RunLoopUntil([&] { return calls > 0; }));
  // Extra time in which a second call would show up.
  testing::RunLoopFor(200ms);
  EXPECT_EQ(calls, 1);
}

TEST_F(DirectoryMonitorTest, FailedStartLeavesItStopped) {
  int activated = 0;
  monitor_->OnActivate = [&](TDirectoryMonitor&) { ++activated; };
  ASSERT_TRUE(monitor_->AddDirectory(dir_.path()).ok());
  // The folder does not exist; AddDirectory accepts it, and Start reports it with a trailing
  // slash.
  ASSERT_TRUE(monitor_->AddDirectory(dir_ / "vanished").ok());
  WatchStatus status = monitor_->Start();
  EXPECT_EQ(status.error, WatchError::kInvalidFolder);
  EXPECT_EQ(status.path, dir_ / "vanished/");
  EXPECT_FALSE(monitor_->Active());
  EXPECT_EQ(activated, 0);
  // Creating the folder and changing the lists still works, since the failed Start left the
  // monitor inactive.
  testing::MakeDir(dir_ / "vanished");  // the lists can still change, and a retry works
  EXPECT_TRUE(monitor_->AddFileName("x").ok());
  EXPECT_TRUE(monitor_->Start().ok());
  EXPECT_EQ(activated, 1);
}

// Changes lost by the kernel while the worker waited for the main thread come back as a
// modification of every watched file of interest.
TEST_F(DirectoryMonitorTest, QueueOverflowReportsTheFilesOfInterest) {
  int queue_limit = 0;
  // Reads the kernel's inotify queue size; the test is skipped when it cannot be read or exceeds
  // 100000.
  std::ifstream("/proc/sys/fs/inotify/max_queued_events") >> queue_limit;
  if (queue_limit <= 0 || queue_limit > 100000) GTEST_SKIP() << "queue limit " << queue_limit;
  testing::WriteFile(dir_ / "data.json");
  testing::WriteFile(dir_ / "a");
  testing::WriteFile(dir_ / "b");
  ASSERT_TRUE(monitor_->AddDirectory(dir_.path(), false).ok());
  ASSERT_TRUE(monitor_->AddFileName("data.json").ok());
  ASSERT_TRUE(monitor_->Start().ok());
  // One change to data.json, which the worker hands over and then waits on.
  testing::AppendFile(dir_ / "data.json");
  ASSERT_TRUE(WaitHandoverPosted());  // the worker now waits for the loop
  // Two files are appended to on every pass, so limit / 2 + 10 passes make more than the limit of
  // events while the worker waits.
  for (int i = 0; i < queue_limit / 2 + 10; ++i) {
    testing::AppendFile(dir_ / "a");
    testing::AppendFile(dir_ / "b");
  }
  // Two modifications of data.json: the real change and the one reported for the overflow. a and b
  // do not pass the filter.
  const std::vector<Delivery> expected(2, {dir_ / "data.json", TDirectoryAction::daModified, true});
  EXPECT_TRUE(testing::RunLoopUntil([&] { return deliveries_ == expected; }))
      << ToString(deliveries_);
}

// Running out of inotify watches or instances is a failure of Start, not a crash or a silent
// monitor. The limits are lowered in a user namespace of a child run of this test.
constexpr char kLimitVariable[] = "WATCH_TESTS_LIMITED";

TEST_F(DirectoryMonitorTest, RunningOutOfInotifyFailsStart) {
  // The child run: the variable names which limit its parent lowered.
  if (const char* limited = std::getenv(kLimitVariable)) {
    const bool watches = std::string(limited) == "watches";
    // Five subfolders plus the folder need six watches when recursive, more than the lowered limit
    // of 2.
    for (const char* sub : {"a", "b", "c", "d", "e"}) testing::MakeDir(dir_ / sub);
    ASSERT_TRUE(monitor_->AddDirectory(dir_.path()).ok());
    WatchStatus status = monitor_->Start();
    EXPECT_EQ(status.error, watches ? WatchError::kNoWatchesLeft : WatchError::kNoInotifyInstance)
        << status.Message();
    EXPECT_NE(status.Message().find(watches ? "max_user_watches" : "max_user_instances"),
              std::string::npos)
        << status.Message();
    EXPECT_EQ(status.Cause(), watches ? "inotify watch limit" : "inotify instance limit");
    EXPECT_FALSE(monitor_->Active());
    return;
  }
  // Checks that a user namespace mapped to root can be made and its limit written; if not, the
  // test is skipped.
  if (system("unshare -U -r sh -c 'echo 2 > /proc/sys/user/max_inotify_watches' 2>/dev/null") != 0) {
    GTEST_SKIP() << "no user namespace to lower the inotify limits in";
  }
  char self[4096];
  // readlink does not terminate the path, so one byte is kept for the terminator.
  ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(length, 0);
  self[length] = '\0';
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  // The filter makes the child run only this test.
  const std::string filter = std::string(test->test_suite_name()) + "." + test->name();
  for (const char* limit : {"watches", "instances"}) {
    SCOPED_TRACE(limit);
    // Two watches are too few for the six folders; zero instances forbids inotify altogether.
    const std::string setting = std::string(limit) == "watches" ? "max_inotify_watches=2"
                                                                : "max_inotify_instances=0";
    const std::string name = setting.substr(0, setting.find('='));
    const std::string value = setting.substr(setting.find('=') + 1);
    // For watches, the command sets the variable, runs unshare to write 2 to
    // /proc/sys/user/max_inotify_watches, and then execs this binary with the filter.
    const std::string command = std::string(kLimitVariable) + "=" + limit +
                                " unshare -U -r sh -c 'echo " + value + " > /proc/sys/user/" +
                                name + " && exec \"$0\" --gtest_filter=" + filter + "' '" +
                                self + "'";
    // A zero exit status means the child's checks passed.
    EXPECT_EQ(system(command.c_str()), 0) << command;
  }
}

}  // namespace
}  // namespace watch
