// TOneInstance: one running instance per user. A later launch hands its parameters to the
// running one over the per-user local channel (base/local_channel.h) and ends; the running one
// opens them.
//
// The message is the parameters as one comma-delimited text (base/delimited_text.h). The channel's
// listener thread only reads; each text reaches this object on the main loop
// (ServerMessageQueued), waits in a queue until the main loop is free - no window loading, no
// dialog or other nested loop running - and is then split and handed to OnReceivedParams
// (CheckMessages, ServerMessage). So a hand-over is never dropped and never opened inside another
// window's nested loop.
//
// Once the running instance begins to end (its last window closes, a terminate, SIGTERM), it
// takes no more texts (EndHandOvers, Close): the channel is given up at once, so that a later
// launch takes it over and opens its own window, and the names already taken but not opened yet
// (queued, or still on their way to the main loop) go to OnUnopened, which gives them a launch
// of their own. A launch that was told "taken" therefore sees its names open as its own start
// would have opened them (a forced update stops either).
//
// Main thread only.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/main_loop_timer.h"

namespace base {
class LocalChannelListener;
}

namespace app {

class TOneInstance {
 public:
  enum class Role {
    kServer,  // this process listens: it is the running instance
    kClient,  // another instance runs: send the parameters to it and end
    kAlone,   // no channel could be had (an unsafe folder, no socket): run without one
  };

  explicit TOneInstance(std::string identifier = "VantrelSingleInstance");
  // Stop().
  ~TOneInstance();
  // Holds the channel and a timer bound to `this`.
  TOneInstance(const TOneInstance&) = delete;
  TOneInstance& operator=(const TOneInstance&) = delete;

  const std::string Identifier;

  // Takes the channel when nobody holds it (kServer), else finds the running instance (kClient).
  // Once server or client, returns that again.
  Role Start();
  // Gives up the channel and forgets the queue.
  void Stop();
  bool IsServer() const { return listener_ != nullptr; }
  bool IsClient() const { return client_; }

  // In a client: sends `params` to the running instance, waiting about a second at most (also
  // while the running instance is still setting its channel up). True when it took them; false
  // means this process should open its own window instead. When the running instance ended
  // meanwhile, this process takes the channel over and is the running instance from then on
  // (IsServer()).
  bool PostParams(const std::vector<std::string>& params);
  // In a server: the instance is ending. Takes no more texts, gives the channel up, and hands
  // every text taken but not opened to OnUnopened, oldest first. Then as Stop().
  void Close();

  // In a server: opens the oldest queued message when the main loop is free, else tries again a
  // moment later. Only one message is handled per call; the rest follow from the retry timer.
  void CheckMessages();
  // A message was read: its text goes to OnReceivedParams as a list.
  void ServerMessage(const std::string& text);
  // A message arrived on the main loop: queued, then CheckMessages. A text holding a zero byte
  // is refused (said on standard error): no command line has one.
  void ServerMessageQueued(std::string text);

  // The received-parameters event; the list lives only during the call.
  std::function<void(const std::vector<std::string>&)> OnReceivedParams;
  // Whether a queued message may be opened now; by default the main loop is free and no window
  // loads (see MainLoopIsFree).
  std::function<bool()> IsFree;
  // A text taken but never opened, because the instance ends (Close); its list, as
  // OnReceivedParams would have had it.
  std::function<void(const std::vector<std::string>&)> OnUnopened;

  size_t QueuedMessages() const { return queue_.size(); }
  // The socket path, once Start found or made it.
  const std::string& ChannelPath() const { return path_; }

 private:
  // Listens on path_ when nobody holds the channel; `*held` tells whether somebody does.
  bool TakeChannel(bool* held);
  // A text the running instance accepts: no zero byte.
  static bool Acceptable(const std::string& text);

  std::string path_;
  std::unique_ptr<base::LocalChannelListener> listener_;
  bool client_ = false;
  std::deque<std::string> queue_;
  base::MainLoopTimer retry_{100};
};

// The program runs its main loop, no nested loop (dialog, load, expansion, ProcessMessages)
// runs inside it and no main window is loading.
bool MainLoopIsFree();

// The program begins to end: Close() of the single-instance object that listens, if any.
void EndHandOvers();

}  // namespace app
