// TVView: the controller a main window holds for its document.
//
// It creates the provider (the document model) and the tree control for a format from the
// FormatClassRegistry, wires them together, runs loads and reports back through its events. Its
// cancel flag `Stopped` is the one every loader, scanner and exporter polls; the window sets it
// when it closes, and nothing sets it back.
//
// Threads: main thread only. Loads run nested event loops through the progress events, so the
// window may close (setting Stopped) in the middle of any load.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/types.h"

namespace core {

class TVProvider;
class ITreeControl;
class TVView;

using TVViewErrorEvent = std::function<void(TVView* ASender, TVViewErrorType AViewErrorType)>;
using TVViewScanEvent = std::function<void(TVView* ASender, double APercent)>;
using TVViewFindEvent = std::function<void(TVView* ASender, bool AFake)>;
using TLoadStringFromFileEvent = std::function<void(int64_t ASize, int64_t ARead)>;
using TNotifyEvent = std::function<void(void* ASender)>;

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
  TNotifyEvent OnExportProgress;  // sender: the provider
  TLoadStringFromFileEvent OnLoadProgress;
  TNotifyEvent OnMoreInfo;  // sender: null
  TVViewScanEvent OnScanProgress;
  TVViewFindEvent OnUpdateFind;

  // Where a clipboard load gets its text: false when the clipboard offers no plain text. Set by
  // the window (the clipboard is a GTK service).
  std::function<bool(std::string& text)> ReadClipboardText;
  // Whether the timing log may be written to Log.json (the usage-logging setting).
  bool UsageLogging = false;

  void* Parent() const { return parent_; }
  void SetParent(void* parent);

  bool Stopped() const { return stopped_; }
  // Setting it stops the statistics and any search; loads and scans return at their next check.
  void SetStopped(bool value);

  TVProvider* Provider() const { return provider_.get(); }
  ITreeControl* Viewer() const { return viewer_.get(); }

  // Makes sure a provider and a tree control for `format` exist. False when there is no parent or
  // no class registered for the format.
  bool Init(TVFormat format);

  // Loads into the provider (Init(vfJSON) first). The caller closes the view before each load.
  bool LoadFromFile(const std::string& file_name);
  bool LoadFromClipboard();
  bool LoadFromFiles(const std::vector<std::string>& names);
  bool Reload();

  // Ends the search, closes the provider (statistics stopped, buffer emptied) and clears the tree.
  void Close();

 private:
  void* parent_;
  bool stopped_ = false;
  // The provider points into the tree control's store: it goes first.
  std::unique_ptr<ITreeControl> viewer_;
  std::unique_ptr<TVProvider> provider_;
};

}  // namespace core
