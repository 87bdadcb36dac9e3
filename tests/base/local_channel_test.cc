// The per-user local channel: where its socket lives and which folders are refused, delivery on
// the main loop, one listener at a time, stale sockets, refused peers, the size cap, and senders
// and listeners that never wait long on a silent other side.
#include "base/local_channel.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "base/file_util.h"
#include "base/main_loop.h"
#include "main_loop_test_util.h"

namespace base {
namespace {

using namespace std::chrono_literals;
using test_util::RunLoopFor;
using test_util::RunLoopUntil;

constexpr char kId[] = "ChannelTest";

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

class LocalChannelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MarkMainThread();
    ASSERT_TRUE(MakeTempDirectory("local-channel-", &folder_).ok());
    chmod(folder_.c_str(), 0700);
    path_ = folder_ + "/" + kId;
  }
  void TearDown() override { RemoveRecursively(folder_); }

  std::unique_ptr<LocalChannelListener> Listen(
      std::optional<LocalChannelListener::Options> options = std::nullopt) {
    std::string error;
    auto on_message = [this](std::string text) { received_.push_back(std::move(text)); };
    auto listener = options ? LocalChannelListener::Listen(path_, on_message, *options, &error)
                            : LocalChannelListener::Listen(path_, on_message, &error);
    EXPECT_TRUE(listener) << error;
    return listener;
  }

  // A socket file at path_ that nobody listens on, as a killed listener leaves it.
  void LeaveStaleSocket() {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path_.c_str());
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    close(fd);
  }

  std::string folder_;
  std::string path_;
  std::vector<std::string> received_;
};

TEST_F(LocalChannelTest, PathLivesInTheRuntimeFolderOrAPrivateFolderOfTheUser) {
  {
    ScopedEnv runtime("XDG_RUNTIME_DIR", folder_.c_str());
    std::string error;
    EXPECT_EQ(LocalChannelPath(kId, &error), folder_ + "/" + kId);
  }
  ScopedEnv runtime("XDG_RUNTIME_DIR", nullptr);
  ScopedEnv tmp("TMPDIR", folder_.c_str());
  const std::string own = folder_ + "/" + kId + "-" + std::to_string(geteuid());
  std::string error;
  EXPECT_EQ(LocalChannelPath(kId, &error), own + "/" + kId) << error;
  struct stat info;
  ASSERT_EQ(lstat(own.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  // Found again as it is.
  EXPECT_EQ(LocalChannelPath(kId, &error), own + "/" + kId);

  // A folder anyone may enter, or a link in its place, is refused.
  chmod(own.c_str(), 0755);
  EXPECT_EQ(LocalChannelPath(kId, &error), "");
  EXPECT_NE(error, "");
  rmdir(own.c_str());
  const std::string elsewhere = folder_ + "/elsewhere";
  ASSERT_EQ(mkdir(elsewhere.c_str(), 0700), 0);
  ASSERT_EQ(symlink(elsewhere.c_str(), own.c_str()), 0);
  EXPECT_EQ(LocalChannelPath(kId, &error), "");
  unlink(own.c_str());

  // Another user's folder, made by root for a real second user.
  if (geteuid() != 0) GTEST_SKIP() << "another owner needs root";
  ASSERT_EQ(mkdir(own.c_str(), 0700), 0);
  ASSERT_EQ(chown(own.c_str(), 65534, 65534), 0);
  EXPECT_EQ(LocalChannelPath(kId, &error), "");
}

TEST_F(LocalChannelTest, DeliversEachTextOnTheMainLoopInOrder) {
  auto listener = Listen();
  ASSERT_TRUE(listener);
  EXPECT_EQ(SendLocalMessage(path_, "one", 5s), LocalSendResult::kSent);
  EXPECT_EQ(SendLocalMessage(path_, "", 5s), LocalSendResult::kSent);
  const std::string binary("thr\0ee", 6);
  EXPECT_EQ(SendLocalMessage(path_, binary, 5s), LocalSendResult::kSent);
  // Nothing arrives before the main loop runs.
  EXPECT_TRUE(received_.empty());
  ASSERT_TRUE(RunLoopUntil([&] { return received_.size() == 3; }));
  EXPECT_EQ(received_, (std::vector<std::string>{"one", "", binary}));
}

TEST_F(LocalChannelTest, OneListenerAtATimeAndTheNextTakesOverAfterStop) {
  auto first = Listen();
  ASSERT_TRUE(first);
  std::string error;
  bool held = false;
  EXPECT_FALSE(LocalChannelListener::Listen(path_, [](std::string) {}, &error, &held));
  EXPECT_TRUE(held);
  EXPECT_NE(error, "");
  // The refused one left the first one's socket alone.
  EXPECT_EQ(SendLocalMessage(path_, "to first", 5s), LocalSendResult::kSent);

  first->Stop();
  EXPECT_FALSE(PathExists(path_));
  EXPECT_EQ(SendLocalMessage(path_, "nobody", 5s), LocalSendResult::kNoListener);
  auto second = Listen();
  ASSERT_TRUE(second);
  EXPECT_EQ(SendLocalMessage(path_, "to second", 5s), LocalSendResult::kSent);
  // The first listener was stopped before the loop ran: its text is dropped, not delivered late.
  ASSERT_TRUE(RunLoopUntil([&] { return !received_.empty(); }));
  RunLoopFor(100ms);
  EXPECT_EQ(received_, std::vector<std::string>{"to second"});
}

TEST_F(LocalChannelTest, AStaleSocketMeansNobodyListensAndIsReplaced) {
  LeaveStaleSocket();
  EXPECT_EQ(SendLocalMessage(path_, "x", 5s), LocalSendResult::kNoListener);
  auto listener = Listen();
  ASSERT_TRUE(listener);
  EXPECT_EQ(SendLocalMessage(path_, "after", 5s), LocalSendResult::kSent);
  ASSERT_TRUE(RunLoopUntil([&] { return received_.size() == 1; }));
  EXPECT_EQ(received_[0], "after");
}

TEST_F(LocalChannelTest, PeersOfAnotherUserAreRefused) {
  EXPECT_TRUE(LocalPeerAllowed(1000, 1000));
  EXPECT_FALSE(LocalPeerAllowed(0, 1000));
  EXPECT_FALSE(LocalPeerAllowed(1001, 1000));

  // A listener for another uid sees this process as the other user.
  auto listener = Listen(LocalChannelListener::Options{geteuid() + 1});
  ASSERT_TRUE(listener);
  EXPECT_EQ(SendLocalMessage(path_, "intruder", 5s), LocalSendResult::kFailed);
  RunLoopFor(200ms);
  EXPECT_TRUE(received_.empty());
}

TEST_F(LocalChannelTest, ARealSecondUserIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "a second user needs root";
  constexpr uid_t kNobody = 65534;
  // Let the other user reach the socket at all, so that only the credential check stands.
  chmod(folder_.c_str(), 0755);
  auto send_as_nobody = [&](const char* text) {
    chmod(path_.c_str(), 0666);
    const pid_t child = fork();
    if (child == 0) {
      if (setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(100);
      _exit(static_cast<int>(SendLocalMessage(path_, text, 5s)));
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
  };
  {
    auto listener = Listen();
    ASSERT_TRUE(listener);
    EXPECT_EQ(send_as_nobody("from nobody"), static_cast<int>(LocalSendResult::kFailed));
    RunLoopFor(200ms);
    EXPECT_TRUE(received_.empty());
  }
  // The same sender reaches a listener that expects its uid: the refusal above was the check.
  auto listener = Listen(LocalChannelListener::Options{kNobody});
  ASSERT_TRUE(listener);
  EXPECT_EQ(send_as_nobody("welcome"), static_cast<int>(LocalSendResult::kSent));
  ASSERT_TRUE(RunLoopUntil([&] { return received_.size() == 1; }));
}

TEST_F(LocalChannelTest, TextsAreCappedAtOneMebibyte) {
  auto listener = Listen();
  ASSERT_TRUE(listener);
  const std::string largest(kMaxLocalMessage, 'x');
  EXPECT_EQ(SendLocalMessage(path_, largest, 20s), LocalSendResult::kSent);
  EXPECT_EQ(SendLocalMessage(path_, largest + "y", 20s), LocalSendResult::kFailed);
  ASSERT_TRUE(RunLoopUntil([&] { return !received_.empty(); }));
  RunLoopFor(200ms);
  ASSERT_EQ(received_.size(), 1u);
  EXPECT_EQ(received_[0], largest);
}

TEST_F(LocalChannelTest, ASilentPeerDoesNotHoldUpTheNextSender) {
  LocalChannelListener::Options options{geteuid()};
  options.receive_timeout = 300ms;
  auto listener = Listen(options);
  ASSERT_TRUE(listener);
  const int silent = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, path_.c_str());
  ASSERT_EQ(connect(silent, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  EXPECT_EQ(SendLocalMessage(path_, "next", 20s), LocalSendResult::kSent);
  close(silent);
  ASSERT_TRUE(RunLoopUntil([&] { return received_.size() == 1; }));
  EXPECT_EQ(received_[0], "next");
}

TEST_F(LocalChannelTest, ASenderGivesUpOnAListenerThatNeverAnswers) {
  // Listening but never accepting: a hung instance.
  const int hung = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, path_.c_str());
  ASSERT_EQ(bind(hung, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(hung, 1), 0);
  EXPECT_EQ(SendLocalMessage(path_, "hello", 300ms), LocalSendResult::kFailed);
  close(hung);
}

}  // namespace
}  // namespace base
