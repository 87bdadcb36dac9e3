// The per-user local channel: where its socket lives and which folders are refused, delivery on
// the main loop, one listener at a time, stale sockets, refused peers and refused listeners, the
// size cap, senders and listeners that never wait long on a silent other side, texts kept only
// when their sender confirmed them, and a closing listener that takes nothing more and hands
// back what it took.
#include "base/local_channel.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/file_util.h"
#include "base/main_loop.h"
#include "channel_test_util.h"
#include "main_loop_test_util.h"

namespace base {
namespace {

using namespace std::chrono_literals;
using test_util::Frame;
using test_util::ReadByte;
using test_util::RunLoopFor;
using test_util::RunLoopUntil;
using test_util::SendAll;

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

  // A client connected to path_ that does only what the test tells it.
  int Connect() {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path_.c_str());
    EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    return fd;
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

// Only a runtime folder of ours alone holds the socket; any other sends it to the private folder,
// where nobody else can put a socket of their own.
TEST_F(LocalChannelTest, ARuntimeFolderOthersMayEnterIsPassedOver) {
  const std::string runtime = folder_ + "/runtime";
  const std::string fallback = folder_ + "/" + kId + "-" + std::to_string(geteuid()) + "/" + kId;
  ScopedEnv tmp("TMPDIR", folder_.c_str());
  ScopedEnv env("XDG_RUNTIME_DIR", runtime.c_str());
  const struct {
    mode_t mode;
    bool used;
  } cases[] = {{0700, true},  {01777, false}, {0777, false}, {0755, false},
               {0750, false}, {0711, false},  {0701, false}, {0770, false}};
  ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    ASSERT_EQ(chmod(runtime.c_str(), c.mode), 0);
    std::string error;
    EXPECT_EQ(LocalChannelPath(kId, &error), c.used ? runtime + "/" + kId : fallback) << error;
  }
  // A link to a private folder of ours is not the folder itself.
  ASSERT_EQ(chmod(runtime.c_str(), 0700), 0);
  const std::string link = folder_ + "/runtime-link";
  ASSERT_EQ(symlink(runtime.c_str(), link.c_str()), 0);
  ScopedEnv linked("XDG_RUNTIME_DIR", link.c_str());
  std::string error;
  EXPECT_EQ(LocalChannelPath(kId, &error), fallback) << error;

  if (geteuid() != 0) GTEST_SKIP() << "another owner needs root";
  ASSERT_EQ(chown(runtime.c_str(), 65534, 65534), 0);
  ScopedEnv foreign("XDG_RUNTIME_DIR", runtime.c_str());
  EXPECT_EQ(LocalChannelPath(kId, &error), fallback) << error;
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
  // A raw client of the other user that does not look at who listens: it sends its text,
  // confirms it whatever comes back, and ends with 1 when it was acknowledged.
  auto send_as_nobody = [&](const std::string& text) {
    chmod(path_.c_str(), 0666);
    const pid_t child = fork();
    if (child == 0) {
      if (setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(100);
      const int fd = Connect();
      SendAll(fd, Frame(text));
      const bool acknowledged = ReadByte(fd) == kLocalChannelAcknowledge;
      SendAll(fd, std::string(1, kLocalChannelAcknowledge));
      _exit(acknowledged ? 1 : 0);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
  };
  {
    auto listener = Listen();
    ASSERT_TRUE(listener);
    EXPECT_EQ(send_as_nobody("from nobody"), 0);
    RunLoopFor(200ms);
    EXPECT_TRUE(received_.empty());
  }
  // The same client reaches a listener that expects its uid: the refusal above was the check.
  auto listener = Listen(LocalChannelListener::Options{kNobody});
  ASSERT_TRUE(listener);
  EXPECT_EQ(send_as_nobody("welcome"), 1);
  ASSERT_TRUE(RunLoopUntil([&] { return received_.size() == 1; }));
  EXPECT_EQ(received_[0], "welcome");
}

// A socket that another user made where ours is looked for: our text never reaches it, and the
// sender says it failed, so its caller opens the text itself.
TEST_F(LocalChannelTest, AListenerOfAnotherUserGetsNothing) {
  if (geteuid() != 0) GTEST_SKIP() << "a second user needs root";
  constexpr uid_t kNobody = 65534;
  chmod(folder_.c_str(), 0777);
  int ready[2], report[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(report), 0);
  const pid_t child = fork();
  if (child == 0) {
    // An impostor that accepts anyone, acknowledges anything and counts what it is sent.
    if (setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(100);
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path_.c_str());
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        chmod(path_.c_str(), 0666) != 0 || listen(fd, 4) != 0)
      _exit(101);
    (void)!write(ready[1], "r", 1);
    pollfd p{fd, POLLIN, 0};
    long total = 0;
    if (poll(&p, 1, 5000) == 1) {
      const int peer = accept(fd, nullptr, nullptr);
      const char ack = kLocalChannelAcknowledge;
      (void)!send(peer, &ack, 1, MSG_NOSIGNAL);
      char buffer[256];
      pollfd q{peer, POLLIN, 0};
      ssize_t got;
      while (poll(&q, 1, 2000) == 1 && (got = recv(peer, buffer, sizeof buffer, 0)) > 0)
        total += got;
    }
    (void)!write(report[1], &total, sizeof total);
    _exit(0);
  }
  ASSERT_GT(child, 0);
  close(ready[1]);
  close(report[1]);
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  EXPECT_EQ(SendLocalMessage(path_, "/root/secret.json", 2s), LocalSendResult::kFailed);
  long total = -1;
  EXPECT_EQ(read(report[0], &total, sizeof total), static_cast<ssize_t>(sizeof total));
  EXPECT_EQ(total, 0);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  close(ready[0]);
  close(report[0]);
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

// Peers that connect and then say nothing, or stop halfway, are served side by side with a real
// sender, who hands its text over within the second a launch waits.
TEST_F(LocalChannelTest, IdlePeersDoNotHoldUpASender) {
  auto listener = Listen();
  ASSERT_TRUE(listener);
  std::vector<int> idle;
  for (int i = 0; i < 5; ++i) idle.push_back(Connect());
  const int halfway = Connect();
  ASSERT_TRUE(SendAll(halfway, Frame("never finished").substr(0, 6)));
  EXPECT_EQ(SendLocalMessage(path_, "in time", 1s), LocalSendResult::kSent);
  ASSERT_TRUE(RunLoopUntil([&] { return !received_.empty(); }));
  RunLoopFor(100ms);
  EXPECT_EQ(received_, std::vector<std::string>{"in time"});
  for (const int fd : idle) close(fd);
  close(halfway);
}

// The listener keeps a text only when its sender answered the acknowledgement: a sender that gave
// up first (and opened its names itself) must not have them opened a second time.
TEST_F(LocalChannelTest, OnlyConfirmedTextsAreDelivered) {
  auto listener = Listen();
  ASSERT_TRUE(listener);
  // Gone before the acknowledgement: the whole text was there, the sender was not.
  const int gone = Connect();
  ASSERT_TRUE(SendAll(gone, Frame("gave up early")));
  close(gone);
  // Got the acknowledgement but closed without answering it: its time was up.
  const int late = Connect();
  ASSERT_TRUE(SendAll(late, Frame("gave up late")));
  EXPECT_EQ(ReadByte(late), kLocalChannelAcknowledge);
  close(late);
  // Answered with something else.
  const int wrong = Connect();
  ASSERT_TRUE(SendAll(wrong, Frame("wrong answer")));
  EXPECT_EQ(ReadByte(wrong), kLocalChannelAcknowledge);
  ASSERT_TRUE(SendAll(wrong, "x"));
  // Confirmed, and gone at once: what it wrote before it went still counts.
  const int confirmed = Connect();
  ASSERT_TRUE(SendAll(confirmed, Frame("confirmed")));
  EXPECT_EQ(ReadByte(confirmed), kLocalChannelAcknowledge);
  ASSERT_TRUE(SendAll(confirmed, std::string(1, kLocalChannelAcknowledge)));
  close(confirmed);

  ASSERT_TRUE(RunLoopUntil([&] { return !received_.empty(); }));
  RunLoopFor(200ms);
  EXPECT_EQ(received_, std::vector<std::string>{"confirmed"});
  close(wrong);
}

// The owner is ending: texts confirmed but not handed to it yet come back from Close, a sender
// acknowledged a moment before is waited for, and the channel is free afterwards. Nothing reaches
// the handler any more.
TEST_F(LocalChannelTest, ClosingHandsBackTheTextsTakenAndFreesTheChannel) {
  auto listener = Listen();
  ASSERT_TRUE(listener);
  EXPECT_EQ(SendLocalMessage(path_, "confirmed", 5s), LocalSendResult::kSent);
  // Acknowledged; its confirmation comes while Close waits.
  const int pending = Connect();
  ASSERT_TRUE(SendAll(pending, Frame("confirmed while closing")));
  ASSERT_EQ(ReadByte(pending), kLocalChannelAcknowledge);
  // Acknowledged and never confirmed: its sender gave up.
  const int gave_up = Connect();
  ASSERT_TRUE(SendAll(gave_up, Frame("given up")));
  ASSERT_EQ(ReadByte(gave_up), kLocalChannelAcknowledge);
  close(gave_up);
  std::thread confirm([&] {
    std::this_thread::sleep_for(100ms);
    SendAll(pending, std::string(1, kLocalChannelAcknowledge));
  });
  const std::vector<std::string> taken = listener->Close();
  confirm.join();
  close(pending);
  EXPECT_EQ(taken, (std::vector<std::string>{"confirmed", "confirmed while closing"}));
  EXPECT_FALSE(PathExists(path_));
  EXPECT_EQ(SendLocalMessage(path_, "after", 5s), LocalSendResult::kNoListener);
  RunLoopFor(100ms);
  EXPECT_TRUE(received_.empty());
  EXPECT_TRUE(Listen());
}

// Told that the listener is ending, a sender knows that nobody took its text: it may take the
// channel over, where one refused or left unanswered may not.
TEST_F(LocalChannelTest, AListenerThatIsEndingTakesNothing) {
  auto listener = Listen();
  ASSERT_TRUE(listener);
  // Close waits for this sender, acknowledged before it began; meanwhile others are told.
  const int pending = Connect();
  ASSERT_TRUE(SendAll(pending, Frame("pending")));
  ASSERT_EQ(ReadByte(pending), kLocalChannelAcknowledge);
  LocalSendResult told = LocalSendResult::kSent;
  size_t sent = 0;
  std::thread sender([&] {
    const auto until = std::chrono::steady_clock::now() + 30s;
    while (told == LocalSendResult::kSent && std::chrono::steady_clock::now() < until) {
      told = SendLocalMessage(path_, "before the close", 5s);
      if (told == LocalSendResult::kSent) ++sent;
    }
    close(pending);
  });
  const std::vector<std::string> taken = listener->Close();
  sender.join();
  EXPECT_EQ(told, LocalSendResult::kNoListener);
  EXPECT_EQ(taken, std::vector<std::string>(sent, "before the close"));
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
