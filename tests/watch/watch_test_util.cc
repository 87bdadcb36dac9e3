// Shared test helpers, and the process-wide set-up every watch test needs.
#include "watch_test_util.h"

#include <fcntl.h>
#include <ftw.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/main_loop.h"

namespace watch::testing {
namespace {

// The main thread is marked once, before any worker starts: workers of earlier tests may still
// be winding down while later tests run.
class WatchEnvironment : public ::testing::Environment {
 public:
  // gtest calls SetUp once, before the first test runs, on the thread that runs the tests.
  void SetUp() override { base::MarkMainThread(); }
};
// The registration runs during static initialisation, so any test binary linking this file gets
// the environment without a call from main; gtest takes ownership of it.
[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new WatchEnvironment);

// Called by nftw for each entry; remove() deletes files, links and folders alike, and a non-zero
// result stops the walk and becomes nftw's result.
int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) { return remove(path); }

}  // namespace

TempDir::TempDir() {
  // mkdtemp rewrites the trailing six X characters in place to the created name, so it needs this
  // writable, NUL-terminated copy.
  std::string pattern = std::string(g_get_tmp_dir()) + "/watch_test_XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
  path_ = buffer.data();
}

// FTW_DEPTH visits a folder after its contents, so each folder is empty when removed; FTW_PHYS
// removes links as links, leaving a linked folder outside untouched.
TempDir::~TempDir() { nftw(path_.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS); }

void WriteFile(const std::string& path, const std::string& text) {
  // O_TRUNC replaces an existing file's contents; with empty text no bytes are written, so a new
  // file yields only its creation.
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0) << path << ": " << std::strerror(errno);
  ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  close(fd);
}

void AppendFile(const std::string& path, const std::string& text) {
  // Without O_CREAT, appending to a missing path fails the test instead of creating the file.
  int fd = open(path.c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(fd, 0) << path << ": " << std::strerror(errno);
  ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  close(fd);
}

void MakeDir(const std::string& path) {
  ASSERT_EQ(mkdir(path.c_str(), 0700), 0) << path << ": " << std::strerror(errno);
}

void RenamePath(const std::string& from, const std::string& to) {
  ASSERT_EQ(rename(from.c_str(), to.c_str()), 0) << from << ": " << std::strerror(errno);
}

void RemovePath(const std::string& path) {
  ASSERT_EQ(nftw(path.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS), 0)
      << path << ": " << std::strerror(errno);
}

void MakeSymlink(const std::string& target, const std::string& link) {
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0) << link << ": " << std::strerror(errno);
}

std::string NumberedName(int i) {
  std::string name = "f";
  name += std::to_string(i);
  return name;
}

std::string ToString(const std::vector<Change>& changes) {
  // Indexed by the action's numeric value, so this order must follow the enumerators' order.
  static const char* const kNames[] = {"added", "removed", "modified"};
  std::string text;
  for (const Change& change : changes) {
    text += "\n  " + change.path + " " + kNames[static_cast<int>(change.action)];
  }
  return text;
}

void ChangeLog::Add(const std::string& path, TDirectoryWatcherAction action) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    changes_.push_back({path, action});
  }
  // Waiters are woken after the lock is released, so they do not wake only to block on the mutex.
  added_.notify_all();
}

std::vector<Change> ChangeLog::Snapshot() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return changes_;
}

bool ChangeLog::WaitFor(const Change& change, std::chrono::milliseconds deadline) const {
  return WaitUntil([&](const std::vector<Change>& changes) { return Contains(changes, change); },
                   deadline);
}

bool ChangeLog::WaitUntil(const std::function<bool(const std::vector<Change>&)>& done,
                          std::chrono::milliseconds deadline) const {
  std::unique_lock<std::mutex> lock(mutex_);
  // The predicate is checked under the lock before waiting and after each wake-up, so changes
  // logged before the call count; false means the deadline passed unmet.
  return added_.wait_for(lock, deadline, [&] { return done(changes_); });
}

bool Contains(const std::vector<Change>& changes, const Change& change) {
  return std::find(changes.begin(), changes.end(), change) != changes.end();
}

std::vector<Change> Collapsed(const std::vector<Change>& changes) {
  std::vector<Change> result;
  for (const Change& change : changes) {
    // Only neighbours merge: [a added, a modified, a modified, b added] becomes [a added, a
    // modified, b added].
    if (result.empty() || !(result.back() == change)) result.push_back(change);
  }
  return result;
}

}  // namespace watch::testing
