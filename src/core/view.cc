#include "core/view.h"

#include "core/format_registry.h"
#include "core/provider.h"
#include "core/tree_control.h"

namespace core {

TVView::TVView(void* parent) : parent_(parent) {}

TVView::~TVView() { Close(); }

void TVView::SetParent(void* parent) { parent_ = parent; }

void TVView::SetStopped(bool value) {
  if (value == stopped_) return;
  stopped_ = value;
  if (provider_) provider_->StopMoreInfo();
}

bool TVView::Init(TVFormat format) {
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

bool TVView::LoadFromFiles(const std::vector<std::string>& names) {
  return Init(TVFormat::vfJSON) && provider_->LoadFromFiles(names);
}

bool TVView::Reload() { return Init(TVFormat::vfJSON) && provider_->Reload(); }

void TVView::Close() {
  if (provider_) {
    provider_->Close();
    if (viewer_) viewer_->Clear();
  }
}

}  // namespace core
