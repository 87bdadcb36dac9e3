// TVJSONProvider: the provider for vfJSON. It assembles the document buffer from the parts the
// loaders hand it and builds the tree lazily: only the top level is listed at load time, and the
// direct children of any node are scanned out of the raw text, one level deep, when the tree asks
// for them. A scan never decodes or copies: each child records where its name and value lie.
//
// A buffer that holds several top-level values (JSON Lines, concatenated documents, the parts of
// a multi-file load) is listed with one top-level node per value: sequence mode. So is a text
// that begins with a scalar: a bare 42 is one top-level node. An empty object or array lists no
// node and still loads. What the root shows (TopLevelStart, and the text up to the end of the
// one container or of the sequence) is also what converted copies and exports of the whole
// document write and what the statistics count.
//
// After every load a statistics thread (TVJSONInfoThread) walks the new buffer; its counters and
// key paths (the CSV columns) are taken over on the main thread when it is done. Each run fills a
// dictionary of its own and reports through a sink of its own, which StopMoreInfo detaches, so a
// stopped run's late events are dropped and never reach a provider that has gone.
//
// Threads: main thread only; the listing of a large top level of several documents uses threads
// of its own, joined before it returns.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/ordered_dictionary.h"
#include "base/thread.h"
#include "core/json_info_thread.h"
#include "core/provider.h"

namespace core {

// Where the statistics of the current document stand.
enum class JSONInfoState {
  kNone,     // no statistics: nothing loaded, or stopped
  kRunning,  // the thread walks the buffer
  kDone,     // counters and key paths complete (MoreInfoIsAvailable)
  kFailed,   // the walk ended without them (text it cannot read, too deep, no thread)
};

class TVJSONProvider : public TVProvider {
 public:
  // Root entries read between two scan-progress reports at most this far apart.
  static constexpr int64_t kScanProgressIntervalMs = 100;
  // Children are added to the tree this many at a time, one child-count change each.
  static constexpr uint32_t kBatchSize = 32;
  // Bytes of top-level entries listed while a file is read, kept until the root is shown: an
  // eighth of the text, and at least this much.
  static constexpr uint64_t kPrelistingMinimumBudget = 1 << 20;
  static size_t PrelistingBudget(uint64_t size);
  // The top level of several documents with at least this many bytes left to list after the
  // listing during the read is listed by this many threads at most, in ranges cut at line feeds.
  static constexpr uint64_t kParallelListingMinimum = 64ull << 20;
  static constexpr unsigned kListingThreads = 4;

  TVJSONProvider();
  ~TVJSONProvider() override;

  // Lists the direct children of `node`. False when the listing stopped before the end of the
  // container (the children found so far stay), when nothing was listed, or when cancelled.
  bool InitChildren(Node* node) override;
  // Besides the exact loaded paths: any .json, .jsonl or .ndjson file whose name holds a loaded
  // path, so files anywhere below a loaded folder belong to the document.
  bool Contains(const std::string& file_name) const override;

  // The documents the root shows, as offsets into the buffer: from the one container's opening
  // bracket to just after its closing one, or from the first document to the end of the text.
  // Converted copies and exports of the whole document and the statistics read only these. The
  // whole text until the root is listed.
  const TopLevelSpan& TopLevel() const { return top_level_; }

  // Tests lower the size from which the top level is listed by several threads.
  void SetParallelListingMinimum(uint64_t bytes) { parallel_listing_minimum_ = bytes; }
  // Tests cut the top level into this many ranges, whatever the hardware; 0 takes one a thread.
  void SetListingRanges(unsigned count) { listing_ranges_ = count; }

  // --- Copy and export -------------------------------------------------------------------------
  // The root's text is the whole buffer; any other node's its value.
  bool IsLarger(const Node* node, int32_t mib) const override;
  // By format and text format: vfJSON vtfSimple writes the value's bytes as they are; vtfMinified
  // and vtfFormatted reformat it; vfXML writes the declaration line and CR LF, then minified
  // (vtfSimple, vtfMinified) or formatted XML; vfCSV writes the columns of KeyPaths() under the
  // node's key-path prefix, only once the statistics are complete and hold a key path. Ends with
  // an "Export" timing record once a file name was chosen in the save dialog (before that the
  // timer is only stopped).
  ExportStatus Export(TTextWriter& writer, Node* node, TVFormat format, TVTextFormat text_format,
                      bool is_copy) override;
  // A CSV export needs complete statistics: refused while they run, and when they could not be
  // collected.
  std::string ExportRefusal(const Node* node, TVFormat format) const override;

  // --- Statistics ------------------------------------------------------------------------------
  // Stops the current run and begins a new one over the current buffer (an empty one too): it
  // counts as running from here, and its walk starts at RunMoreInfo.
  void StartMoreInfo() override;
  void RunMoreInfo() override;
  // Stops the current run without waiting; its events are dropped. Forgets the counters and key
  // paths: MoreInfoIsAvailable() turns false.
  void StopMoreInfo() override;
  JSONInfoState InfoState() const { return info_state_; }
  // How the last run ended (kRunning while one runs or none ran).
  const JSONInfoResult& InfoResult() const { return info_result_; }
  // The eight counters, complete while MoreInfoIsAvailable(); zero otherwise.
  const JSONInfoCounters& Counters() const { return counters_; }
  // The distinct leaf key paths in first-seen order; complete while MoreInfoIsAvailable(), empty
  // otherwise. Never null.
  std::shared_ptr<const base::OrderedDictionary> KeyPaths() const { return key_paths_; }

 protected:
  std::string ExportNodePath(const Node* node) const override;
  // The statistics thread's events, on the main thread; a sender that is not the current run is
  // ignored.
  void InfoDone(const TVJSONInfoThread& sender);
  void InfoTerminated(const TVJSONInfoThread& sender);

  bool BeginLoad(int32_t file_count, int64_t total_size) override;
  bool BeginFile(const std::string& file_name) override;
  bool AddData(std::unique_ptr<base::DocumentBuffer> part, bool allow_assign) override;
  bool EndFile() override;
  bool EndLoad() override;
  // Lists the top level as far as the bytes read so far allow; the root's listing at the end of
  // the load goes on from there.
  void PartArrived(const char* text, uint64_t ready, uint64_t size) override;

 private:
  struct Prelisting;
  struct ListingResult;
  class ScanProgress;
  ListingResult ParseChildren(Node* node, bool sequence, bool is_root);
  // False, with the load error set, when the text holds a NUL before its end (the root's listing
  // `result` stopped there): a part that is UTF-16 says so, any other names the NUL's offset.
  bool RootCoversText(const ListingResult& result);
  // Sets the load error when the root's listing stopped at `value` (nullptr: at no value), which
  // `open_containers` containers enclose, because it is nested too deeply; other causes keep the
  // load's own message.
  void ExplainRejectedValue(const char* value, int open_containers);

  // One part of the buffer (a file, or the pasted text): where it begins in the buffer and its
  // length there, its name as the load gave it, and the bytes of the byte-order mark dropped
  // before it.
  struct Part {
    uint64_t begin;
    uint64_t length;
    std::string name;
    int mark;
  };
  // Where a byte of the buffer lies in what was opened.
  struct SourcePosition {
    const Part* part = nullptr;
    // The part's name, empty when the document is that one file opened by its name.
    std::string file;
    uint64_t offset = 0;  // in the part's own bytes, its byte-order mark included
    // "The file <name>" when the position needs its file named, else `fallback`.
    std::string FileOr(const std::string& fallback) const {
      return file.empty() ? fallback : "The file " + file;
    }
  };
  SourcePosition SourceOf(uint64_t offset) const;
  std::string_view PartText(const Part& part) const;

  // A multi-part buffer being assembled; published as the document buffer by EndLoad.
  std::unique_ptr<base::DocumentBuffer> assembly_;
  int64_t write_pos_ = 0;
  std::vector<Part> parts_;
  // The documents the root shows, once it is listed; converted exports and the statistics read
  // these and nothing else of the text.
  TopLevelSpan top_level_;
  // The containers around the values of the root's nodes: 1 when the root lists one container,
  // 0 when it lists documents. A node's value lies in this many and its level more.
  int top_level_open_ = 0;
  // The top level listed while the file was read; dropped once the root is listed.
  std::unique_ptr<Prelisting> prelisting_;
  uint64_t parallel_listing_minimum_ = kParallelListingMinimum;
  unsigned listing_ranges_ = 0;

  // Statistics, main thread only. The run is told apart by its id; its sink is detached when it
  // is stopped or replaced.
  std::shared_ptr<TVJSONInfoThread> info_thread_;
  std::shared_ptr<base::ThreadSink> info_sink_;
  uint64_t info_run_id_ = 0;
  bool info_walk_waits_ = false;  // begun by StartMoreInfo, not yet started by RunMoreInfo
  JSONInfoState info_state_ = JSONInfoState::kNone;
  JSONInfoResult info_result_;
  JSONInfoCounters counters_;
  std::shared_ptr<const base::OrderedDictionary> key_paths_;
};

}  // namespace core
