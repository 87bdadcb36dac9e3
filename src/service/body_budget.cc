#include "service/body_budget.h"

#include <algorithm>
#include <utility>

namespace service {

struct BodyBudget::Address {
  size_t held = 0;
  size_t accounts = 0;
  Account* overdraft = nullptr;  // the one body of this address that may pass its share
};

BodyBudget::BodyBudget(const Limits& limits)
    : limits_{limits.total, limits.per_address, limits.small_body,
              std::min({limits.small_room, limits.total, limits.per_address})} {}

BodyBudget::~BodyBudget() = default;

BodyBudget::Account::~Account() { budget_->Close(*this); }

std::unique_ptr<BodyBudget::Account> BodyBudget::Open(std::string address, bool small,
                                                      Clock::time_point deadline,
                                                      std::function<void()> wake) {
  const std::lock_guard<std::mutex> lock(mutex_);
  auto& [key, use] = *addresses_.try_emplace(std::move(address)).first;
  ++use.accounts;
  return std::unique_ptr<Account>(new Account(this, &key, &use, small, deadline, std::move(wake)));
}

bool BodyBudget::TryHold(Account& account, size_t bytes) {
  Address& use = *account.address_;
  if (overdraft_ != &account) {
    const size_t kept = account.small_ ? 0 : limits_.small_room;
    // An overdraft goes to the first body that needs it and stays with it until it is done:
    // that body then never waits on the limit it passes, so it can always finish.
    if (use.held + bytes > limits_.per_address - kept && use.overdraft != &account) {
      if (use.overdraft) return false;
      use.overdraft = &account;
    }
    if (held_ + bytes > limits_.total - kept) {
      if (overdraft_) return false;
      overdraft_ = &account;
    }
  }
  account.held_ += bytes;
  use.held += bytes;
  held_ += bytes;
  return true;
}

BodyBudget::Growth BodyBudget::Grow(Account& account, size_t bytes) {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (stopping_ || account.closed_) return Growth::kClosed;
  if (bytes <= account.held_) return Growth::kHeld;
  if (TryHold(account, bytes - account.held_)) return Growth::kHeld;
  account.wanted_ = bytes;
  account.wait_ = Account::Wait::kQueued;
  account.queued_at_ = waiting_.insert(waiting_.end(), &account);
  return Growth::kWaiting;
}

bool BodyBudget::Paused(Account& account) {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (account.wait_ == Account::Wait::kEnded) {
    account.wait_ = Account::Wait::kNone;
    return true;
  }
  account.wait_ = Account::Wait::kPaused;
  return false;
}

void BodyBudget::EndWait(Account& account, std::vector<std::function<void()>>* wakes) {
  waiting_.erase(account.queued_at_);
  if (account.wait_ == Account::Wait::kPaused) {
    account.wait_ = Account::Wait::kNone;
    wakes->push_back(account.wake_);
  } else {
    account.wait_ = Account::Wait::kEnded;  // Paused will say so
  }
}

void BodyBudget::GrantWaiting(std::vector<std::function<void()>>* wakes) {
  // Every waiting body is tried, not only the first: a small one may fit where a large one
  // does not.
  for (auto it = waiting_.begin(); it != waiting_.end();) {
    Account& account = **it++;
    if (TryHold(account, account.wanted_ - account.held_)) EndWait(account, wakes);
  }
}

void BodyBudget::Sweep(Clock::time_point now) {
  std::vector<std::function<void()>> wakes;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = waiting_.begin(); it != waiting_.end();) {
      Account& account = **it++;
      if (account.deadline_ >= now) continue;
      account.closed_ = true;
      EndWait(account, &wakes);
    }
  }
  for (const auto& wake : wakes) wake();
}

void BodyBudget::Stop() {
  std::vector<std::function<void()>> wakes;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    while (!waiting_.empty()) EndWait(*waiting_.front(), &wakes);
  }
  for (const auto& wake : wakes) wake();
}

void BodyBudget::Close(Account& account) {
  std::vector<std::function<void()>> wakes;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    // A body is done with only while its reading runs, so it no longer waits; this covers a
    // wait that ended before the reading stopped.
    if (account.wait_ == Account::Wait::kQueued || account.wait_ == Account::Wait::kPaused)
      waiting_.erase(account.queued_at_);
    Address& use = *account.address_;
    use.held -= account.held_;
    held_ -= account.held_;
    if (use.overdraft == &account) use.overdraft = nullptr;
    if (overdraft_ == &account) overdraft_ = nullptr;
    if (--use.accounts == 0) addresses_.erase(addresses_.find(*account.key_));
    if (!stopping_) GrantWaiting(&wakes);
  }
  for (const auto& wake : wakes) wake();
}

size_t BodyBudget::HeldBy(const Account& account) const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return account.held_;
}

}  // namespace service
