// A Boolean set for a scope and put back to its old value at the end of it, also when an
// exception passes: the main window's busy flag around nested event loops.
#pragma once

namespace app {

class ScopedFlag {
 public:
  explicit ScopedFlag(bool& flag) : flag_(flag), old_(flag) { flag_ = true; }
  ~ScopedFlag() { flag_ = old_; }
  // Puts back a flag it does not own: copies would put it back twice.
  ScopedFlag(const ScopedFlag&) = delete;
  ScopedFlag& operator=(const ScopedFlag&) = delete;

 private:
  bool& flag_;
  bool old_;
};

}  // namespace app
