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
// be read completely (read error, not a regular file, rewritten while it was read, twice) fails
// the load: a document is never a mixture of two versions. A file its writer is at work on (it
// grew while it was read, or was modified just before: core/file_part.h) is read as it stood when
// it was opened, up to the end of its last finished document; with none finished it fails as it
// would at rest.
//
// Copy and export turn a node's value, or the whole document (the root node), into text on the
// clipboard or in a file. The generic part lives here (size limits, confirmation, save dialog and
// proposed name, the writer over memory or a file, error reporting); the format part (Export,
// IsLarger) is the subclass's. Whatever needs the user goes through ExportUi. A failed copy or
// export reports vveCopyToClipBoard or vveExportToFile and leaves the document open; an export
// replaces the chosen file only once its output is complete (a failed one leaves an existing file
// as it was and no partial file), and output is never cut short and reported as done.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/document_buffer.h"
#include "core/export_result.h"
#include "core/types.h"

namespace core {

class TVView;
class ITreeControl;
class IExportUi;
class Node;
class TTextWriter;

// What one run of Export did.
struct ExportStatus {
  // Output went to the writer: a node and a handled format (and, for CSV, the statistics).
  bool Written = false;
  // Why a writer stopped, or the writer's target failed; ok() when the output is complete.
  ExportResult Result;
  bool ok() const { return Result.ok(); }
};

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
  // A pasted document: the text the view's ReadClipboardText gives, or `text` itself (already read
  // from the clipboard). Either way the document is named as a clipboard document.
  bool LoadFromClipboard();
  bool LoadFromText(const std::string& text);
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

  // What made the last load fail, when more is known than its error kind (a read error, a NUL
  // byte in the text); "" otherwise, and after a successful load.
  const std::string& LastLoadError() const { return last_load_error_; }

  // --- Copy and export (main thread) ------------------------------------------------------------
  // A copy of more than this many MiB (of 2^20 bytes) does nothing; of more than kCopyConfirmMiB
  // it asks first. Files have no limit.
  static constexpr int32_t kCopyRefuseMiB = 128;
  static constexpr int32_t kCopyConfirmMiB = 20;

  // Where copies and exports ask the user and put their text. Set by whoever shows the document
  // (the tree control's window); without it copies and exports do nothing.
  std::shared_ptr<IExportUi> ExportUi;

  // Copies the text of `node` (the store's root: the whole document) to the clipboard. Nothing
  // happens, and the answer is false, for nullptr, above kCopyRefuseMiB, when a copy above
  // kCopyConfirmMiB is not confirmed, or when the document changed while the question was open.
  // A string value is copied without its enclosing quotes (escapes as written). A failure is
  // reported as vveCopyToClipBoard. True when the text reached the clipboard.
  bool CopyToClipboard(Node* node, TVFormat format, TVTextFormat text_format);
  // Asks for a file name (proposing one made from the document's name, the node's path and the
  // text format) and writes the text of `node` into that file. Does nothing for nullptr, for
  // vfNone and vfUnknown, when the view is stopped, when the dialog is cancelled or the document
  // changed while it was open, and when ExportRefusal names a reason (told to the user; no file
  // is created). A failure is reported as vveExportToFile and leaves the chosen file as it was.
  // A target that is not a regular file (a pipe, a device) is refused that way. True when the
  // file was written completely.
  bool ExportToFile(Node* node, TVFormat format, TVTextFormat text_format);
  // True when the text of `node` is longer than `mib` x 2^20 bytes; false for nullptr.
  virtual bool IsLarger(const Node* node, int32_t mib) const = 0;
  // Writes the text of `node` in `format` and `text_format` to `writer` and flushes it. A
  // nullptr node or an unhandled format writes nothing. Does not close the writer.
  virtual ExportStatus Export(TTextWriter& writer, Node* node, TVFormat format,
                              TVTextFormat text_format, bool is_copy) = 0;
  // Why a copy or export of `node` in `format` cannot run now, as a message for the user; empty
  // when it can. The base refuses nothing.
  virtual std::string ExportRefusal(const Node* node, TVFormat format) const;
  // What went wrong in the last failed copy or export, for the window's message ("" after a
  // success).
  const std::string& LastExportError() const { return last_export_error_; }
  // The file last chosen in the save dialog; "" before the first export to a file.
  const std::string& SaveFileName() const { return save_file_name_; }

  // --- Statistics ------------------------------------------------------------------------------
  // A run begun by StartMoreInfo walks the text only from RunMoreInfo on.
  virtual void StartMoreInfo() {}
  virtual void RunMoreInfo() {}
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
  // While a load's only file is read, each time its first `ready` bytes (of `size`) are in
  // place at `text`, in file order, on the main thread; the bytes at `ready` are zero padding
  // until the next call, and a `ready` not above the one before means the file is read again. The
  // bytes belong to the part AddData will be handed if the read succeeds (a byte-order mark not
  // yet dropped). The default does nothing.
  virtual void PartArrived(const char* text, uint64_t ready, uint64_t size);

  // --- For subclasses --------------------------------------------------------------------------
  bool IsStopped() const;
  // Runs a callback from the main loop (a worker's report) in the view's callback scope.
  void RunCallback(const std::function<void()>& fn);
  void DoLoadProgress(int64_t size, int64_t read);
  void DoScanProgress(double percent);
  void DoExportProgress();
  // Reports `kind` to the view. A load's error then closes the document; a copy's or an
  // export's leaves it open.
  void DoError(TVViewErrorType kind);
  // The display path of `node` for export file names (the subclass's notation); "" by default.
  virtual std::string ExportNodePath(const Node* node) const;

  // Bytes of the byte-order mark dropped from the start of the part AddData is handed (3 for
  // UTF-8, 2 for UTF-16; 0 for none and for pasted text), so that offsets can be told in the
  // file's own bytes.
  int PartMarkLength() const { return part_mark_length_; }

  // Says what made the current load fail, for LastLoadError().
  void SetLoadError(std::string message) { last_load_error_ = std::move(message); }
  // Replaces the document buffer (a new load) or drops it (nullptr).
  void SetData(base::DocumentBufferPtr data) { data_ = std::move(data); }
  void SetFileName(std::string name) { file_name_ = std::move(name); }
  void SetFormat(TVFormat format) { format_ = format; }
  void SetMoreInfoIsAvailable(bool value) { more_info_is_available_ = value; }
  // Every path named for the current load: true for a file, false for a folder.
  const std::map<std::string, bool>& LoadedPaths() const { return loaded_paths_; }

 private:
  // Runs the body of a load. One that fails or throws leaves the document invalid and reports
  // the error `error_kind` names once the body has run (a folder load only knows then whether it
  // found any file); an exception goes on to the caller.
  bool RunLoad(const std::function<bool()>& body,
               const std::function<TVViewErrorType()>& error_kind);
  // A pasted document from the text `read` gives; false (reported) when it gives none.
  bool LoadPasted(const std::function<bool(std::string& text)>& read);
  bool LoadFiles(const std::vector<std::string>& names);
  bool ReadFile(const std::string& file_name);
  bool ReadDirectory(const std::string& folder);
  void CountFiles(const std::string& folder);
  void AddLoadedPath(const std::string& path, bool is_file);
  void BeginLog(TVFileKind kind, int64_t size);
  void EndLog();
  // What a copy or export compares after a nested event loop (a dialog) to know that its node is
  // still the one it was asked for.
  struct DocumentMark {
    base::DocumentBufferPtr data;  // held, so a new buffer cannot reuse the address
    uint64_t epoch = 0;
  };
  DocumentMark MarkDocument() const;
  bool StillCurrent(const DocumentMark& mark) const;
  bool FailCopyOrExport(TVViewErrorType kind, std::string message);

  base::DocumentBufferPtr data_;
  TVFormat format_ = TVFormat::vfNone;
  std::string file_name_;
  std::vector<std::string> file_names_;
  std::map<std::string, bool> loaded_paths_;
  bool invalid_ = false;
  bool clipboard_document_ = false;
  bool more_info_is_available_ = false;
  int part_mark_length_ = 0;
  std::string save_file_name_;
  std::string last_export_error_;
  std::string last_load_error_;
  // Progress of the current load, over all its parts.
  int32_t file_count_ = 0;
  int64_t total_size_ = 0;
  int64_t loaded_size_ = 0;
};

}  // namespace core
