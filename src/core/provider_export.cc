// Copy and export, the generic part: size limits, the large-copy question, the save dialog and
// its proposed name, the writer over memory or a file, and error reporting. The format part is
// the subclass's Export.
//
// Both operations may open a dialog, which runs a nested event loop: the document can be closed
// or reloaded, and the node freed, before the dialog returns. They mark the document before
// asking and give up quietly when it changed.
#include <exception>
#include <new>

#include "base/file_util.h"
#include "core/export_file_name.h"
#include "core/export_ui.h"
#include "core/provider.h"
#include "core/text_writer.h"
#include "core/tree_control.h"
#include "core/view.h"

namespace core {
namespace {

// The what() of std::bad_alloc names a type, not a cause a user can read.
constexpr char kNoMemoryForCopy[] = "there is not enough memory for this copy";
constexpr char kNoMemoryForExport[] = "there is not enough memory for this export";

std::string FolderOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string ExportMessage(const ExportStatus& status, const std::string& path) {
  std::string message = status.Result.Message();
  return path.empty() ? message : message + " (" + path + ")";
}

// A string value is copied as its content: the quotes that enclose it are dropped (escapes stay
// as written). Only for a node whose value is a string, and only when the text still has both.
bool IsQuotedStringCopy(const Node* node, const base::DocumentBuffer* data,
                        const std::string& text) {
  if (!node || node->IsRoot() || !data) return false;
  std::string_view value = node->Data().Value(*data);
  return !value.empty() && value.front() == '"' && text.size() >= 2 && text.front() == '"' &&
         text.back() == '"';
}

}  // namespace

std::string TVProvider::ExportRefusal(const Node* /*node*/, TVFormat /*format*/) const {
  return {};
}

std::string TVProvider::ExportNodePath(const Node* /*node*/) const { return {}; }

TVProvider::DocumentMark TVProvider::MarkDocument() const {
  return {data_, Viewer ? Viewer->Store().Epoch() : 0};
}

bool TVProvider::StillCurrent(const DocumentMark& mark) const {
  return !IsStopped() && Viewer && data_ && data_ == mark.data &&
         Viewer->Store().Epoch() == mark.epoch;
}

bool TVProvider::FailCopyOrExport(TVViewErrorType kind, std::string message) {
  last_export_error_ = std::move(message);
  DoError(kind);
  return false;
}

bool TVProvider::CopyToClipboard(Node* node, TVFormat format, TVTextFormat text_format) {
  // Held for the whole call: a dialog's nested loop may replace the provider's.
  const std::shared_ptr<IExportUi> ui = ExportUi;
  if (!node || !ui || !data_ || IsLarger(node, kCopyRefuseMiB)) return false;
  const DocumentMark mark = MarkDocument();
  if (IsLarger(node, kCopyConfirmMiB)) {
    if (!ui->ConfirmLargeCopy() || !StillCurrent(mark)) return false;
  }
  if (std::string refusal = ExportRefusal(node, format); !refusal.empty()) {
    ui->ShowMessage("Copy", refusal);
    return false;
  }
  last_export_error_.clear();
  try {
    TTextWriter writer;
    // Simple and minified copies are at most about the value's size: one allocation instead of
    // a string that doubles its way up (a 100 MB copy otherwise peaks at over 3x).
    if (text_format != TVTextFormat::vtfFormatted) {
      writer.Reserve(static_cast<size_t>(node->IsRoot() ? DataLength() : node->Data().ValueLen) + 64);
    }
    ExportStatus status = Export(writer, node, format, text_format, /*is_copy=*/true);
    if (!status.ok()) {
      return FailCopyOrExport(TVViewErrorType::vveCopyToClipBoard, ExportMessage(status, {}));
    }
    if (!status.Written) return false;
    std::string text = writer.TakeText();
    if (IsQuotedStringCopy(node, mark.data.get(), text)) {
      // In place: a second string of the same size would double the peak once more.
      text.pop_back();
      text.erase(0, 1);
    }
    if (!ui->SetClipboardText(std::move(text))) {
      return FailCopyOrExport(TVViewErrorType::vveCopyToClipBoard,
                              "The text could not be placed on the clipboard");
    }
  } catch (const std::bad_alloc&) {
    // Memory runs out for a copy near the limit: the document stays, the copy is reported.
    return FailCopyOrExport(TVViewErrorType::vveCopyToClipBoard, kNoMemoryForCopy);
  } catch (const std::exception& e) {
    return FailCopyOrExport(TVViewErrorType::vveCopyToClipBoard, e.what());
  }
  DoExportProgress();
  return true;
}

bool TVProvider::ExportToFile(Node* node, TVFormat format, TVTextFormat text_format) {
  const std::shared_ptr<IExportUi> ui = ExportUi;
  if (IsStopped() || !node || !ui || !data_ || ExportFilterIndex(format) == 0) return false;
  if (std::string refusal = ExportRefusal(node, format); !refusal.empty()) {
    ui->ShowMessage("Export", refusal);
    return false;
  }
  const DocumentMark mark = MarkDocument();
  SaveFileRequest request;
  request.FileName = ProposedExportFileName(
      file_names_.empty() ? std::string() : file_names_.front(),
      node->IsRoot() ? std::string() : ExportNodePath(node), format, text_format);
  request.InitialDir = save_file_name_.empty() ? std::string() : FolderOf(save_file_name_);
  if (request.InitialDir.empty() && !clipboard_document_ && !file_names_.empty()) {
    // Beside the document: its folder, or the loaded folder itself.
    const std::string& first = file_names_.front();
    request.InitialDir = base::IsDirectory(first) ? first : FolderOf(first);
  }
  request.Filter = std::string(kExportFilter);
  request.FilterIndex = ExportFilterIndex(format);
  request.OverwritePrompt = true;
  std::optional<std::string> chosen = ui->AskSaveFileName(request);
  if (!chosen || chosen->empty() || !StillCurrent(mark)) return false;
  const std::string path = *chosen;
  save_file_name_ = path;
  // The statistics may have changed state while the dialog was open.
  if (std::string refusal = ExportRefusal(node, format); !refusal.empty()) {
    ui->ShowMessage("Export", refusal);
    return false;
  }

  last_export_error_.clear();
  base::FileStatus created;
  std::unique_ptr<TTextWriter> writer = TTextWriter::CreateFile(path, &created);
  if (!writer) return FailCopyOrExport(TVViewErrorType::vveExportToFile, created.message);
  bool written = false;
  try {
    ExportStatus status = Export(*writer, node, format, text_format, /*is_copy=*/false);
    written = status.Written;
    // Only a complete output replaces the chosen file; a failed one is discarded with the writer
    // and an existing file keeps its bytes.
    if (status.ok() && !writer->Close()) {
      status.Result.error = ExportError::kWriteFailed;
      status.Result.write_error = writer->ErrorNumber();
    }
    if (!status.ok()) {
      std::string message = status.Result.error == ExportError::kWriteFailed
                                ? writer->ErrorText()
                                : ExportMessage(status, path);
      writer.reset();
      return FailCopyOrExport(TVViewErrorType::vveExportToFile, std::move(message));
    }
  } catch (const std::bad_alloc&) {
    writer.reset();
    return FailCopyOrExport(TVViewErrorType::vveExportToFile, kNoMemoryForExport);
  } catch (const std::exception& e) {
    writer.reset();
    return FailCopyOrExport(TVViewErrorType::vveExportToFile, e.what());
  }
  // A file that stays empty (CSV of a document without leaf values) completed nothing to report.
  if (written) DoExportProgress();
  return true;
}

}  // namespace core
