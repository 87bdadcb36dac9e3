// TVProvider: the document model. It holds the whole document as one immutable byte buffer, reads
// it from one file, a list of files and folders, or the clipboard text, and hands each part to
// format hooks (BeginLoad, BeginFile, AddData, EndFile, EndLoad) that assemble the buffer. No tree
// is built at load time: at the end of a load the provider asks its subclass to list the root's
// children, and later the tree control asks it for the children of each node the user expands.
//
// Threads: main thread only. Progress events let the window run nested event loops, so a load can
// be cancelled through the view's Stopped flag, which every loop here polls.
//
// Failures: every load returns false on failure; a failure other than cancellation is reported to
// the view with the load's error kind (and the view then closes the document). A file that cannot
// be read completely (read error, not a regular file, changed size) fails the load: a document is
// never shown silently truncated.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/document_buffer.h"
#include "core/types.h"

namespace core {

class TVView;
class ITreeControl;
class Node;

class TVProvider {
 public:
  static constexpr int64_t kReadChunk = 10 * 1024 * 1024;

  TVProvider();
  virtual ~TVProvider();
  // Owns the document buffer and is referenced by its view and tree control.
  TVProvider(const TVProvider&) = delete;
  TVProvider& operator=(const TVProvider&) = delete;

  // Set by the view right after construction; never owned.
  TVView* View = nullptr;
  ITreeControl* Viewer = nullptr;

  // --- Loads (main thread) ---------------------------------------------------------------------
  bool LoadFromFile(const std::string& file_name);
  bool LoadFromClipboard();
  bool LoadFromFiles(const std::vector<std::string>& names);
  // Loads the names of FileNames() again; true unless cancelled (a failure is reported only).
  bool Reload();
  // True when `file_name` was named by the current load (exact bytes).
  virtual bool Contains(const std::string& file_name) const;
  // Stops the statistics and empties the buffer; names and times stay, so Reload still works.
  virtual void Close();
  // Called at the end of every load: starts the statistics and lists the root's children.
  virtual bool Show();

  // Scans and adds the direct children of `node` (the root for the top level).
  virtual bool InitChildren(Node* node) = 0;

  // --- Statistics ------------------------------------------------------------------------------
  virtual void StartMoreInfo() {}
  virtual void StopMoreInfo() {}
  bool MoreInfoIsAvailable() const { return more_info_is_available_; }

  // --- State -----------------------------------------------------------------------------------
  // The document buffer; null when empty. Threads that read it keep this reference.
  base::DocumentBufferPtr Data() const { return data_; }
  int64_t DataLength() const { return data_ ? static_cast<int64_t>(data_->size()) : 0; }
  TVFormat Format() const { return format_; }
  // Name without folder of the part most recently begun; a clipboard document's display name.
  const std::string& FileName() const { return file_name_; }
  // The names of the current document exactly as they were given.
  const std::vector<std::string>& FileNames() const { return file_names_; }
  bool Invalid() const { return invalid_; }
  // Elapsed times of the last scan, load and copy or export, in ticks of 10 microseconds.
  int64_t ScanTime = 0;
  int64_t LoadTime = 0;
  int64_t ExportTime = 0;

 protected:
  // --- Buffer assembly hooks, called in this order: BeginLoad, per part BeginFile, AddData,
  // EndFile, then EndLoad. Each returns false to fail the load.
  // `total_size` is -1 for a clipboard load.
  virtual bool BeginLoad(int32_t file_count, int64_t total_size) = 0;
  virtual bool BeginFile(const std::string& file_name) = 0;
  // `part` holds exactly the part's bytes; with `allow_assign` the subclass may take it whole.
  virtual bool AddData(std::unique_ptr<base::DocumentBuffer> part, bool allow_assign) = 0;
  virtual bool EndFile() = 0;
  virtual bool EndLoad() = 0;

  // --- For subclasses --------------------------------------------------------------------------
  bool IsStopped() const;
  void DoLoadProgress(int64_t size, int64_t read);
  void DoScanProgress(double percent);
  void DoExportProgress();
  void DoError(TVViewErrorType kind);

  // Replaces the document buffer (a new load) or drops it (nullptr).
  void SetData(base::DocumentBufferPtr data) { data_ = std::move(data); }
  void SetFileName(std::string name) { file_name_ = std::move(name); }
  void SetFormat(TVFormat format) { format_ = format; }
  void SetMoreInfoIsAvailable(bool value) { more_info_is_available_ = value; }
  // Every path named for the current load: true for a file, false for a folder.
  const std::map<std::string, bool>& LoadedPaths() const { return loaded_paths_; }

 private:
  bool LoadFiles(const std::vector<std::string>& names);
  bool ReadFile(const std::string& file_name);
  bool ReadDirectory(const std::string& folder);
  void CountFiles(const std::string& folder);
  void AddLoadedPath(const std::string& path, bool is_file);
  void BeginLog(TVFileKind kind, int64_t size);
  void EndLog();

  base::DocumentBufferPtr data_;
  TVFormat format_ = TVFormat::vfNone;
  std::string file_name_;
  std::vector<std::string> file_names_;
  std::map<std::string, bool> loaded_paths_;
  bool invalid_ = false;
  bool clipboard_document_ = false;
  bool more_info_is_available_ = false;
  // Progress of the current load, over all its parts.
  int32_t file_count_ = 0;
  int64_t total_size_ = 0;
  int64_t loaded_size_ = 0;
};

}  // namespace core
