#include "core/view.h"

#include <cmath>

#include "base/thread.h"
#include "base/thread_check.h"
#include "core/format_registry.h"
#include "core/provider.h"
#include "core/result_mapping.h"
#include "core/tick_log.h"
#include "core/tree_control.h"

namespace core {

TVView::TVView(void* parent) : parent_(parent) {
  find_timer_.OnTimer = [this] { RunCallback([this] { FindTimerTick(); }); };
}

TVView::~TVView() {
  Close();
  DropTicks(this);
}

void TVView::SetParent(void* parent) { parent_ = parent; }

void TVView::RunCallback(const std::function<void()>& fn) {
  if (CallbackScope)
    CallbackScope(fn);
  else
    fn();
}

void TVView::SetStopped(bool value) {
  VIEWER_ASSERT_MAIN_THREAD();
  if (value == stopped_) return;
  stopped_ = value;
  if (provider_) provider_->StopMoreInfo();
  if (finder_) {
    // A window that stops is closing: no batch may reach it any more, not even a first one.
    finder_sink_->Detach();
    finder_->Terminate();
  }
}

bool TVView::Init(TVFormat format) {
  VIEWER_ASSERT_MAIN_THREAD();
  if (provider_ && provider_->Format() != format) {
    provider_.reset();
    viewer_.reset();
  }
  if (!parent_) return false;
  if (!provider_ || !viewer_) {
    const FormatClasses& classes = FormatClassRegistry::Entry(format);
    if (!classes.Provider || !classes.TreeControl) return false;
    provider_.reset();
    viewer_ = classes.TreeControl(parent_);
    provider_ = classes.Provider();
    provider_->View = this;
    provider_->Viewer = viewer_.get();
    viewer_->SetView(this, provider_.get());
  }
  return true;
}

bool TVView::LoadFromFile(const std::string& file_name) {
  return Init(TVFormat::vfJSON) && provider_->LoadFromFile(file_name);
}

bool TVView::LoadFromClipboard() {
  return Init(TVFormat::vfJSON) && provider_->LoadFromClipboard();
}

bool TVView::LoadFromText(const std::string& text) {
  return Init(TVFormat::vfJSON) && provider_->LoadFromText(text);
}

bool TVView::LoadFromFiles(const std::vector<std::string>& names) {
  return Init(TVFormat::vfJSON) && provider_->LoadFromFiles(names);
}

bool TVView::Reload() { return Init(TVFormat::vfJSON) && provider_->Reload(); }

void TVView::Close() {
  VIEWER_ASSERT_MAIN_THREAD();
  StopFind();
  if (provider_) {
    provider_->Close();
    if (viewer_) viewer_->Clear();
  }
}

void TVView::SetUnicodeSuportMode(bool value) {
  if (value == unicode_suport_mode_) return;
  unicode_suport_mode_ = value;
  RepaintTree();
}

void TVView::RepaintTree() {
  if (viewer_) viewer_->Repaint();
}

void TVView::DoUpdateFind(bool fake) {
  if (OnUpdateFind) OnUpdateFind(this, fake);
}

Node* TVView::ResultNode() const {
  if (!has_result_node_ || !viewer_) return nullptr;
  const NodeStore& store = viewer_->Store();
  // A missing node is looked for again each time: listing children again does not change the
  // epoch.
  if (!result_node_ || store.Epoch() != result_node_epoch_) {
    Node* node = store.NodeAtIndexPath(result_node_path_);
    result_node_ = node && node->Data().ValuePos == result_node_value_pos_ ? node : nullptr;
    result_node_epoch_ = store.Epoch();
  }
  return result_node_;
}

void TVView::Find(const std::string& value, TVStringFinderOptions options) {
  VIEWER_ASSERT_MAIN_THREAD();
  if (!provider_ || provider_->DataLength() == 0) return;
  StopFind();
  find_value_ = value;
  find_options_ = options;
  find_fake_count_ = 0;
  invalid_find_ = false;
  if (value.empty()) {
    DoUpdateFind(false);
    RepaintTree();
    return;
  }
  RepaintTree();
  StringFinderClass create = FormatClassRegistry::Entry(provider_->Format()).Finder;
  if (!create) return;
  StartTick("Find", this);
  const uint64_t run = ++find_run_;
  finder_sink_ = base::ThreadSink::Create();
  finder_ = create(
      finder_sink_, provider_->Data(), value,
      [this, run](TVStringFinder& finder) { RunCallback([&] { FinderFound(run, finder); }); },
      [this, run](TVStringFinder&) { RunCallback([&] { FinderDone(run); }); }, 1, options,
      kFindBatchIntervalMs);
  if (!finder_) {
    // No thread could be started: the search ends at once with nothing found.
    finder_sink_->Detach();
    finder_sink_.reset();
    StopTick("Find", this);
    DoUpdateFind(false);
  }
}

void TVView::FinderFound(uint64_t run, TVStringFinder& finder) {
  if (run != find_run_ || !finder_) return;
  const TVStringFinderResults& batch = finder.Results();
  const int64_t n = static_cast<int64_t>(batch.size());
  fake_step_ = n / 100;
  invalid_find_ = finder.Error();
  find_progress_ = finder.Progress();
  find_capped_ = finder.Capped();
  bool first = false;
  if (n > 0) {
    first = results_.empty();
    if (first) {
      // Sized from the first batch's share of the text, so most searches never reallocate.
      double progress = find_progress_ > 0.001 ? find_progress_ : 0.001;
      double estimate = std::nearbyint(static_cast<double>(n) / progress);
      estimate = std::min(estimate, static_cast<double>(TVStringFinder::kMaxResults));
      results_.reserve(static_cast<size_t>(estimate));
    }
    results_.insert(results_.end(), batch.begin(), batch.end());
    find_fake_count_ = FindCount();
  }
  if (first) RepaintTree();
  find_timer_.SetEnabled(fake_step_ > 0 && !results_.empty() && find_progress_ < 1);
  DoUpdateFind(false);
  // The first match becomes current while the search goes on.
  if (first) GoToFindResult(0);
}

void TVView::FinderDone(uint64_t run) {
  if (run != find_run_ || !finder_) return;
  finder_.reset();
  finder_sink_.reset();
  find_timer_.SetEnabled(false);
  if (results_.empty()) RepaintTree();
  find_time_ = LogTick("Find",
                       {{"Options", FinderOptionsName(find_options_)}, {"Count", FindCount()}},
                       this);
  DoUpdateFind(false);
}

void TVView::FindTimerTick() {
  find_fake_count_ += fake_step_;
  DoUpdateFind(true);
}

void TVView::StopFind() {
  VIEWER_ASSERT_MAIN_THREAD();
  if (finder_) {
    // Nobody waits for the thread: its late batches and end die with the detached sink.
    finder_sink_->Detach();
    finder_->Terminate();
    finder_.reset();
    finder_sink_.reset();
    StopTick("Find", this);
  }
  ++find_run_;
  find_value_.clear();
  results_ = TVStringFinderResults();
  find_progress_ = 0;
  find_capped_ = false;
  find_timer_.SetEnabled(false);
  find_result_index_ = -1;
  hit_in_node_ = -1;
  invalid_find_ = false;
  has_result_node_ = false;
  result_node_ = nullptr;
  if (viewer_) viewer_->FreeFindRegex();
}

void TVView::GoToFindResult(int64_t index) {
  VIEWER_ASSERT_MAIN_THREAD();
  const int64_t count = FindCount();
  find_result_index_ = index;
  if (find_result_index_ > count - 1) find_result_index_ = 0;
  if (find_result_index_ < 0) find_result_index_ = count - 1;
  if (count == 0 || !viewer_) return;
  // The walk to the match expands nodes, which runs nested event loops: a key may start another
  // search (new results), step to another match, or close the window meanwhile. So the walk takes
  // a copy of the offset, and what it finds counts only while the results and the step are still
  // the ones it started with.
  const uint64_t run = find_run_;
  const uint64_t step = ++find_step_;
  const uint64_t offset = results_[static_cast<size_t>(find_result_index_)];
  ITreeControl* viewer = viewer_.get();
  Node* node = NodeAtOffset(viewer->Store(), offset,
                            [viewer](Node* n) { return viewer->ExpandNode(n); });
  if (!node || run != find_run_ || step != find_step_ || stopped_) return;
  ShowFindResult(node);
}

void TVView::ShowFindResult(Node* node) {
  ITreeControl* viewer = viewer_.get();
  int64_t after = 0;
  hit_in_node_ = HitsAround(node, static_cast<size_t>(find_result_index_), results_, &after);
  has_result_node_ = true;
  result_node_path_ = viewer->Store().IndexPath(node);
  result_node_value_pos_ = node->Data().ValuePos;
  result_node_ = node;
  result_node_epoch_ = viewer->Store().Epoch();
  viewer->SelectNode(node);
  DoUpdateFind(false);
}

}  // namespace core
