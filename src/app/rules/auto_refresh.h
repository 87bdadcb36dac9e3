// What a main window does when a file of its open document changes on disk, as the auto-refresh
// setting says: nothing ("Never"), ask whether to reload when the program is next activated
// ("Needs confirmation"), reload silently when it is next activated ("On focus"), or reload
// silently at once ("Always"). A settings file may also ask for a question at once (Instant
// without Silent).
//
// AutoRefreshState keeps the window's side of it: whether a reload waits for the next
// activation, and whether the reload question is on screen (changes that arrive while it is
// open are answered by it, so the question is never stacked). Changes that arrive while the
// window loads are the window's to collect: it passes them here once the load has ended.
//
// Main thread only (it lives in a window); no GTK.
#pragma once

#include <cstdint>

#include <optional>

namespace app {

enum class AutoRefreshMode {
  kNever,
  kAskWhenActivated,     // Active, not Silent, not Instant
  kSilentWhenActivated,  // Active, Silent, not Instant
  kSilentAtOnce,         // Active, Silent, Instant
  kAskAtOnce,            // Active, Instant, not Silent
};

// The mode of the settings' AutoRefresh section.
AutoRefreshMode AutoRefreshModeOf(bool active, bool silent, bool instant);

// The settings' three flags.
struct AutoRefreshFlags {
  bool Active = false;
  bool Silent = false;
  bool Instant = false;
  bool operator==(const AutoRefreshFlags&) const = default;
};

// The Preferences drop-down's four choices, index 0 to 3: "Never", "Needs confirmation",
// "On focus", "Always". The flags of a choice; none for any other index (nothing selected).
std::optional<AutoRefreshFlags> AutoRefreshFlagsOfChoice(int index);
// The choice that shows `flags`: the mode's own choice, and "Never" (0) for Active with Instant
// but not Silent, which no choice gives.
int AutoRefreshChoiceOf(const AutoRefreshFlags& flags);

enum class AutoRefreshStep {
  kNone,    // nothing to do now
  kReload,  // reload without asking
  kAsk,     // ask "Reload it?", reload on Yes
};

class AutoRefreshState {
 public:
  // A change of a file that belongs to the open document (added or modified, not removed).
  // Never: nothing. At once: reload or ask now. When activated: remembered until Activated.
  // While the question is open: nothing (its answer covers the change).
  AutoRefreshStep Changed(AutoRefreshMode mode);
  // The program became active: a remembered change is reloaded silently or asked about, as the
  // mode says now (nothing when it is Never by now); the change is forgotten either way.
  AutoRefreshStep Activated(AutoRefreshMode mode);

  // The reload question is open from AskStarted to AskEnded.
  void AskStarted() { asking_ = true; }
  void AskEnded() { asking_ = false; }
  bool Asking() const { return asking_; }

  // A change waits for the next activation.
  bool Pending() const { return pending_; }
  // The document was closed, reloaded or refreshed by hand: nothing waits any more.
  void ClearPending() { pending_ = false; }

 private:
  bool pending_ = false;
  bool asking_ = false;
};

// A reload or question "at once" waits until the document's files have been quiet for
// kAutoRefreshQuietMs: a writer that pauses inside one save is read once it rests, not
// half-written. Every change starts the quiet time again, but a step never waits longer than
// kAutoRefreshMaxWaitMs after the first change it waits for: a log that grows a line at a time
// never rests, and is still reloaded about once a second. The step of the last change is the one
// taken.
inline constexpr int64_t kAutoRefreshQuietMs = 300;
inline constexpr int64_t kAutoRefreshMaxWaitMs = 1000;

class QuietChanges {
 public:
  // A change at `now_ms` that asks for `step` (kNone asks for nothing and changes nothing).
  // The first change while nothing waits starts the longest wait.
  void Changed(AutoRefreshStep step, int64_t now_ms);
  // The step to take at `now_ms`, once: kNone while the quiet time runs or nothing waits.
  AutoRefreshStep Due(int64_t now_ms);
  // Milliseconds until the waiting step is due; 0 when none waits or it is due.
  int64_t Remaining(int64_t now_ms) const;
  bool Waiting() const { return step_ != AutoRefreshStep::kNone; }
  // A load began: it reads the newer text, so nothing waits any more.
  void Clear() { step_ = AutoRefreshStep::kNone; }

 private:
  AutoRefreshStep step_ = AutoRefreshStep::kNone;
  int64_t first_change_ms_ = 0;
  int64_t last_change_ms_ = 0;
};

}  // namespace app
