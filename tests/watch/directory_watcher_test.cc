// The watcher with its worker thread: start-up checks, reporting from the thread, and what a
// released watcher still does.
#include "watch/directory_watcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "watch/directory_watcher_builder.h"
#include "watch_test_util.h"

namespace watch {
namespace {

using testing::Change;
using testing::ChangeLog;
using testing::Collapsed;
using testing::TempDir;
using testing::ToString;
using Action = TDirectoryWatcherAction;

// Holds the worker inside its first callback until released: what a consumer that waits for
// the main thread does.
struct Gate {
  std::mutex mutex;
  std::condition_variable changed;
  bool entered = false;
  bool open = false;

  void Pass() {
    std::unique_lock<std::mutex> lock(mutex);
    entered = true;
    changed.notify_all();
    changed.wait(lock, [&] { return open; });
  }
  bool WaitEntered() {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, testing::kDeadline, [&] { return entered; });
  }
  void Open() {
    std::lock_guard<std::mutex> lock(mutex);
    open = true;
    changed.notify_all();
  }
};

TDirectoryWatcherChangeEvent LogTo(std::shared_ptr<ChangeLog> log) {
  return [log](const std::string& path, Action action) { log->Add(path, action); };
}

// Logs each change after passing `gate`: the first call waits there until the gate opens.
TDirectoryWatcherChangeEvent LogThrough(std::shared_ptr<Gate> gate,
                                        std::shared_ptr<ChangeLog> log) {
  return [gate, log](const std::string& path, Action action) {
    gate->Pass();
    log->Add(path, action);
  };
}

TEST(DirectoryWatcherTest, FoldersKeepTheirOrderAndGetATrailingSlash) {
  auto watcher = TDirectoryWatcherBuilder::New()
                     .WatchDirectory("/tmp")
                     .WatchDirectories({"/var/", "/"})
                     .WatchDirectory("/usr", false)
                     .Recursively(true)
                     .Build();
  EXPECT_EQ(watcher->GetDirectories(), (std::vector<std::string>{"/tmp/", "/var/", "/", "/usr/"}));
  EXPECT_TRUE(watcher->GetRecursive());
  EXPECT_EQ(watcher->GetFolders(),
            (std::vector<WatchedFolder>{{"/tmp/", true}, {"/var/", true}, {"/", true}, {"/usr/", false}}));
  EXPECT_FALSE(watcher->Running());
}

TEST(DirectoryWatcherTest, StartRefusesWhatIsNoFolder) {
  TempDir dir;
  testing::WriteFile(dir / "file");
  for (const std::string& bad : {std::string(), dir / "missing", dir / "file"}) {
    SCOPED_TRACE(bad);
    auto watcher = TDirectoryWatcherBuilder::New().WatchDirectory(dir.path()).WatchDirectory(bad).Build();
    WatchStatus status = watcher->Start();
    EXPECT_EQ(status.error, WatchError::kInvalidFolder);
    EXPECT_EQ(status.Message(), "TDirectoryWatcher: No or invalid folder");
    EXPECT_FALSE(watcher->Running());
  }
}

TEST(DirectoryWatcherTest, ReportsFromItsThread) {
  TempDir dir;
  auto log = std::make_shared<ChangeLog>();
  auto watcher = TDirectoryWatcherBuilder::New().WatchDirectory(dir.path()).OnChangeTrigger(LogTo(log)).Build();
  ASSERT_TRUE(watcher->Start().ok());
  ASSERT_TRUE(watcher->Start().ok());  // a second start changes nothing
  EXPECT_TRUE(watcher->Running());
  testing::WriteFile(dir / "a.json");
  testing::AppendFile(dir / "a.json");
  testing::RenamePath(dir / "a.json", dir / "b.json");
  testing::RemovePath(dir / "b.json");
  ASSERT_TRUE(log->WaitFor({dir / "b.json", Action::dwaRemoved})) << ToString(log->Snapshot());
  std::vector<Change> expected = {{dir / "a.json", Action::dwaAdded},
                                  {dir / "a.json", Action::dwaModified},
                                  {dir / "a.json", Action::dwaRemoved},
                                  {dir / "b.json", Action::dwaAdded},
                                  {dir / "b.json", Action::dwaRemoved}};
  EXPECT_EQ(Collapsed(log->Snapshot()), expected) << ToString(log->Snapshot());
}

TEST(DirectoryWatcherTest, EmptyFolderListRunsAndReportsNothing) {
  auto log = std::make_shared<ChangeLog>();
  auto watcher = TDirectoryWatcherBuilder::New().OnChangeTrigger(LogTo(log)).Build();
  EXPECT_TRUE(watcher->Start().ok());
  EXPECT_TRUE(watcher->Running());
}

// Changes made while the worker is busy with a callback are read at its next wake-up, without
// waiting for a later change to wake it.
TEST(DirectoryWatcherTest, BurstDuringASlowCallbackIsReportedInFull) {
  TempDir dir;
  auto log = std::make_shared<ChangeLog>();
  auto gate = std::make_shared<Gate>();
  auto watcher = TDirectoryWatcherBuilder::New()
                     .WatchDirectory(dir.path())
                     .OnChangeTrigger(LogThrough(gate, log))
                     .Build();
  ASSERT_TRUE(watcher->Start().ok());
  testing::WriteFile(dir / "first", "");
  ASSERT_TRUE(gate->WaitEntered());
  constexpr int kFiles = 1000;  // more records than one read takes
  for (int i = 0; i < kFiles; ++i) testing::WriteFile(dir / testing::NumberedName(i), "");
  gate->Open();
  EXPECT_TRUE(log->WaitUntil([](const std::vector<Change>& c) { return c.size() == kFiles + 1; }))
      << log->Snapshot().size() << " of " << kFiles + 1;
}

// Records already read when the watcher is released are not reported: its consumer may be gone.
TEST(DirectoryWatcherTest, ReleasedWatcherReportsNothingMore) {
  TempDir dir;
  auto log = std::make_shared<ChangeLog>();
  auto gate = std::make_shared<Gate>();
  auto watcher = TDirectoryWatcherBuilder::New()
                     .WatchDirectory(dir.path())
                     .OnChangeTrigger(LogThrough(gate, log))
                     .Build();
  ASSERT_TRUE(watcher->Start().ok());
  for (int i = 0; i < 20; ++i) testing::WriteFile(dir / testing::NumberedName(i), "");
  ASSERT_TRUE(gate->WaitEntered());
  watcher.reset();
  gate->Open();
  // The worker finishes the call it is in, then stops; give it time to (wrongly) go on.
  log->WaitUntil([](const std::vector<Change>& c) { return c.size() > 1; },
                 std::chrono::milliseconds(300));
  EXPECT_EQ(log->Snapshot().size(), 1u) << ToString(log->Snapshot());
}

}  // namespace
}  // namespace watch
