// DocumentSession: what a main window keeps about the document it shows, apart from its controls:
// the busy guard every load passes, the session's side of the bracket around each load, the
// folder monitor that watches the document's files, and the auto-refresh that turns their changes
// into a silent reload or a question.
//
// Busy guard. Busy() is true from LoadStarted to LoadEnded and while a HoldBusy scope lives (a
// clipboard read, the reload question, a dialog, a tree command). Loads run nested event loops, so
// every entry point of the window refuses to start while it is set, whatever path asks (menu,
// key, drop, recent item, folder change, hand-over).
//
// Changes on disk. The window starts watching (Watch) before a load reads, so a change made while
// the text is read is seen: it is kept and judged against the new document once that is shown
// (FollowUpChangesDuringLoad), then handled once, as one change. Changes reported before a load
// began are dropped (the load reads the newer text). Every change is handled from the main loop
// through the window's Later, never inside the monitor's hand-over; a burst of changes waits until
// the files have been quiet for a while, and a stream that never rests about a second
// (QuietChanges).
//
// Files a writer is at work on. A load shows what such a writer has finished (core/file_part.h:
// the complete lines of a log whose last line is half written, the documents of a sequence before
// the one still being written) and leaves the rest for its next change, so a log written in
// blocks is followed as it grows. A reload or question for changes first looks at each file that
// changed since the document was loaded (core::FileShowsNothing: the front its first document
// needs, most often one line); when a writer at work has finished nothing yet (a document
// rewritten in place and not all there) or the file cannot be read just now, the document shown
// stays as it is and nothing is asked: the writer's next write is a change of its own, which
// tries again. Loading such a text would fail and leave the window without the document. Only a
// first document still unfinished is read whole by the check, beside the document shown.
//
// The session holds no widget and never reaches into the window: it asks through the callbacks
// below, which the window sets before its first load. Main thread only; not copyable (the monitor
// and the timer call back into it).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/rules/auto_refresh.h"
#include "app/scoped_flag.h"
#include "base/main_loop_timer.h"
#include "watch/directory_monitor.h"

namespace app {

class DocumentSession {
 public:
  DocumentSession();
  ~DocumentSession();
  DocumentSession(const DocumentSession&) = delete;
  DocumentSession& operator=(const DocumentSession&) = delete;

  // --- Callbacks out (set by the window) ------------------------------------------------------
  // Runs `fn` from the main loop later, unless the window is gone or closing by then.
  std::function<void(std::function<void()> fn)> Later;
  // Whether the document shown now is read from `path`; false without a document.
  std::function<bool(const std::string& path)> DocumentContains;
  // A change is due to be reloaded: silently (`ask` false) or after asking.
  std::function<void(bool ask)> OnAutoReload;

  // --- Busy guard -----------------------------------------------------------------------------
  bool Busy() const { return busy_; }
  // Holds the window busy until the returned scope ends (it puts back the state before).
  [[nodiscard]] ScopedFlag HoldBusy() { return ScopedFlag(busy_); }

  // --- Load bracket -----------------------------------------------------------------------------
  // The session's steps of BeginLoad and EndLoad: busy on, a new watch generation, changes that
  // waited dropped, the quiet timer stopped; then busy off.
  void LoadStarted();
  void LoadEnded();

  // --- Watching ---------------------------------------------------------------------------------
  // The document's folder monitor; null after Close.
  watch::TDirectoryMonitor* DirectoryMonitor() const { return monitor_.get(); }
  // Watches the folders of `names` (absolute) for the load about to run: the folder of a single
  // file with the file name as filter, else each folder (recursively) or each file's folder.
  // Started only while auto-refresh is on.
  void Watch(const std::vector<std::string>& names, bool single_file);
  // Stops the monitor and forgets what it watched (no document shown).
  void StopWatching();
  // The monitor of the document shown could not start: auto-refresh is off for it.
  bool WatchFailed() const { return !watch_status_.ok(); }
  // Why it could not start.
  const watch::WatchStatus& WatchFailure() const { return watch_status_; }
  // After a load: the changes that arrived while it ran, judged against the new document, as one
  // change.
  void FollowUpChangesDuringLoad();
  // Ends watching for good (the window is being destroyed): no report arrives afterwards.
  void Close();

  // --- Auto-refresh -----------------------------------------------------------------------------
  // A change waits for the program to become active.
  bool PendingRefresh() const { return pending_refresh_; }
  // Forgets a change that waited (a reload ran or the document was closed).
  void ClearPending();
  // The program became active: a change that waited for it is reloaded or asked about.
  void Activated();
  // The reload question is open: changes meanwhile are answered by it.
  void AskStarted() { auto_refresh_.AskStarted(); }
  void AskEnded() { auto_refresh_.AskEnded(); }

 private:
  void DirectoryChanged(const watch::TDirectoryItemInfo& info);
  // Runs a change reported for `path` while the watch generation was `generation`.
  void HandleChange(uint64_t generation, const std::string& path);
  // Takes `step` once the document's files have been quiet for a while.
  void RunStepWhenQuiet(AutoRefreshStep step);
  void QuietTimeElapsed();
  void RunStep(AutoRefreshStep step);
  bool Contains(const std::string& path) const;
  // Whether a file of changed_files_ would show nothing now: its writer at work has finished no
  // document yet, or it cannot be read.
  bool ChangedFileShowsNothing() const;

  // Main thread only.
  bool busy_ = false;
  bool pending_refresh_ = false;
  std::unique_ptr<watch::TDirectoryMonitor> monitor_;
  AutoRefreshState auto_refresh_;
  QuietChanges quiet_changes_;
  base::MainLoopTimer quiet_timer_{static_cast<unsigned>(kAutoRefreshQuietMs)};
  // A new generation begins with every load: changes reported before it are already in the text
  // that load reads.
  uint64_t watch_generation_ = 0;
  std::vector<std::string> changed_during_load_;
  // The document's files changed since its load began, checked before a step is taken.
  std::set<std::string> changed_files_;
  watch::WatchStatus watch_status_;  // of the last Start; ok when none failed since the load
};

}  // namespace app
