#include "service/connection_slots.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace service {

ConnectionSlots::ConnectionSlots(const Limits& limits, std::function<void(int socket)> close_socket)
    : limits_{limits.max_connections,
              std::min(limits.kept_free, limits.max_connections ? limits.max_connections - 1 : 0),
              limits.head_time},
      close_socket_(std::move(close_socket)) {}

ConnectionSlots::~ConnectionSlots() = default;

ConnectionSlots::Slot* ConnectionSlots::Opened(int socket, Clock::time_point now) {
  std::unique_ptr<Slot> slot(new Slot(socket));
  const std::lock_guard<std::mutex> lock(mutex_);
  slot->since_ = now;
  slot->awaiting_at_ = awaiting_.insert(awaiting_.end(), slot.get());
  slot->awaiting_ = true;
  ++open_;
  // Connections closed here count until the server has closed them, so each new one closes one
  // more at most.
  if (open_ - closing_ > limits_.max_connections - limits_.kept_free &&
      awaiting_.front() != slot.get())
    CloseOldest();
  return slot.release();
}

void ConnectionSlots::HeadReceived(Slot* slot) {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (!slot->awaiting_) return;
  awaiting_.erase(slot->awaiting_at_);
  slot->awaiting_ = false;
}

void ConnectionSlots::AwaitHead(Slot* slot, Clock::time_point now) {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (slot->awaiting_ || slot->closing_) return;
  slot->since_ = now;
  slot->awaiting_ = true;
  slot->awaiting_at_ = awaiting_.insert(awaiting_.end(), slot);
}

void ConnectionSlots::Closed(Slot* slot) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (slot->awaiting_) awaiting_.erase(slot->awaiting_at_);
    if (slot->closing_) --closing_;
    --open_;
  }
  delete slot;
}

void ConnectionSlots::Sweep(Clock::time_point now) {
  const std::lock_guard<std::mutex> lock(mutex_);
  while (!awaiting_.empty() && now - awaiting_.front()->since_ > limits_.head_time) CloseOldest();
}

void ConnectionSlots::CloseOldest() {
  Slot* oldest = awaiting_.front();
  awaiting_.pop_front();
  oldest->awaiting_ = false;
  oldest->closing_ = true;
  ++closing_;
  // Under the lock: until Closed, the server has not closed the socket, so its number cannot
  // have been given to another connection.
  close_socket_(oldest->socket_);
}

}  // namespace service
