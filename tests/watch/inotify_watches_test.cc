// The record rules of the watcher, without its thread: the kernel queues a record during the
// system call that causes it, so every change made before ReadPending is read by it.
#include "watch/inotify_watches.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "watch_test_util.h"

namespace watch {
namespace {

using testing::Change;
using testing::Collapsed;
using testing::Contains;
using testing::TempDir;
using testing::ToString;
using Action = TDirectoryWatcherAction;
constexpr Action kAdded = Action::dwaAdded;
constexpr Action kRemoved = Action::dwaRemoved;
constexpr Action kModified = Action::dwaModified;

class InotifyWatchesTest : public ::testing::Test {
 protected:
  void Open() { ASSERT_TRUE(watches_.Open().ok()); }
  void Watch(const std::string& path, bool recursive) {
    ASSERT_TRUE(watches_.AddRoot({path, recursive}).ok()) << path;
  }
  std::vector<Change> Read() {
    std::vector<Change> changes;
    EXPECT_TRUE(watches_.ReadPending([&](const std::string& path, Action action) {
      changes.push_back({path, action});
      return true;
    }));
    return changes;
  }

  TempDir dir_;
  InotifyWatches watches_;
};

TEST_F(InotifyWatchesTest, FileLifecycleInOrder) {
  Open();
  Watch(dir_.path(), false);
  testing::WriteFile(dir_ / "a.json");
  testing::AppendFile(dir_ / "a.json");
  testing::RenamePath(dir_ / "a.json", dir_ / "b.json");
  testing::AppendFile(dir_ / "b.json");
  testing::RemovePath(dir_ / "b.json");
  std::vector<Change> expected = {{dir_ / "a.json", kAdded},   {dir_ / "a.json", kModified},
                                  {dir_ / "a.json", kRemoved}, {dir_ / "b.json", kAdded},
                                  {dir_ / "b.json", kModified}, {dir_ / "b.json", kRemoved}};
  auto changes = Read();
  EXPECT_EQ(Collapsed(changes), expected) << ToString(changes);
}

TEST_F(InotifyWatchesTest, TrailingSlashAndLinkedRootBehaveAlike) {
  TempDir other;
  testing::MakeSymlink(dir_.path(), other / "link");
  Open();
  Watch(dir_.path() + "/", false);
  Watch(other / "link", false);  // the same folder: one watch, reported under the first path
  EXPECT_EQ(watches_.WatchCount(), 1u);
  testing::WriteFile(dir_ / "a");
  EXPECT_EQ(Collapsed(Read()), (std::vector<Change>{{dir_ / "a", kAdded}, {dir_ / "a", kModified}}));
}

// What a folder tree present at the start brings in, by recursion.
TEST_F(InotifyWatchesTest, SubfoldersPresentAtStart) {
  TempDir outside;
  testing::MakeDir(dir_ / "sub");
  testing::MakeDir(dir_ / "sub/deep");
  testing::MakeDir(dir_ / ".hidden");
  testing::MakeSymlink(outside.path(), dir_ / "link");
  struct Case {
    bool recursive;
    size_t watches;
  };
  for (const Case& c : {Case{true, 3}, Case{false, 1}}) {
    SCOPED_TRACE(c.recursive);
    InotifyWatches watches;
    ASSERT_TRUE(watches.Open().ok());
    ASSERT_TRUE(watches.AddRoot({dir_.path(), c.recursive}).ok());
    EXPECT_EQ(watches.WatchCount(), c.watches);
    testing::WriteFile(dir_ / "sub/deep/f");
    testing::WriteFile(dir_ / ".hidden/f");
    testing::WriteFile(outside / "f");
    testing::WriteFile(dir_ / ".dotfile");  // files beginning with a dot are files like others
    std::vector<Change> changes;
    watches.ReadPending([&](const std::string& path, Action action) {
      changes.push_back({path, action});
      return true;
    });
    EXPECT_EQ(Contains(changes, {dir_ / "sub/deep/f", kAdded}), c.recursive) << ToString(changes);
    EXPECT_TRUE(Contains(changes, {dir_ / ".dotfile", kAdded})) << ToString(changes);
    for (const Change& change : changes) {
      for (const std::string& unwatched : {dir_ / ".hidden/", outside.path() + "/", dir_ / "link/"}) {
        EXPECT_NE(change.path.rfind(unwatched, 0), 0u) << change.path;
      }
    }
    testing::RemovePath(dir_ / "sub/deep/f");
    testing::RemovePath(dir_ / ".hidden/f");
    testing::RemovePath(outside / "f");
    testing::RemovePath(dir_ / ".dotfile");
  }
}

TEST_F(InotifyWatchesTest, NewSubfolderIsWatchedAndItsFilesReported) {
  Open();
  Watch(dir_.path(), true);
  // Made before the watcher reads anything: the files inside were never seen by a watch.
  testing::MakeDir(dir_ / "new");
  testing::MakeDir(dir_ / "new/deep");
  testing::WriteFile(dir_ / "new/deep/f");
  testing::MakeDir(dir_ / ".git");
  auto changes = Read();
  EXPECT_EQ(changes, (std::vector<Change>{{dir_ / "new/deep/f", kAdded}})) << ToString(changes);
  EXPECT_EQ(watches_.WatchCount(), 3u);  // the root, new and new/deep; not .git

  testing::AppendFile(dir_ / "new/deep/f");
  testing::WriteFile(dir_ / ".git/index");
  changes = Read();
  EXPECT_EQ(changes, (std::vector<Change>{{dir_ / "new/deep/f", kModified}})) << ToString(changes);
}

TEST_F(InotifyWatchesTest, SubfolderWithoutRecursionIsReportedOnlyWhenItLeaves) {
  testing::MakeDir(dir_ / "old");
  Open();
  Watch(dir_.path(), false);
  testing::MakeDir(dir_ / "new");
  testing::WriteFile(dir_ / "new/f");
  testing::RemovePath(dir_ / "old");
  auto changes = Read();
  EXPECT_EQ(changes, (std::vector<Change>{{dir_ / "old", kRemoved}})) << ToString(changes);
  EXPECT_EQ(watches_.WatchCount(), 1u);
}

TEST_F(InotifyWatchesTest, RemovedSubfolderDropsItsWatches) {
  testing::MakeDir(dir_ / "sub");
  testing::MakeDir(dir_ / "sub/deep");
  testing::WriteFile(dir_ / "sub/a");
  testing::WriteFile(dir_ / "sub/deep/b");
  Open();
  Watch(dir_.path(), true);
  ASSERT_EQ(watches_.WatchCount(), 3u);
  testing::RemovePath(dir_ / "sub");
  auto changes = Read();
  EXPECT_TRUE(Contains(changes, {dir_ / "sub/a", kRemoved})) << ToString(changes);
  EXPECT_TRUE(Contains(changes, {dir_ / "sub/deep/b", kRemoved})) << ToString(changes);
  EXPECT_TRUE(Contains(changes, {dir_ / "sub/deep", kRemoved})) << ToString(changes);
  EXPECT_EQ(changes.back(), (Change{dir_ / "sub", kRemoved})) << ToString(changes);
  for (const Change& change : changes) EXPECT_NE(change.path.back(), '/') << change.path;
  EXPECT_EQ(watches_.WatchCount(), 1u);
}

TEST_F(InotifyWatchesTest, RenamedSubfolderIsFollowedUnderItsNewName) {
  testing::MakeDir(dir_ / "old");
  testing::MakeDir(dir_ / "old/deep");
  testing::WriteFile(dir_ / "old/deep/f");
  Open();
  Watch(dir_.path(), true);
  testing::RenamePath(dir_ / "old", dir_ / "new");
  auto changes = Read();
  EXPECT_EQ(changes, (std::vector<Change>{{dir_ / "old", kRemoved}, {dir_ / "new/deep/f", kAdded}}))
      << ToString(changes);
  EXPECT_EQ(watches_.WatchCount(), 3u);

  testing::AppendFile(dir_ / "new/deep/f");
  changes = Read();
  EXPECT_EQ(changes, (std::vector<Change>{{dir_ / "new/deep/f", kModified}})) << ToString(changes);
}

TEST_F(InotifyWatchesTest, FoldersMovedInAndOut) {
  TempDir outside;
  testing::MakeDir(outside / "tree");
  testing::MakeDir(outside / "tree/deep");
  testing::WriteFile(outside / "tree/a");
  testing::WriteFile(outside / "tree/deep/b");
  Open();
  Watch(dir_.path(), true);
  testing::RenamePath(outside / "tree", dir_ / "tree");
  auto changes = Read();
  std::sort(changes.begin(), changes.end(),
            [](const Change& x, const Change& y) { return x.path < y.path; });
  EXPECT_EQ(changes, (std::vector<Change>{{dir_ / "tree/a", kAdded}, {dir_ / "tree/deep/b", kAdded}}))
      << ToString(changes);
  ASSERT_EQ(watches_.WatchCount(), 3u);

  testing::RenamePath(dir_ / "tree", outside / "back");
  testing::AppendFile(outside / "back/a");  // no longer ours
  changes = Read();
  EXPECT_EQ(changes, (std::vector<Change>{{dir_ / "tree", kRemoved}})) << ToString(changes);
  EXPECT_EQ(watches_.WatchCount(), 1u);
}

// The moved root's own entry is dropped first while its path is still being compared with the
// paths below it; a name longer than a short string's inline buffer makes a stale read show.
TEST_F(InotifyWatchesTest, MovedRootDropsItsWholeTree) {
  const std::string root = dir_ / "a-watched-folder-whose-name-is-longer-than-a-short-string";
  testing::MakeDir(root);
  testing::MakeDir(root + "/sub");
  testing::MakeDir(root + "/sub/deep");
  Open();
  Watch(root, true);
  ASSERT_EQ(watches_.WatchCount(), 3u);
  testing::RenamePath(root, dir_ / "moved");
  Read();
  EXPECT_EQ(watches_.WatchCount(), 0u);
  testing::WriteFile(dir_ / "moved/sub/deep/f");  // no longer ours
  EXPECT_TRUE(Read().empty());
}

TEST_F(InotifyWatchesTest, BurstLargerThanOneReadIsReadToTheEnd) {
  Open();
  Watch(dir_.path(), false);
  constexpr int kFiles = 600;  // far more records than one read buffer holds
  for (int i = 0; i < kFiles; ++i) testing::WriteFile(dir_ / testing::NumberedName(i), "");
  auto changes = Read();
  ASSERT_EQ(changes.size(), static_cast<size_t>(kFiles)) << "empty files: one record each";
  for (int i = 0; i < kFiles; ++i) {
    EXPECT_EQ(changes[i], (Change{dir_ / testing::NumberedName(i), kAdded}));
  }
}

TEST_F(InotifyWatchesTest, StopRequestDropsTheRest) {
  Open();
  Watch(dir_.path(), false);
  for (int i = 0; i < 5; ++i) testing::WriteFile(dir_ / testing::NumberedName(i), "");
  int calls = 0;
  EXPECT_FALSE(watches_.ReadPending([&](const std::string&, Action) { return ++calls < 2; }));
  EXPECT_EQ(calls, 2);
}

// With more records than the kernel queues, the lost ones become a modification of every file
// watched, and folders made meanwhile are watched from then on.
TEST_F(InotifyWatchesTest, QueueOverflowReportsEveryWatchedFile) {
  int queue_limit = 0;
  std::ifstream("/proc/sys/fs/inotify/max_queued_events") >> queue_limit;
  if (queue_limit <= 0 || queue_limit > 100000) GTEST_SKIP() << "queue limit " << queue_limit;
  testing::MakeDir(dir_ / "sub");
  testing::WriteFile(dir_ / "untouched");
  testing::WriteFile(dir_ / "sub/deep_untouched");
  testing::WriteFile(dir_ / "a");
  testing::WriteFile(dir_ / "b");
  Open();
  Watch(dir_.path(), true);
  // Alternating files: the kernel merges only a record equal to the one queued just before.
  for (int i = 0; i < queue_limit / 2 + 10; ++i) {
    testing::AppendFile(dir_ / "a");
    testing::AppendFile(dir_ / "b");
  }
  testing::MakeDir(dir_ / "late");  // its record is lost in the overflow
  testing::WriteFile(dir_ / "late/f");
  auto changes = Read();
  for (const char* name : {"untouched", "sub/deep_untouched", "a", "b", "late/f"}) {
    EXPECT_TRUE(Contains(changes, {dir_ / name, kModified})) << name;
  }
  EXPECT_EQ(watches_.WatchCount(), 3u);
  testing::AppendFile(dir_ / "late/f");
  EXPECT_EQ(Read(), (std::vector<Change>{{dir_ / "late/f", kModified}}));
}

// Folders deleted while the queue is full lose their removal notices with the overflow; the
// rescan after it drops their watches all the same, and a folder made again under an old name is
// watched under its new descriptor.
TEST_F(InotifyWatchesTest, QueueOverflowDropsTheWatchesOfDeletedFolders) {
  int queue_limit = 0;
  std::ifstream("/proc/sys/fs/inotify/max_queued_events") >> queue_limit;
  if (queue_limit <= 0 || queue_limit > 100000) GTEST_SKIP() << "queue limit " << queue_limit;
  constexpr int kFolders = 40;
  for (int i = 0; i < kFolders; ++i) {
    testing::MakeDir(dir_ / ("gone" + std::to_string(i)));
    testing::MakeDir(dir_ / ("gone" + std::to_string(i) + "/deep"));
  }
  testing::MakeDir(dir_ / "kept");
  testing::WriteFile(dir_ / "a");
  testing::WriteFile(dir_ / "b");
  Open();
  Watch(dir_.path(), true);
  ASSERT_EQ(watches_.WatchCount(), 2u + 2u * kFolders);
  for (int i = 0; i < queue_limit / 2 + 10; ++i) {
    testing::AppendFile(dir_ / "a");
    testing::AppendFile(dir_ / "b");
  }
  for (int i = 0; i < kFolders; ++i) testing::RemovePath(dir_ / ("gone" + std::to_string(i)));
  testing::MakeDir(dir_ / "gone0");  // the same name, a new folder
  Read();
  EXPECT_EQ(watches_.WatchCount(), 3u);  // the root, kept and the new gone0
  testing::WriteFile(dir_ / "gone0/f");
  EXPECT_TRUE(Contains(Read(), {dir_ / "gone0/f", kAdded}));
  testing::RemovePath(dir_ / "gone0");
  Read();
  EXPECT_EQ(watches_.WatchCount(), 2u);
}

}  // namespace
}  // namespace watch
