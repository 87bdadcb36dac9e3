// TVView: the controller a main window holds for its document.
//
// It creates the provider (the document model) and the tree control for a format from the
// FormatClassRegistry, wires them together, runs loads and reports back through its events. Its
// cancel flag `Stopped` is the one every loader, scanner and exporter polls; the window sets it
// when it closes, and nothing sets it back.
//
// It also owns the search state: the running search thread, the growing array of match offsets
// delivered in batches, a displayed match count that a 30 ms timer advances between batches, and
// the current match.
//
// Threads: main thread only. Loads run nested event loops through the progress events, so the
// window may close (setting Stopped) in the middle of any load. Search batches and the search's
// end arrive on the main thread; each search listens through a sink of its own, detached when the
// search is stopped or the view destroyed, so a stopped search can never reach this view.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/main_loop_timer.h"
#include "core/string_finder.h"
#include "core/types.h"

namespace base {
class ThreadSink;
}

namespace core {

class TVProvider;
class ITreeControl;
class Node;
class TVView;

using TVViewErrorEvent = std::function<void(TVView* ASender, TVViewErrorType AViewErrorType)>;
using TVViewScanEvent = std::function<void(TVView* ASender, double APercent)>;
using TVViewFindEvent = std::function<void(TVView* ASender, bool AFake)>;
using TLoadStringFromFileEvent = std::function<void(int64_t ASize, int64_t ARead)>;
using NotifyEvent = std::function<void(void* ASender)>;

class TVView {
 public:
  // `parent` is the window control that will host the tree control (opaque here); may be null
  // until set.
  explicit TVView(void* parent);
  ~TVView();
  // Owns the provider and the tree control, which point back at it.
  TVView(const TVView&) = delete;
  TVView& operator=(const TVView&) = delete;

  // Events, set by the window; each fires only when set.
  TVViewErrorEvent OnError;
  NotifyEvent OnExportProgress;  // sender: the provider
  TLoadStringFromFileEvent OnLoadProgress;
  NotifyEvent OnMoreInfo;  // sender: null
  TVViewScanEvent OnScanProgress;
  TVViewFindEvent OnUpdateFind;

  // Where a clipboard load gets its text: false when the clipboard offers no plain text. Set by
  // the window (the clipboard is a GTK service).
  std::function<bool(std::string& text)> ReadClipboardText;
  // Whether the timing log may be written to Log.json (the usage-logging setting).
  bool UsageLogging = false;

  // Runs each callback that reaches the view or its provider from the main loop (search batches
  // and end, the displayed-count tick, the statistics' end). Such a callback may run nested event
  // loops (the way to the first match is expanded) in which the window can be closed, so the
  // window sets a scope that holds its guard around `fn`. Unset, `fn` simply runs.
  std::function<void(const std::function<void()>& fn)> CallbackScope;
  void RunCallback(const std::function<void()>& fn);

  void* Parent() const { return parent_; }
  void SetParent(void* parent);

  bool Stopped() const { return stopped_; }
  // Setting it stops the statistics and any search; loads and scans return at their next check.
  void SetStopped(bool value);

  // How the tree control draws its rows (the shell sets vvmNameValue); repaint after a change.
  TVViewMode ViewMode = TVViewMode::vvmSimple;
  // The tree shows the \uXXXX escapes of names and values decoded; setting it repaints.
  bool UnicodeSuportMode() const { return unicode_suport_mode_; }
  void SetUnicodeSuportMode(bool value);

  TVProvider* Provider() const { return provider_.get(); }
  ITreeControl* Viewer() const { return viewer_.get(); }

  // Makes sure a provider and a tree control for `format` exist. False when there is no parent or
  // no class registered for the format.
  bool Init(TVFormat format);

  // Loads into the provider (Init(vfJSON) first). The caller closes the view before each load.
  bool LoadFromFile(const std::string& file_name);
  bool LoadFromClipboard();
  // Loads `text`, already read from the clipboard, as a pasted document.
  bool LoadFromText(const std::string& text);
  bool LoadFromFiles(const std::vector<std::string>& names);
  bool Reload();

  // Ends the search, closes the provider (statistics stopped, buffer emptied) and clears the tree.
  void Close();

  // --- Search ----------------------------------------------------------------------------------
  // Interval of the displayed-count timer and of the search thread's batches.
  static constexpr int kFindTimerMs = 30;
  static constexpr int32_t kFindBatchIntervalMs = 100;

  // Starts a search over the document (an empty `value` clears it). Nothing happens without a
  // document.
  void Find(const std::string& value, TVStringFinderOptions options);
  // Ends the search and resets its state (options, displayed count and time stay).
  void StopFind();
  // Makes match `index` current, wrapping around the matches received so far.
  void GoToFindResult(int64_t index);
  void FindNext() { GoToFindResult(find_result_index_ + 1); }
  void FindPrev() { GoToFindResult(find_result_index_ - 1); }

  int64_t FindCount() const { return static_cast<int64_t>(results_.size()); }
  bool FindIsActive() const { return !results_.empty(); }
  int64_t FindFakeCount() const { return find_fake_count_; }
  double FindProgress() const { return find_progress_; }
  const std::string& FindValue() const { return find_value_; }
  TVStringFinderOptions FindOptions() const { return find_options_; }
  bool InvalidFind() const { return invalid_find_; }
  // The search stopped at the result cap: there may be more matches than FindCount.
  bool FindCapped() const { return find_capped_; }
  int64_t FindTime() const { return find_time_; }
  int64_t FindResultIndex() const { return find_result_index_; }
  // Matches before the current one inside the same node; -1 when none is current.
  int64_t HitInNode() const { return hit_in_node_; }
  // The node of the current match; nullptr when none, or while the tree does not hold it (its
  // parent's children were freed and not listed again).
  Node* ResultNode() const;
  // The match offsets received so far, ascending.
  const TVStringFinderResults& Results() const { return results_; }
  bool FindRunning() const { return static_cast<bool>(finder_); }
  bool FindTimerEnabled() const { return find_timer_.Enabled(); }
  // One tick of the displayed-count timer (the timer calls it; tests may too).
  void FindTimerTick();

 private:
  void FinderFound(uint64_t run, TVStringFinder& finder);
  // Counts the current match's neighbours in `node` and makes it current.
  void ShowFindResult(Node* node);
  void FinderDone(uint64_t run);
  void DoUpdateFind(bool fake);
  void RepaintTree();

  void* parent_;
  bool stopped_ = false;
  bool unicode_suport_mode_ = true;

  // The running search; its sink is detached when the search is stopped.
  std::shared_ptr<TVStringFinder> finder_;
  std::shared_ptr<base::ThreadSink> finder_sink_;
  // The results' generation: changes whenever the results are replaced or emptied.
  uint64_t find_run_ = 0;
  // Counts the steps to a match: a step overtaken by a later one during its expansion gives up.
  uint64_t find_step_ = 0;
  TVStringFinderResults results_;
  std::string find_value_;
  TVStringFinderOptions find_options_ = 0;
  int64_t find_fake_count_ = 0;
  int64_t fake_step_ = 0;
  double find_progress_ = 0;
  bool invalid_find_ = false;
  bool find_capped_ = false;
  int64_t find_time_ = 0;
  int64_t find_result_index_ = -1;
  int64_t hit_in_node_ = -1;
  // The current match's node is kept as its place in the tree and its value's offset: a
  // deletion elsewhere frees no node of its branch but changes the store's epoch, after which the
  // pointer is looked up again from the place. Lookups are cached per epoch.
  bool has_result_node_ = false;
  std::vector<uint32_t> result_node_path_;
  uint64_t result_node_value_pos_ = 0;
  mutable Node* result_node_ = nullptr;
  mutable uint64_t result_node_epoch_ = 0;
  base::MainLoopTimer find_timer_{kFindTimerMs};
  // The provider points into the tree control's store: it goes first.
  std::unique_ptr<ITreeControl> viewer_;
  std::unique_ptr<TVProvider> provider_;
};

}  // namespace core
