// The main window's document session: busy guard, the session's side of each load, watching the
// document's files and auto-refresh (see document_session.h).
//
// Contents, by caller:
//   the window's loads    LoadStarted, LoadEnded, Watch, StopWatching, FollowUpChangesDuringLoad
//   the folder monitor    DirectoryChanged, HandleChange
//   auto-refresh          RunStepWhenQuiet, QuietTimeElapsed, Activated, RunStep,
//                         ChangedFileShowsNothing, ClearPending
#include "app/document_session.h"

#include <algorithm>

#include "app/viewer_process.h"
#include "base/clock.h"
#include "base/file_util.h"
#include "core/file_part.h"

namespace app {
namespace {

// The folder part of a path, ending in '/'.
std::string FolderPart(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

std::string NamePart(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The quiet timer's next period: until the waiting step is due, at least a millisecond.
unsigned IntervalUntilDue(const QuietChanges& quiet, int64_t now) {
  return static_cast<unsigned>(std::max<int64_t>(1, quiet.Remaining(now)));
}

AutoRefreshMode CurrentAutoRefreshMode() {
  const TVantrelViewerAutoRefreshSettings& a = Settings().AutoRefresh;
  return AutoRefreshModeOf(a.Active, a.Silent, a.Instant);
}

}  // namespace

DocumentSession::DocumentSession() : monitor_(std::make_unique<watch::TDirectoryMonitor>()) {
  monitor_->OnDirectoryChange = [this](watch::TDirectoryMonitor&,
                                       const watch::TDirectoryItemInfo& info) {
    DirectoryChanged(info);
  };
  quiet_timer_.OnTimer = [this] { QuietTimeElapsed(); };
}

DocumentSession::~DocumentSession() = default;

// --- The window's loads ------------------------------------------------------------------------

void DocumentSession::LoadStarted() {
  busy_ = true;
  ++watch_generation_;
  quiet_changes_.Clear();
  quiet_timer_.SetEnabled(false);
  changed_during_load_.clear();
  changed_files_.clear();
  watch_status_ = {};
}

void DocumentSession::LoadEnded() { busy_ = false; }

void DocumentSession::Watch(const std::vector<std::string>& names, bool single_file) {
  if (!monitor_) return;
  if (single_file) {
    monitor_->AddDirectory(FolderPart(names.front()), false);
    monitor_->AddFileName(NamePart(names.front()));
  } else {
    for (const std::string& name : names) {
      if (base::IsDirectory(name)) {
        monitor_->AddDirectory(name, true);
      } else {
        monitor_->AddDirectory(FolderPart(name), false);
      }
    }
  }
  if (!Settings().AutoRefresh.Active) return;
  // A monitor that cannot start never stops the document from being shown: auto-refresh is
  // simply off for it, and the window says so once the document is there.
  watch_status_ = monitor_->Start();
}

void DocumentSession::StopWatching() {
  if (!monitor_) return;
  monitor_->Stop();
  monitor_->Clear();
}

void DocumentSession::FollowUpChangesDuringLoad() {
  if (changed_during_load_.empty()) return;
  std::vector<std::string> paths;
  paths.swap(changed_during_load_);
  bool relevant = false;
  for (const std::string& p : paths) relevant = relevant || Contains(p);
  if (!relevant || !Later) return;
  // One follow-up for all of them, from the main loop (this load's stack is unwinding).
  const uint64_t generation = watch_generation_;
  Later([this, generation, paths] {
    const std::string* first = nullptr;
    for (const std::string& p : paths) {
      if (!Contains(p)) continue;
      if (generation == watch_generation_) changed_files_.insert(p);
      if (!first) first = &p;
    }
    if (first) HandleChange(generation, *first);
  });
}

void DocumentSession::Close() {
  quiet_timer_.SetEnabled(false);
  monitor_.reset();
}

// --- The folder monitor --------------------------------------------------------------------------

void DocumentSession::DirectoryChanged(const watch::TDirectoryItemInfo& info) {
  if (info.Action != watch::TDirectoryAction::daNew &&
      info.Action != watch::TDirectoryAction::daModified) {
    return;
  }
  if (!Later) return;
  const uint64_t generation = watch_generation_;
  std::string path = info.FileName;
  Later([this, generation, path] { HandleChange(generation, path); });
}

void DocumentSession::HandleChange(uint64_t generation, const std::string& path) {
  // Reported before the current load began: that load read the newer text.
  if (generation != watch_generation_) return;
  // The open question answers this change too.
  if (auto_refresh_.Asking()) return;
  if (busy_) {
    changed_during_load_.push_back(path);
    return;
  }
  if (!Contains(path)) return;
  changed_files_.insert(path);
  if (!pending_refresh_) auto_refresh_.ClearPending();
  const AutoRefreshStep step = auto_refresh_.Changed(CurrentAutoRefreshMode());
  pending_refresh_ = auto_refresh_.Pending();
  RunStepWhenQuiet(step);
}

bool DocumentSession::Contains(const std::string& path) const {
  return DocumentContains && DocumentContains(path);
}

// --- Auto-refresh ----------------------------------------------------------------------------

void DocumentSession::RunStepWhenQuiet(AutoRefreshStep step) {
  const int64_t now = base::NowMs();
  quiet_changes_.Changed(step, now);
  if (!quiet_changes_.Waiting()) return;
  // Due after the quiet time from this change on, or sooner when the first change that waits has
  // waited long enough.
  quiet_timer_.SetInterval(IntervalUntilDue(quiet_changes_, now));
  quiet_timer_.SetEnabled(true);
}

void DocumentSession::QuietTimeElapsed() {
  // A load under way reads the newer text; its start has dropped what waited.
  if (busy_) return;
  const int64_t now = base::NowMs();
  const AutoRefreshStep step = quiet_changes_.Due(now);
  if (step == AutoRefreshStep::kNone && quiet_changes_.Waiting()) {
    quiet_timer_.SetInterval(IntervalUntilDue(quiet_changes_, now));
    return;
  }
  quiet_timer_.SetEnabled(false);
  RunStep(step);
}

void DocumentSession::ClearPending() {
  pending_refresh_ = false;
  auto_refresh_.ClearPending();
}

void DocumentSession::Activated() {
  if (!pending_refresh_) auto_refresh_.ClearPending();
  // A load under way keeps the change waiting for the next activation.
  if (busy_ || !auto_refresh_.Pending()) return;
  const AutoRefreshStep step = auto_refresh_.Activated(CurrentAutoRefreshMode());
  pending_refresh_ = false;
  RunStep(step);
}

void DocumentSession::RunStep(AutoRefreshStep step) {
  if (step == AutoRefreshStep::kNone || !OnAutoReload) return;
  if (ChangedFileShowsNothing()) {
    // The document stays; the writer's next write is a change that tries again.
    changed_files_.clear();
    return;
  }
  OnAutoReload(step == AutoRefreshStep::kAsk);
}

bool DocumentSession::ChangedFileShowsNothing() const {
  for (const std::string& path : changed_files_) {
    // Read as the load reads it: a writer at work shows the documents it has finished.
    if (core::FileShowsNothing(path)) return true;
  }
  return false;
}

}  // namespace app
