// The per-user local channel: socket path, sender and listener thread.
#include "base/local_channel.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "base/file_util.h"
#include "base/thread.h"

namespace base {

// Texts the listener acknowledged, from the acknowledgement until they reach the handler, and
// whether it acknowledges at all. The listener thread and its owner both hold it.
struct LocalChannelIntake {
  std::mutex mutex;
  std::condition_variable settled;
  bool taking = true;
  // Acknowledged, their senders' confirmations not in yet.
  size_t unconfirmed = 0;
  // Confirmed, not yet handed to the handler, in the order of their confirmations.
  std::deque<std::string> confirmed;

  // Counts a text about to be acknowledged; false once the owner is ending.
  bool Acknowledge() {
    std::lock_guard<std::mutex> lock(mutex);
    if (!taking) return false;
    ++unconfirmed;
    return true;
  }
  // An acknowledged text was confirmed (`text`) or given up (null).
  void Settle(std::string* text) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      --unconfirmed;
      if (text) confirmed.push_back(std::move(*text));
    }
    settled.notify_all();
  }
  // The oldest confirmed text not handed over yet.
  std::optional<std::string> TakeOne() {
    std::lock_guard<std::mutex> lock(mutex);
    if (confirmed.empty()) return std::nullopt;
    std::string text = std::move(confirmed.front());
    confirmed.pop_front();
    return text;
  }
};

namespace {

using Clock = std::chrono::steady_clock;

// The listener looks at its terminate flag at least this often.
constexpr int kListenerWaitMs = 50;

std::string ErrnoText(const char* what, const std::string& path) {
  return std::string(what) + " " + path + ": " + std::strerror(errno);
}

// A folder of ours alone: a real folder (not a link), owned by `uid`, no access for group or
// others.
bool IsPrivateFolder(const std::string& folder, uid_t uid) {
  struct stat info;
  if (lstat(folder.c_str(), &info) != 0) return false;
  return S_ISDIR(info.st_mode) && info.st_uid == uid && (info.st_mode & 077) == 0;
}

bool FillAddress(const std::string& path, sockaddr_un& address) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.data(), path.size());
  return true;
}

int RemainingMs(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

// Waits for `events` on `fd` until `deadline`; false on time-out or error.
bool WaitFor(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    pollfd p{fd, events, 0};
    const int rc = poll(&p, 1, RemainingMs(deadline));
    if (rc > 0) return true;
    if (rc == 0) return false;
    if (errno != EINTR) return false;
  }
}

class ScopedFd {
 public:
  explicit ScopedFd(int fd) : fd_(fd) {}
  ~ScopedFd() {
    if (fd_ >= 0) close(fd_);
  }
  ScopedFd(const ScopedFd&) = delete;
  ScopedFd& operator=(const ScopedFd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// Length prefix of a text on the wire.
constexpr size_t kLengthSize = 4;

// One connected sender, from its accept to its confirmation (or its end).
struct Peer {
  enum class Stage { kLength, kText, kConfirm };

  Peer(int peer_fd, Clock::time_point until) : fd(peer_fd), deadline(until) {}
  // Acknowledged and gone without a confirmation (it gave up, or its time ran out).
  ~Peer() {
    if (awaited) awaited->Settle(nullptr);
  }
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;

  ScopedFd fd;
  Stage stage = Stage::kLength;
  unsigned char length[kLengthSize] = {};
  size_t length_read = 0;
  size_t expected = 0;
  std::string text;
  Clock::time_point deadline;
  // Set from the acknowledgement until the confirmation settles it.
  std::shared_ptr<LocalChannelIntake> awaited;
};

class ListenerThread final : public Thread {
 public:
  ListenerThread(std::shared_ptr<ThreadSink> sink, int listen_fd,
                 LocalChannelListener::MessageHandler on_message,
                 LocalChannelListener::Options options, std::shared_ptr<LocalChannelIntake> intake)
      : Thread(std::move(sink)),
        listen_fd_(listen_fd),
        on_message_(std::move(on_message)),
        options_(options),
        intake_(std::move(intake)) {}

 protected:
  void Execute() override {
    ScopedFd listen_fd(listen_fd_);
    std::vector<std::unique_ptr<Peer>> peers;
    std::vector<pollfd> polled;
    while (!Terminated()) {
      // A full house leaves later peers in the backlog until one of these ends.
      polled.assign(1, pollfd{peers.size() < kMaxLocalPeers ? listen_fd.get() : -1, POLLIN, 0});
      auto wake = Clock::now() + std::chrono::milliseconds(kListenerWaitMs);
      for (const auto& peer : peers) {
        polled.push_back(pollfd{peer->fd.get(), POLLIN, 0});
        wake = std::min(wake, peer->deadline);
      }
      if (poll(polled.data(), polled.size(), RemainingMs(wake)) < 0 && errno != EINTR) continue;

      const auto now = Clock::now();
      for (size_t i = 0; i < peers.size(); ++i) {
        Peer& peer = *peers[i];
        const bool ready = polled[i + 1].revents != 0;
        // A peer past its deadline is read once more before it goes: what it sent while this
        // thread could not run still counts.
        if (!ready && now < peer.deadline) continue;
        if (Serve(peer) || now >= peer.deadline) peers[i].reset();
      }
      std::erase(peers, nullptr);

      if (polled[0].revents != 0) Accept(listen_fd.get(), peers);
    }
  }

 private:
  void Accept(int listen_fd, std::vector<std::unique_ptr<Peer>>& peers) {
    while (peers.size() < kMaxLocalPeers) {
      const int fd = accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (fd < 0) return;
      auto peer = std::make_unique<Peer>(fd, Clock::now() + options_.receive_timeout);
      ucred credentials{};
      socklen_t length = sizeof credentials;
      if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 ||
          !LocalPeerAllowed(credentials.uid, options_.allowed_uid))
        continue;
      peers.push_back(std::move(peer));
    }
  }

  // Reads what the peer has sent so far and moves it on; true when the peer is done with (its
  // text delivered, refused, or the peer gone), false while it is still awaited.
  bool Serve(Peer& peer) {
    for (;;) {
      switch (peer.stage) {
        case Peer::Stage::kLength: {
          const ssize_t got =
              Receive(peer, peer.length + peer.length_read, kLengthSize - peer.length_read);
          if (got < 0) return false;
          if (got == 0) return true;
          peer.length_read += static_cast<size_t>(got);
          if (peer.length_read < kLengthSize) continue;
          peer.expected = size_t{peer.length[0]} | size_t{peer.length[1]} << 8 |
                          size_t{peer.length[2]} << 16 | size_t{peer.length[3]} << 24;
          if (peer.expected > kMaxLocalMessage) return true;
          peer.text.reserve(peer.expected);
          peer.stage = Peer::Stage::kText;
          break;
        }
        case Peer::Stage::kText: {
          char buffer[64 * 1024];
          const size_t want = std::min(sizeof buffer, peer.expected - peer.text.size());
          if (want > 0) {
            const ssize_t got = Receive(peer, buffer, want);
            if (got < 0) return false;
            if (got == 0) return true;
            peer.text.append(buffer, static_cast<size_t>(got));
            if (peer.text.size() < peer.expected) continue;
          }
          if (!intake_->Acknowledge()) {
            // The owner is ending: the sender is told that nobody took its text.
            const char ending = kLocalChannelEnding;
            send(peer.fd.get(), &ending, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
            return true;
          }
          peer.awaited = intake_;
          const char ack = kLocalChannelAcknowledge;
          if (send(peer.fd.get(), &ack, 1, MSG_NOSIGNAL | MSG_DONTWAIT) != 1) return true;
          peer.stage = Peer::Stage::kConfirm;
          peer.deadline = Clock::now() + options_.confirm_timeout;
          break;
        }
        case Peer::Stage::kConfirm: {
          char confirm = 0;
          const ssize_t got = Receive(peer, &confirm, 1);
          if (got < 0) return false;
          if (got == 1 && confirm == kLocalChannelAcknowledge) {
            // Kept where the owner finds it should the main loop never run this closure.
            std::exchange(peer.awaited, nullptr)->Settle(&peer.text);
            sink()->Queue([handler = on_message_, intake = intake_] {
              if (std::optional<std::string> text = intake->TakeOne()) handler(std::move(*text));
            });
          }
          return true;
        }
      }
    }
  }

  // recv without waiting: the bytes read, 0 when the peer closed or failed (it is done with),
  // -1 when nothing is there yet.
  static ssize_t Receive(Peer& peer, void* buffer, size_t size) {
    for (;;) {
      const ssize_t got = recv(peer.fd.get(), buffer, size, MSG_DONTWAIT);
      if (got >= 0) return got;
      if (errno == EINTR) continue;
      return errno == EAGAIN ? -1 : 0;
    }
  }

  const int listen_fd_;
  const LocalChannelListener::MessageHandler on_message_;  // called on the main loop only
  const LocalChannelListener::Options options_;
  const std::shared_ptr<LocalChannelIntake> intake_;
};

}  // namespace

std::string LocalChannelPath(std::string_view identifier, std::string* error) {
  const uid_t uid = geteuid();
  std::string folder;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // A runtime folder that others may enter (a shared one of mode 1777, say) would let them put
  // their own socket where ours is looked for.
  if (runtime && runtime[0] == '/' && IsPrivateFolder(runtime, uid)) {
    folder = runtime;
  } else {
    folder = TempDirectory() + "/" + std::string(identifier) + "-" + std::to_string(uid);
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
      if (error) *error = ErrnoText("cannot create", folder);
      return {};
    }
    if (!IsPrivateFolder(folder, uid)) {
      if (error) *error = "refusing " + folder + ": not a private folder of this user";
      return {};
    }
  }
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  std::string path = folder + "/" + std::string(identifier);
  sockaddr_un address;
  if (!FillAddress(path, address)) {
    if (error) *error = "socket path too long: " + path;
    return {};
  }
  return path;
}

bool LocalPeerAllowed(uid_t peer_uid, uid_t own_uid) { return peer_uid == own_uid; }

LocalSendResult SendLocalMessage(const std::string& path, std::string_view message,
                                 std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  sockaddr_un address;
  if (!FillAddress(path, address) || message.size() > kMaxLocalMessage)
    return LocalSendResult::kFailed;
  ScopedFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (fd.get() < 0) return LocalSendResult::kFailed;
  // A full backlog answers EAGAIN at once: try again until the deadline.
  for (;;) {
    if (connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) break;
    if (errno == ENOENT || errno == ECONNREFUSED) return LocalSendResult::kNoListener;
    if (errno != EAGAIN && errno != EINTR) return LocalSendResult::kFailed;
    if (Clock::now() >= deadline) return LocalSendResult::kFailed;
    poll(nullptr, 0, 10);
  }
  // The listener is who made the socket: another user's gets nothing of ours.
  ucred listener{};
  socklen_t length = sizeof listener;
  if (getsockopt(fd.get(), SOL_SOCKET, SO_PEERCRED, &listener, &length) != 0 ||
      !LocalPeerAllowed(listener.uid, geteuid()))
    return LocalSendResult::kFailed;

  std::string frame(kLengthSize, '\0');
  for (size_t i = 0; i < kLengthSize; ++i)
    frame[i] = static_cast<char>((message.size() >> (8 * i)) & 0xFF);
  frame.append(message);
  size_t sent = 0;
  while (sent < frame.size()) {
    if (!WaitFor(fd.get(), POLLOUT, deadline)) return LocalSendResult::kFailed;
    const ssize_t n = send(fd.get(), frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return LocalSendResult::kFailed;
    }
    sent += static_cast<size_t>(n);
  }
  for (;;) {
    if (!WaitFor(fd.get(), POLLIN, deadline)) return LocalSendResult::kFailed;
    char ack = 0;
    const ssize_t n = recv(fd.get(), &ack, 1, 0);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n == 1 && ack == kLocalChannelEnding) return LocalSendResult::kNoListener;
    if (n != 1 || ack != kLocalChannelAcknowledge) return LocalSendResult::kFailed;
    break;
  }
  // Past its time the caller acts on the text itself; the listener, unconfirmed, drops it.
  if (Clock::now() >= deadline) return LocalSendResult::kFailed;
  const char confirm = kLocalChannelAcknowledge;
  return send(fd.get(), &confirm, 1, MSG_NOSIGNAL | MSG_DONTWAIT) == 1 ? LocalSendResult::kSent
                                                                       : LocalSendResult::kFailed;
}

std::unique_ptr<LocalChannelListener> LocalChannelListener::Listen(const std::string& path,
                                                                   MessageHandler on_message,
                                                                   std::string* error,
                                                                   bool* held_elsewhere) {
  return Listen(path, std::move(on_message), Options{geteuid()}, error, held_elsewhere);
}

std::unique_ptr<LocalChannelListener> LocalChannelListener::Listen(const std::string& path,
                                                                   MessageHandler on_message,
                                                                   const Options& options,
                                                                   std::string* error,
                                                                   bool* held_elsewhere) {
  if (held_elsewhere) *held_elsewhere = false;
  auto fail = [&](std::string text) {
    if (error) *error = std::move(text);
    return nullptr;
  };
  sockaddr_un address;
  if (!FillAddress(path, address)) return fail("socket path too long: " + path);

  std::unique_ptr<LocalChannelListener> listener(new LocalChannelListener);
  const std::string lock_path = path + ".lock";
  listener->lock_fd_ = open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (listener->lock_fd_ < 0) return fail(ErrnoText("cannot open", lock_path));
  if (flock(listener->lock_fd_, LOCK_EX | LOCK_NB) != 0) {
    if (held_elsewhere) *held_elsewhere = errno == EWOULDBLOCK;
    return fail(ErrnoText("another instance holds", lock_path));
  }

  // Ours now: whatever socket file is there was left by a listener that died.
  unlink(path.c_str());
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return fail(ErrnoText("cannot create a socket for", path));
  if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      chmod(path.c_str(), 0600) != 0 || listen(fd, 16) != 0) {
    const std::string text = ErrnoText("cannot listen on", path);
    close(fd);
    unlink(path.c_str());
    return fail(text);
  }
  struct stat info;
  if (stat(path.c_str(), &info) == 0) {
    listener->socket_device_ = info.st_dev;
    listener->socket_inode_ = info.st_ino;
  }
  listener->path_ = path;
  listener->confirm_timeout_ = options.confirm_timeout;
  listener->intake_ = std::make_shared<LocalChannelIntake>();
  listener->sink_ = ThreadSink::Create();
  auto thread = std::make_shared<ListenerThread>(listener->sink_, fd, std::move(on_message),
                                                 options, listener->intake_);
  if (!thread->Start()) {
    close(fd);
    return fail("cannot start the listener thread for " + path);
  }
  listener->thread_ = std::move(thread);
  return listener;
}

LocalChannelListener::~LocalChannelListener() { Stop(); }

void LocalChannelListener::Stop() {
  if (sink_) sink_->Detach();
  if (thread_) thread_->Terminate();
  thread_.reset();
  // Only our own socket file: a later listener may already have replaced it.
  struct stat info;
  if (!path_.empty() && stat(path_.c_str(), &info) == 0 && info.st_dev == socket_device_ &&
      info.st_ino == socket_inode_)
    unlink(path_.c_str());
  path_.clear();
  if (lock_fd_ >= 0) close(lock_fd_);
  lock_fd_ = -1;
}

std::vector<std::string> LocalChannelListener::Close() {
  std::vector<std::string> texts;
  if (intake_ && thread_) {
    std::unique_lock<std::mutex> lock(intake_->mutex);
    intake_->taking = false;
    // The listener thread drops a peer at most one wait after its confirmation time.
    const auto deadline =
        Clock::now() + confirm_timeout_ + std::chrono::milliseconds(4 * kListenerWaitMs);
    intake_->settled.wait_until(lock, deadline, [&] { return intake_->unconfirmed == 0; });
    for (std::string& text : intake_->confirmed) texts.push_back(std::move(text));
    intake_->confirmed.clear();
  }
  Stop();
  return texts;
}

}  // namespace base
