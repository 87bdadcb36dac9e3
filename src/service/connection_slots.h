// The places under the server's cap on connections, kept for clients that send a request.
//
// A connection waits for its request head from its accept, and again after each answer; one
// that has not sent a whole head within `head_time` is closed, however slowly it keeps sending.
// Once fewer than `kept_free` places are left under the cap, each new connection closes the one
// that has waited longest for its head (a connection whose request is being read or answered is
// never closed here), so clients that send their request at once are served while the cap is
// full of clients that never finish one.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <list>
#include <mutex>

namespace service {

class ConnectionSlots {
 public:
  using Clock = std::chrono::steady_clock;

  struct Limits {
    size_t max_connections = 0;
    size_t kept_free = 0;
    Clock::duration head_time{};
  };

  // One connection, from Opened to Closed.
  class Slot;

  // `close_socket` makes the server close a connection soon (shutting its socket down does); it
  // is called with the connection's socket while the connection is still open, and with a lock
  // of this object held, so it must not call back into it.
  ConnectionSlots(const Limits& limits, std::function<void(int socket)> close_socket);
  // Not before every slot is closed.
  ~ConnectionSlots();
  // The slots point into it.
  ConnectionSlots(const ConnectionSlots&) = delete;
  ConnectionSlots& operator=(const ConnectionSlots&) = delete;

  // Each of these may be called on any thread, for different connections at once.

  // A connection was accepted on `socket`: its head is awaited from `now`. The slot is valid
  // until Closed.
  Slot* Opened(int socket, Clock::time_point now);
  // Its request head is complete: it is not closed here while the request is read and answered.
  void HeadReceived(Slot* slot);
  // It was answered and stays open for another request, whose head is awaited from `now`.
  void AwaitHead(Slot* slot, Clock::time_point now);
  // It is closed (by the server, whatever the reason); `slot` is freed.
  void Closed(Slot* slot);
  // Closes the connections that have awaited their head since before `now - head_time`.
  void Sweep(Clock::time_point now);

 private:
  // With mutex_ held: closes the connection that has waited longest for its head.
  void CloseOldest();

  // Constant after construction.
  const Limits limits_;
  const std::function<void(int)> close_socket_;

  mutable std::mutex mutex_;  // guards everything below and the slots
  size_t open_ = 0;
  size_t closing_ = 0;         // closed here, not yet Closed
  std::list<Slot*> awaiting_;  // waiting for their head, longest first
};

class ConnectionSlots::Slot {
 private:
  friend class ConnectionSlots;
  explicit Slot(int socket) : socket_(socket) {}

  const int socket_;
  // Guarded by the owner's mutex.
  Clock::time_point since_;
  bool awaiting_ = false;
  bool closing_ = false;
  std::list<Slot*>::iterator awaiting_at_;
};

}  // namespace service
