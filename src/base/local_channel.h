// A per-user local channel: one program instance listens, later launches of the same user send
// it one text each. It stands in for a machine-wide named channel, which would let any local
// user make another user's program act, or keep it from starting.
//
// The channel is a Unix-domain stream socket named after an identifier in the user's runtime
// folder ($XDG_RUNTIME_DIR), else in a folder of mode 0700 named after the uid in the temporary
// folder; that folder is refused when it exists with another owner, with a wider mode or as
// anything but a folder. The listener accepts a peer only when SO_PEERCRED gives its own uid,
// takes at most kMaxMessage bytes, and answers one acknowledgement byte once the text is queued
// for the main loop, so a sender knows the hand-over happened.
//
// One process at a time holds the channel: the listener keeps an exclusive lock on a lock file
// beside the socket for its whole life, which the system drops when the process dies, even by
// kill -9. A socket file left by a dead listener is therefore replaced by the next one that gets
// the lock, and two launches at the same moment cannot both listen.
//
// Wire form: the sender writes the text and shuts its writing side; the listener reads to the end
// (at most kMaxMessage bytes), hands the text to the main loop, then writes kAcknowledge.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace base {

class Thread;
class ThreadSink;

inline constexpr size_t kMaxLocalMessage = 1 << 20;
inline constexpr char kLocalChannelAcknowledge = 0x06;

// The socket path for `identifier`: in $XDG_RUNTIME_DIR when it is set to an absolute folder of
// ours, else "<temp>/<identifier>-<uid>/<identifier>", creating that folder with mode 0700.
// Empty, with `error` set, when the folder is unsafe (see above) or cannot be made, or the path
// is too long for a socket address.
std::string LocalChannelPath(std::string_view identifier, std::string* error);

// Whether a peer with these credentials may talk to a listener of `own_uid`.
bool LocalPeerAllowed(uid_t peer_uid, uid_t own_uid);

enum class LocalSendResult {
  kSent,       // the listener acknowledged the text
  kNoListener, // nobody listens (no socket, or a socket left by a dead listener)
  kFailed,     // a listener was reached but did not acknowledge in time, or refused
};

// Connects to the listener at `path` and sends `message`, all within `timeout`. Any thread.
LocalSendResult SendLocalMessage(const std::string& path, std::string_view message,
                                 std::chrono::milliseconds timeout);

// The listening side. Messages reach `on_message` on the main loop, in their order of arrival,
// through a sink that Stop() (or the destructor) detaches. The listener thread blocks on the
// socket, never the main loop. Create and destroy on the main thread.
class LocalChannelListener {
 public:
  using MessageHandler = std::function<void(std::string message)>;

  struct Options {
    // Peers must have this uid (tests listen for another to prove refusals).
    uid_t allowed_uid;
    // How long one peer may take to send its text.
    std::chrono::milliseconds receive_timeout{1000};
  };

  // Takes the channel at `path`: null, with `error` set, when the socket cannot be made or
  // another process holds the channel (then `*held_elsewhere`, when given, becomes true: a
  // running instance listens there, or is about to).
  static std::unique_ptr<LocalChannelListener> Listen(const std::string& path,
                                                      MessageHandler on_message,
                                                      std::string* error,
                                                      bool* held_elsewhere = nullptr);
  static std::unique_ptr<LocalChannelListener> Listen(const std::string& path,
                                                      MessageHandler on_message,
                                                      const Options& options, std::string* error,
                                                      bool* held_elsewhere = nullptr);
  // Stop().
  ~LocalChannelListener();
  // Owns the socket, its lock and a running thread.
  LocalChannelListener(const LocalChannelListener&) = delete;
  LocalChannelListener& operator=(const LocalChannelListener&) = delete;

  // Asks the listener thread to end (it does within about 50 ms), removes the socket file while
  // it is still ours and gives up the lock. No message is delivered afterwards. Idempotent.
  void Stop();

 private:
  LocalChannelListener() = default;

  std::string path_;
  int lock_fd_ = -1;
  dev_t socket_device_ = 0;
  ino_t socket_inode_ = 0;
  std::shared_ptr<ThreadSink> sink_;
  std::shared_ptr<Thread> thread_;
};

}  // namespace base
