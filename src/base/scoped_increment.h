// A counter raised by one for a scope and lowered again at its end, also when an exception
// passes: the guard counter with which a control or form mutes its own change handlers while it
// sets its controls itself. Scopes nest.
#pragma once

namespace base {

class ScopedIncrement {
 public:
  explicit ScopedIncrement(int& counter) : counter_(counter) { ++counter_; }
  ~ScopedIncrement() { --counter_; }
  // Lowers a counter it does not own: copies would lower it twice.
  ScopedIncrement(const ScopedIncrement&) = delete;
  ScopedIncrement& operator=(const ScopedIncrement&) = delete;

 private:
  int& counter_;
};

}  // namespace base
