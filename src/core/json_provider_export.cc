// The JSON provider's part of copy and export (which span, which writer, the timing record) and
// the hand-over of the statistics thread's results.
#include <algorithm>
#include <string_view>

#include "core/csv_writer.h"
#include "core/json_provider.h"
#include "core/json_reformat.h"
#include "core/node_paths.h"
#include "core/text_writer.h"
#include "core/tick_log.h"
#include "core/view.h"
#include "core/xml_writer.h"

namespace core {
namespace {

constexpr std::string_view kXmlDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";

constexpr int64_t kMiB = int64_t{1} << 20;

std::string_view TopLevelText(const base::DocumentBuffer& data, TopLevelSpan span) {
  const size_t begin = std::min(span.Begin, data.size());
  return data.view().substr(begin, std::min(span.End, data.size()) - begin);
}

}  // namespace

// --- Copy and export ----------------------------------------------------------------------------

bool TVJSONProvider::IsLarger(const Node* node, int32_t mib) const {
  if (!node) return false;
  const int64_t length = node->IsRoot() ? DataLength() : node->Data().ValueLen;
  return int64_t{mib} * kMiB < length;
}

std::string TVJSONProvider::ExportNodePath(const Node* node) const {
  base::DocumentBufferPtr data = Data();
  return data ? GetPath(node, *data) : std::string();
}

std::string TVJSONProvider::ExportRefusal(const Node* /*node*/, TVFormat format) const {
  if (format != TVFormat::vfCSV) return {};
  switch (info_state_) {
    case JSONInfoState::kDone: return {};
    case JSONInfoState::kRunning:
      return "The CSV columns come from the document statistics, which are still being "
             "collected. Please try again when they are complete.";
    case JSONInfoState::kNone:
    case JSONInfoState::kFailed: break;
  }
  std::string text =
      "The CSV columns come from the document statistics, which could not be collected for "
      "this document";
  if (info_result_.Outcome == JSONInfoOutcome::kMalformed) {
    text += ": its text cannot be read as JSON at byte " + std::to_string(info_result_.ErrorOffset);
  } else if (info_result_.Outcome == JSONInfoOutcome::kTooDeep) {
    text += ": it is nested too deeply at byte " + std::to_string(info_result_.ErrorOffset);
  }
  return text + ".";
}

ExportStatus TVJSONProvider::Export(TTextWriter& writer, Node* node, TVFormat format,
                                    TVTextFormat text_format, bool is_copy) {
  ExportStatus status;
  StartTick("Export", this);
  base::DocumentBufferPtr data = Data();
  const bool complete = node && node->IsRoot();
  std::string_view span;
  if (node && data) span = complete ? data->view() : node->Data().Value(*data);
  // The whole document converted is the documents the root shows: text before the first one
  // (or after the one container) is not part of them. As it is, it stays the file byte for byte.
  std::string_view documents = span;
  if (complete && data) documents = TopLevelText(*data, top_level_);

  // The writers read the span in place (the buffer is NUL-terminated and padded after it), so
  // no form needs a copy of the document.
  if (node && data) {
    const bool formatted = text_format == TVTextFormat::vtfFormatted;
    switch (format) {
      case TVFormat::vfJSON:
        status.Written = true;
        if (text_format == TVTextFormat::vtfSimple) {
          writer.Add(span);
        } else {
          status.Result = ReformatJsonDocuments(writer, documents, formatted);
        }
        break;
      case TVFormat::vfXML:
        status.Written = true;
        writer.Add(kXmlDeclaration);
        status.Result = formatted ? WriteXmlFormattedDocuments(writer, documents)
                                  : WriteXmlMinifiedDocuments(writer, documents);
        break;
      case TVFormat::vfCSV:
        // Columns only from complete statistics: a running walk still adds keys.
        if (info_state_ == JSONInfoState::kDone && key_paths_->Count() > 0) {
          status.Written = true;
          status.Result = WriteCsv(writer, complete ? std::string() : KeyPathPrefix(node, *data),
                                   *key_paths_, documents);
        }
        break;
      case TVFormat::vfNone:
      case TVFormat::vfUnknown:
        break;
    }
  }
  if (!writer.Flush() && status.Result.ok()) {
    status.Result.error = ExportError::kWriteFailed;
    status.Result.write_error = writer.ErrorNumber();
  }
  if (!SaveFileName().empty()) {
    ExportTime = LogTick("Export",
                         {{"DataLength", static_cast<int64_t>(span.size())},
                          {"Copy", is_copy},
                          {"Complete", complete},
                          {"Format", std::string(EnumName(format))},
                          {"TextFormat", std::string(EnumName(text_format))}},
                         this);
  } else {
    ExportTime = StopTick("Export", this);
  }
  return status;
}

// --- Statistics ---------------------------------------------------------------------------------

void TVJSONProvider::StartMoreInfo() {
  StopMoreInfo();
  std::shared_ptr<base::ThreadSink> sink = base::ThreadSink::Create();
  // The events reach `this` only through the sink, which StopMoreInfo (and so the destructor,
  // through Close) detaches first.
  info_thread_ = TVJSONInfoThread::Make(
      Data(),
      [this](const TVJSONInfoThread& sender) { RunCallback([&] { InfoTerminated(sender); }); },
      std::make_shared<base::OrderedDictionary>(),
      [this](const TVJSONInfoThread& sender) { RunCallback([&] { InfoDone(sender); }); }, sink);
  info_sink_ = std::move(sink);
  info_run_id_ = info_thread_->RunId();
  info_state_ = JSONInfoState::kRunning;
  info_walk_waits_ = true;
}

void TVJSONProvider::RunMoreInfo() {
  if (!info_walk_waits_) return;
  info_walk_waits_ = false;
  info_thread_->SetTopLevel(top_level_);
  if (info_thread_->Start()) return;
  info_sink_.reset();
  info_thread_.reset();
  info_run_id_ = 0;
  info_state_ = JSONInfoState::kFailed;
  info_result_ = {JSONInfoOutcome::kFailed, 0};
}

void TVJSONProvider::StopMoreInfo() {
  SetMoreInfoIsAvailable(false);
  info_walk_waits_ = false;
  if (info_sink_) info_sink_->Detach();
  info_sink_.reset();
  if (info_thread_) info_thread_->Stop();
  info_thread_.reset();
  info_run_id_ = 0;
  info_state_ = JSONInfoState::kNone;
  info_result_ = {};
  counters_ = {};
  // The stopped run keeps filling its own dictionary, never this one.
  key_paths_ = std::make_shared<base::OrderedDictionary>();
}

void TVJSONProvider::InfoDone(const TVJSONInfoThread& sender) {
  if (info_run_id_ == 0 || sender.RunId() != info_run_id_) return;
  counters_ = sender.Counters();
  key_paths_ = sender.KeyPaths();
  info_result_ = sender.Result();
  info_state_ = JSONInfoState::kDone;
  SetMoreInfoIsAvailable(true);
  if (View && View->OnMoreInfo) View->OnMoreInfo(nullptr);
}

void TVJSONProvider::InfoTerminated(const TVJSONInfoThread& sender) {
  if (info_run_id_ == 0 || sender.RunId() != info_run_id_) return;
  info_thread_.reset();
  if (info_state_ == JSONInfoState::kRunning) {
    info_result_ = sender.Result();
    info_state_ = JSONInfoState::kFailed;
  }
}

}  // namespace core
