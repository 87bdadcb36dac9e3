// A per-user local channel: one program instance listens, later launches of the same user send
// it one text each. It stands in for a machine-wide named channel, which would let any local
// user make another user's program act, or keep it from starting.
//
// The channel is a Unix-domain stream socket named after an identifier in the user's runtime
// folder ($XDG_RUNTIME_DIR) when that is a folder of ours alone (owned by us, no access for group
// or others, not a link), else in a folder of mode 0700 named after the uid in the temporary
// folder; that folder is refused when it exists with another owner, with a wider mode or as
// anything but a folder. Each side checks the other's uid (SO_PEERCRED): the listener accepts
// only its own user, and a sender talks only to a listener of its own user, so a socket that
// another user put in our way never gets our text.
//
// One process at a time holds the channel: the listener keeps an exclusive lock on a lock file
// beside the socket for its whole life, which the system drops when the process dies, even by
// kill -9. A socket file left by a dead listener is therefore replaced by the next one that gets
// the lock, and two launches at the same moment cannot both listen.
//
// Wire form, a handshake so that a text is acted on by exactly one side: the sender writes the
// text's length (4 bytes, little-endian) and the text; the listener answers
// kLocalChannelAcknowledge once it has the whole text; the sender, if its time is not up yet,
// answers that with the same byte in turn and counts the text as handed over. The listener
// keeps the text only when that confirmation comes: a sender that gave up (and opens the text
// itself) closes without it, also when the listener was stopped and reads everything only
// afterwards. The listener serves its peers side by side, each against its own deadline, so
// peers that connect and say nothing hold up nobody.
//
// A listener whose owner is ending closes it (Close): from then on it acknowledges nothing, and
// answers each text with kLocalChannelEnding instead; the sender then knows that nobody took its
// text and may take the channel over once it is free. Close waits for the senders it had
// acknowledged, and gives the owner every confirmed text that has not reached the handler yet:
// none is left behind in a main loop that no longer runs.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace base {

class Thread;
class ThreadSink;
// What a listener and its thread share about the texts it acknowledged (local_channel.cc).
struct LocalChannelIntake;

inline constexpr size_t kMaxLocalMessage = 1 << 20;
inline constexpr char kLocalChannelAcknowledge = 0x06;
inline constexpr char kLocalChannelEnding = 0x15;
// Peers served at a time; later ones wait in the socket's backlog.
inline constexpr size_t kMaxLocalPeers = 32;

// The socket path for `identifier`: in $XDG_RUNTIME_DIR when it is set to an absolute folder of
// ours alone (see above), else "<temp>/<identifier>-<uid>/<identifier>", creating that folder
// with mode 0700.
// Empty, with `error` set, when the folder is unsafe (see above) or cannot be made, or the path
// is too long for a socket address.
std::string LocalChannelPath(std::string_view identifier, std::string* error);

// Whether a peer with these credentials may talk to a listener of `own_uid`.
bool LocalPeerAllowed(uid_t peer_uid, uid_t own_uid);

enum class LocalSendResult {
  kSent,        // the listener acknowledged the text and was told to keep it
  kNoListener,  // nobody takes the text: no socket, a socket left by a dead listener, or a
                // listener that answered it is ending
  kFailed,      // a listener was reached but did not acknowledge in time, refused the text, or
                // belongs to another user; it does not keep the text
};

// Connects to the listener at `path` and sends `message` (at most kMaxLocalMessage bytes), all
// within `timeout`. Any thread.
LocalSendResult SendLocalMessage(const std::string& path, std::string_view message,
                                 std::chrono::milliseconds timeout);

// The listening side. Messages reach `on_message` on the main loop, in the order in which their
// senders confirmed them, through a sink that Stop() (or the destructor) detaches. The listener
// thread serves up to kMaxLocalPeers peers at a time and blocks on the sockets, never the main
// loop. Create and destroy on the main thread.
class LocalChannelListener {
 public:
  using MessageHandler = std::function<void(std::string message)>;

  struct Options {
    // Peers must have this uid (tests listen for another to prove refusals).
    uid_t allowed_uid;
    // How long one peer may take to send its text.
    std::chrono::milliseconds receive_timeout{1000};
    // How long the listener waits for a peer's confirmation after its acknowledgement. A sender
    // confirms only within its own time, so this outlasts any sender's wait: a confirmation that
    // a sender wrote is never left unread. One that arrived while the listener itself could not
    // run (stopped, swapped out) is still honoured once it runs again.
    std::chrono::milliseconds confirm_timeout{5000};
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
  // The owner is ending: acknowledges no text any more, waits for the senders already
  // acknowledged to confirm or give up (at most the confirmation time), then Stop()s. Returns
  // the confirmed texts that have not reached the handler, in order; they never will.
  std::vector<std::string> Close();

 private:
  LocalChannelListener() = default;

  std::string path_;
  std::chrono::milliseconds confirm_timeout_{0};
  std::shared_ptr<LocalChannelIntake> intake_;
  int lock_fd_ = -1;
  dev_t socket_device_ = 0;
  ino_t socket_inode_ = 0;
  std::shared_ptr<ThreadSink> sink_;
  std::shared_ptr<Thread> thread_;
};

}  // namespace base
