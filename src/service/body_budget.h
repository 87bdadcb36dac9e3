// The memory that request bodies may take while they arrive, shared by every connection of the
// server, so that no client, and no address, can take it from the others.
//
// Bytes are counted as they arrive: the server asks for room as a body grows, so a body that is
// announced large and then sent slowly holds only what has come. The bodies of one client
// address hold at most its share, and bodies announced small (a usage report without its timing
// log) have room that large ones cannot take. A body that would pass a limit is not turned
// away, since a report turned away is lost: it waits, its connection unread, until bytes come
// back. Bodies that wait for each other's bytes could wait for good, so one body of each
// address may pass the address's share, and one body in all may pass every limit, each until
// it is done; what bodies hold stays under `total` and one body more.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace service {

class BodyBudget {
 public:
  using Clock = std::chrono::steady_clock;

  struct Limits {
    size_t total = 0;        // all bodies together
    size_t per_address = 0;  // the bodies of one client address together
    size_t small_body = 0;   // a body announced at most this long is small
    size_t small_room = 0;   // of `total`, and of each address's share, for small bodies only
  };

  // One body's holding. Destroying it gives the bytes back (and may end other bodies' waits);
  // the budget must outlive it.
  class Account;

  enum class Growth {
    kHeld,     // the bytes are held
    kWaiting,  // not yet: stop reading the body, then call Paused
    kClosed,   // never: the budget is stopping, or the body's deadline has passed
  };

  explicit BodyBudget(const Limits& limits);
  // Not before every Account is gone.
  ~BodyBudget();
  // The accounts point into it.
  BodyBudget(const BodyBudget&) = delete;
  BodyBudget& operator=(const BodyBudget&) = delete;

  // Opens the account of one body sent from `address` (any bytes that name the client), which
  // must have arrived by `deadline`. `wake` restarts the reading of the body after a wait; it is
  // called on the thread that ends the wait, without any lock of the budget held.
  std::unique_ptr<Account> Open(std::string address, bool small, Clock::time_point deadline,
                                std::function<void()> wake);

  // Raises what `account` holds to `bytes` (nothing changes when it holds that much already).
  // Any thread, one call at a time per account.
  Growth Grow(Account& account, size_t bytes);
  // After kWaiting, once the body's reading has stopped. false: the wait goes on, and `wake`
  // will be called when it ends; true: it has ended already (the bytes are held, or the body
  // is closed), and the caller restarts the reading itself.
  bool Paused(Account& account);
  // Ends the waits of the bodies whose deadline is before `now`: they are woken, and Grow
  // answers them kClosed.
  void Sweep(Clock::time_point now);
  // From now on Grow answers kClosed; every wait ends.
  void Stop();

  // What `account` holds; any thread.
  size_t HeldBy(const Account& account) const;

 private:
  struct Address;

  // With mutex_ held: takes `bytes` more for `account` when the limits (or an overdraft) let
  // it, and says whether they did.
  bool TryHold(Account& account, size_t bytes);
  // With mutex_ held: grants the waiting bodies that now fit, in the order they came, and
  // collects the wakes to call once the lock is released.
  void GrantWaiting(std::vector<std::function<void()>>* wakes);
  // With mutex_ held: ends `account`'s wait, granted or not.
  void EndWait(Account& account, std::vector<std::function<void()>>* wakes);
  // Called by ~Account.
  void Close(Account& account);

  // Constant after construction.
  const Limits limits_;

  mutable std::mutex mutex_;  // guards everything below and the accounts' state
  size_t held_ = 0;
  std::unordered_map<std::string, Address> addresses_;
  std::list<Account*> waiting_;   // in the order they began to wait
  Account* overdraft_ = nullptr;  // the one body that may pass every limit
  bool stopping_ = false;
};

class BodyBudget::Account {
 public:
  ~Account();
  Account(const Account&) = delete;
  Account& operator=(const Account&) = delete;

 private:
  friend class BodyBudget;
  enum class Wait { kNone, kQueued, kPaused, kEnded };

  Account(BodyBudget* budget, const std::string* key, Address* address, bool small,
          Clock::time_point deadline, std::function<void()> wake)
      : budget_(budget),
        key_(key),
        address_(address),
        small_(small),
        deadline_(deadline),
        wake_(std::move(wake)) {}

  BodyBudget* const budget_;
  // The budget's entry for the client's address (pointers into a map's nodes stay valid).
  const std::string* const key_;
  Address* const address_;
  const bool small_;
  const Clock::time_point deadline_;
  const std::function<void()> wake_;
  // Guarded by the budget's mutex.
  size_t held_ = 0;
  size_t wanted_ = 0;  // while it waits
  Wait wait_ = Wait::kNone;
  bool closed_ = false;  // its deadline passed while it waited
  std::list<Account*>::iterator queued_at_;
};

}  // namespace service
