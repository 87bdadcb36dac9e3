// Buffer assembly and the one-level lister.
#include "core/json_provider.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <thread>

#include "base/clock.h"
#include "core/entry_reader.h"
#include "core/json_reader.h"
#include "core/listed_entry_source.h"
#include "core/prelisted_entries.h"
#include "core/tick_log.h"
#include "core/tree_control.h"
#include "core/value_token.h"
#include "core/view.h"

namespace core {
namespace {


std::string BaseName(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool HasDocumentExtension(const std::string& name) {
  std::string base = BaseName(name);
  size_t dot = base.rfind('.');
  if (dot == std::string::npos) return false;
  std::string ext = base.substr(dot);
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext == ".json" || ext == ".jsonl" || ext == ".ndjson";
}

// The byte-order mark of UTF-16 little-endian (FF FE), which a load drops before the text.
constexpr int kUtf16MarkLength = 2;

// Whether a part that holds a NUL is UTF-16 rather than UTF-8 with a stray NUL: UTF-16 comes in
// pairs of bytes, and ASCII characters in it put a zero at every other byte, all at the same
// parity.
bool LooksLikeUtf16(std::string_view text) {
  if (text.size() % 2 != 0) return false;
  const size_t length = std::min<size_t>(text.size(), 64);
  size_t zeros[2] = {0, 0};
  for (size_t i = 0; i < length; ++i) zeros[i & 1] += text[i] == '\0';
  return (zeros[0] == 0) != (zeros[1] == 0) && 4 * (zeros[0] + zeros[1]) >= length;
}

// The children a listing finds, added to the tree TVJSONProvider::kBatchSize at a time, one
// child-count change each. Entries not yet flushed are dropped with the batch.
class ChildBatch {
 public:
  // `ahead`: the entries listed ahead, which the first flush makes room for.
  ChildBatch(NodeStore& store, Node* node, uint64_t ahead)
      : store_(store), node_(node), ahead_(ahead) {}

  void Add(const ListingEntry& e) {
    entries_[count_++] = e;
    if (count_ == entries_.size()) Flush();
  }

  void Flush() {
    if (count_ == 0) return;
    Node* child = store_.AddChildren(node_, count_);
    if (ahead_ > 0) {
      const uint64_t room = uint64_t{node_->ChildCount()} + ahead_;
      store_.ReserveChildren(node_, static_cast<uint32_t>(std::min<uint64_t>(room, UINT32_MAX)));
      ahead_ = 0;
    }
    for (uint32_t i = 0; i < count_; ++i, child = child->NextSibling()) {
      const ListingEntry& e = entries_[i];
      TVNodeData& d = child->Data();
      d.NamePos = e.name_pos;
      d.NameLen = e.name_len;
      d.HasName = e.has_name;
      d.ValuePos = e.value_pos;
      d.ValueLen = e.value_len;
      if (e.has_children) store_.SetHasChildren(child, true);
    }
    count_ = 0;
  }

 private:
  NodeStore& store_;
  Node* const node_;
  uint64_t ahead_;
  std::array<ListingEntry, TVJSONProvider::kBatchSize> entries_;
  uint32_t count_ = 0;
};

}  // namespace

// The top level listed while a single file is read (PartArrived), handed to the root's listing
// when the buffer it was made on is shown.
struct TVJSONProvider::Prelisting {
  explicit Prelisting(uint64_t size) : entries(PrelistingBudget(size)) {}

  const char* text = nullptr;  // the buffer being read, compared by address and size only
  uint64_t size = 0;
  uint64_t ready = 0;
  // Documents mode: after a first listing that reached its end, another container followed.
  bool sequence = false;
  bool begun = false;     // the reader found its container
  bool finished = false;  // the reader took its last step, or nothing is to be listed early
  // After a first listing's end: where the search for another container goes on.
  const char* bracket_from = nullptr;
  EntryReader reader;
  PrelistedEntries entries;
};

size_t TVJSONProvider::PrelistingBudget(uint64_t size) {
  return static_cast<size_t>(std::max<uint64_t>(size / 8, kPrelistingMinimumBudget));
}

struct TVJSONProvider::ListingResult {
  bool failed = true;
  // The listed container's opening bracket, or in documents mode the first document; nullptr
  // when there was none.
  const char* begin = nullptr;
  // Just after the listed container when the listing reached its closing bracket (or the end of
  // the text in documents mode); nullptr otherwise.
  const char* end = nullptr;
  // The value the listing stopped at because the listing's skip rejects it; nullptr otherwise.
  const char* rejected = nullptr;
  // The containers open around the listed entries' values.
  int open = 0;
};

TVJSONProvider::TVJSONProvider() : key_paths_(std::make_shared<base::OrderedDictionary>()) {
  SetFormat(TVFormat::vfJSON);
}

TVJSONProvider::~TVJSONProvider() { Close(); }

bool TVJSONProvider::BeginLoad(int32_t file_count, int64_t total_size) {
  SetData(nullptr);
  assembly_.reset();
  prelisting_.reset();
  SetFileName("");
  write_pos_ = 0;
  parts_.clear();
  top_level_ = {};
  top_level_open_ = 0;
  if (file_count >= 2) {
    assembly_ = base::DocumentBuffer::Allocate(static_cast<size_t>(std::max<int64_t>(0, total_size)) +
                                               static_cast<size_t>(file_count));
  }
  return true;
}

bool TVJSONProvider::BeginFile(const std::string& file_name) {
  SetFileName(BaseName(file_name));
  parts_.push_back({static_cast<uint64_t>(write_pos_), 0, file_name, 0});
  return true;
}

bool TVJSONProvider::AddData(std::unique_ptr<base::DocumentBuffer> part, bool allow_assign) {
  if (!parts_.empty()) {
    parts_.back().length = part->size();
    parts_.back().mark = PartMarkLength();
  }
  if (assembly_) {
    // The part and its line feed must fit the buffer sized from the count made before reading.
    // A file that grew since then (a log its writer appends to) gets a larger buffer, with the
    // room the rest was counted with kept for the rest.
    const int64_t length = static_cast<int64_t>(part->size());
    const int64_t room = static_cast<int64_t>(assembly_->size());
    if (write_pos_ + length + 1 > room) {
      std::unique_ptr<base::DocumentBuffer> larger = base::DocumentBuffer::Allocate(
          static_cast<size_t>(write_pos_ + length + 1 + (room - write_pos_)));
      std::memcpy(larger->mutable_data(), assembly_->data(), static_cast<size_t>(write_pos_));
      assembly_ = std::move(larger);
    }
    std::memcpy(assembly_->mutable_data() + write_pos_, part->data(), part->size());
    write_pos_ += length;
    return true;
  }
  if (!allow_assign) return false;
  // A single part becomes the document buffer itself: no second copy of a gigabyte file.
  SetData(std::shared_ptr<const base::DocumentBuffer>(std::move(part)));
  return true;
}

bool TVJSONProvider::EndFile() {
  if (assembly_ && write_pos_ > 0) assembly_->mutable_data()[write_pos_++] = '\n';
  return true;
}

bool TVJSONProvider::EndLoad() {
  if (assembly_) {
    assembly_->Truncate(static_cast<size_t>(write_pos_));
    SetData(std::shared_ptr<const base::DocumentBuffer>(std::move(assembly_)));
  }
  return true;
}

bool TVJSONProvider::Contains(const std::string& file_name) const {
  if (TVProvider::Contains(file_name)) return true;
  if (!HasDocumentExtension(file_name)) return false;
  for (const auto& [path, is_file] : LoadedPaths()) {
    if (!path.empty() && file_name.find(path) != std::string::npos) return true;
  }
  return false;
}

bool TVJSONProvider::InitChildren(Node* node) {
  if (IsStopped() || !Viewer || !Data()) return false;
  StartTick("Scan");
  NodeStore& store = Viewer->Store();
  const bool is_root = node->IsRoot();
  ListingResult result;
  {
    NodeStore::UpdateScope update(store);
    if (is_root) DoScanProgress(0);
    const bool sequence = is_root && FileNames().size() >= 2;
    result = ParseChildren(node, sequence, is_root);
    if (is_root && FileNames().size() == 1) {
      if (IsStopped()) return false;
      // Another bracket after the first top-level container: the text holds several documents.
      if (result.end && NextContainerStart(result.end)) {
        store.SetChildCount(node, 0);
        result = ParseChildren(node, /*sequence=*/true, is_root);
      }
    }
  }
  ScanTime = LogTick("Scan", {{"Count", int64_t{node->ChildCount()}}});
  if (is_root) prelisting_.reset();
  if (is_root) DoScanProgress(1);
  if (!is_root) return !result.failed;
  if (!RootCoversText(result)) return false;
  if (result.failed) {
    ExplainRejectedValue(result.rejected, result.open);
    return false;
  }
  const char* const start = Data()->data();
  top_level_ = {static_cast<size_t>(result.begin - start), static_cast<size_t>(result.end - start)};
  top_level_open_ = result.open;
  return true;
}

bool TVJSONProvider::RootCoversText(const ListingResult& result) {
  // Every reader stops at the first NUL, so a NUL inside the text would show and export the
  // document cut short while it looks whole. The root's listing has read every byte up to where
  // it stopped, which is where the first NUL is.
  base::DocumentBufferPtr data = Data();
  const char* const start = data->data();
  const char* stop = nullptr;
  if (!result.failed && result.end) {
    stop = result.end + std::strlen(result.end);
  } else {
    stop = static_cast<const char*>(std::memchr(start, '\0', data->size()));
  }
  if (!stop || stop >= start + data->size()) return true;
  const SourcePosition at = SourceOf(static_cast<uint64_t>(stop - start));
  if (at.part && (at.part->mark == kUtf16MarkLength || LooksLikeUtf16(PartText(*at.part)))) {
    SetLoadError(at.FileOr("The file") + " is encoded in UTF-16; the viewer reads UTF-8 text only.");
  } else {
    SetLoadError(at.FileOr("The text") + " holds a NUL byte at offset " +
                 std::to_string(at.offset) + "; the document cannot be shown beyond it.");
  }
  return false;
}

void TVJSONProvider::ExplainRejectedValue(const char* value, int open_containers) {
  if (!value) return;
  // The reader does not say why it rejects a value; the statistics walk, which reads the same
  // grammar, does. Only the rejected value is walked, with the containers around it open, so
  // that its depth counts from the top of the document as the listing's skip counts it.
  base::DocumentBufferPtr data = Data();
  // A document after a comma is listed from the comma, which the walk steps over.
  const Step first = NextDocument(value);
  if (first.kind != StepKind::kValue) return;
  const size_t at = static_cast<size_t>(first.p - data->data());
  base::OrderedDictionary key_paths;
  JSONInfoCounters counters;
  const JSONInfoResult walk =
      WalkJsonInfo(*data, key_paths, counters, nullptr, {at, at + 1, open_containers});
  if (walk.Outcome != JSONInfoOutcome::kTooDeep) return;
  const SourcePosition where = SourceOf(walk.ErrorOffset);
  SetLoadError(where.FileOr("The document") + " is nested deeper than the " +
               std::to_string(kMaxJsonDepth) + " levels the viewer opens, at byte " +
               std::to_string(where.offset) + ".");
}

std::string_view TVJSONProvider::PartText(const Part& part) const {
  return Data()->view().substr(part.begin, part.length);
}

TVJSONProvider::SourcePosition TVJSONProvider::SourceOf(uint64_t offset) const {
  auto after = std::upper_bound(parts_.begin(), parts_.end(), offset,
                                [](uint64_t pos, const Part& part) { return pos < part.begin; });
  SourcePosition at;
  if (after == parts_.begin()) {
    at.offset = offset;
    return at;
  }
  const Part& part = *(after - 1);
  at.part = &part;
  at.offset = offset - part.begin + static_cast<uint64_t>(part.mark);
  // One file opened by its name needs no name in the message.
  if (parts_.size() > 1 || FileNames().size() != 1 || FileNames().front() != part.name) {
    at.file = part.name;
  }
  return at;
}

// The root's scan progress while it is listed, at most one report an interval apart but for the
// ones asked for at once.
class TVJSONProvider::ScanProgress {
 public:
  ScanProgress(TVJSONProvider& provider, uint64_t length)
      : provider_(provider), length_(static_cast<double>(length)) {}

  // The listing has read up to `pos`. False when the load is stopped.
  bool At(uint64_t pos, bool at_once = false) {
    const int64_t now = base::CoarseNowMs();
    if (!at_once && now - last_report_ <= kScanProgressIntervalMs) return true;
    // Intermediate progress stays below 1 and never goes back; exactly 1 is reported once, by
    // InitChildren.
    reported_ = std::max(reported_, std::min((static_cast<double>(pos) + 1) / length_, 0.999));
    provider_.DoScanProgress(reported_);
    last_report_ = now;
    return !provider_.IsStopped();
  }

 private:
  TVJSONProvider& provider_;
  const double length_;
  int64_t last_report_ = 0;
  double reported_ = 0;
};

TVJSONProvider::ListingResult TVJSONProvider::ParseChildren(Node* node, bool sequence,
                                                             bool is_root) {
  if (IsStopped()) return {};
  base::DocumentBufferPtr data = Data();
  const char* const start = data->data();
  // The top level listed while the file was read: its entries come first, and the listing goes
  // on from where that one stopped.
  const bool resume = is_root && prelisting_ && prelisting_->begun &&
                      prelisting_->sequence == sequence && prelisting_->text == start &&
                      prelisting_->size == data->size();
  std::unique_ptr<Prelisting> prelisting = resume ? std::move(prelisting_) : nullptr;
  EntryReader reader(start);
  if (resume) {
    reader = prelisting->reader;
  } else if (is_root ? reader.Begin(start, sequence, nullptr) != EntryReader::Step::kEntry
                     : reader.Begin(start + node->Data().ValuePos, sequence, nullptr,
                                    top_level_open_ + node->Level()) != EntryReader::Step::kEntry) {
    return {};
  }
  ListedEntrySource source(reader, resume ? &prelisting->entries : nullptr);
  ScanProgress progress(*this, data->size());
  // A large root: what the listing during the read left, listed by ranges at once. The first
  // container of a text that turns out to hold several documents is not the root's listing.
  if (is_root && (sequence || resume) && data->size() >= parallel_listing_minimum_) {
    const unsigned count =
        listing_ranges_ ? listing_ranges_
                        : std::clamp(std::thread::hardware_concurrency(), 1u, kListingThreads);
    if (!source.ListRanges(start, start + data->size(), count, [&](const char* at) {
          return progress.At(static_cast<uint64_t>(at - start));
        })) {
      return {};
    }
  }

  ChildBatch batch(Viewer->Store(), node, source.Ahead());
  ListingResult result;
  result.open = reader.OpenContainers();
  for (uint64_t listed = 0;; ++listed) {
    ListingEntry e;
    const EntryReader::Step step = source.Next(&e);
    if (step == EntryReader::Step::kEnd || step == EntryReader::Step::kEndAfterComma) {
      // An empty object or array is a document too: it lists nothing, and that is no failure.
      result.failed = step == EntryReader::Step::kEndAfterComma && listed == 0;
      result.begin = source.Reader().First();
      result.end = source.Reader().EndOfListing();
      break;
    }
    if (step != EntryReader::Step::kEntry) {
      if (e.value_len < 0) result.rejected = start + e.value_pos;
      break;
    }
    if (IsStopped()) return {};
    batch.Add(e);
    if (is_root && !progress.At(e.end_pos, /*at_once=*/listed == 0)) return {};
  }
  batch.Flush();
  return result;
}

void TVJSONProvider::PartArrived(const char* text, uint64_t ready, uint64_t size) {
  if (!prelisting_ || prelisting_->text != text || ready <= prelisting_->ready) {
    prelisting_ = std::make_unique<Prelisting>(size);
    prelisting_->text = text;
    prelisting_->size = size;
    prelisting_->reader = EntryReader(text);
  }
  Prelisting& pre = *prelisting_;
  pre.ready = ready;
  const char* const limit = ready < size ? text + ready : nullptr;
  for (;;) {
    if (!pre.begun && !pre.finished) {
      // A byte-order mark is dropped after the read, which moves every position.
      if (ready < 3 && limit) return;
      if (!pre.sequence && size >= 3 && DetectBOM(text, size) != kBOMNone) {
        pre.finished = true;
        return;
      }
      const EntryReader::Step step = pre.reader.Begin(text, pre.sequence, limit);
      if (step == EntryReader::Step::kWait) return;
      pre.begun = step == EntryReader::Step::kEntry;
      pre.finished = !pre.begun;
    }
    // What is left of a large text once it is all read is listed by ranges at once, by the
    // root's listing.
    if (!limit && pre.begun && !pre.finished && size >= parallel_listing_minimum_) return;
    while (!pre.finished) {
      EntryReader probe = pre.reader;
      ListingEntry e;
      const EntryReader::Step step = probe.Next(&e, limit);
      if (step == EntryReader::Step::kWait) return;
      if (step == EntryReader::Step::kEntry) {
        // The entries wait beside the tree's own nodes: past their budget the listing reads the
        // rest itself, so a top level of many small values does not double its memory.
        if (!pre.entries.Add(e)) {
          pre.finished = true;
          return;
        }
        pre.reader = probe;
        continue;
      }
      // The end or a failure: the listing itself takes that step again.
      pre.finished = true;
      if (!pre.sequence && step != EntryReader::Step::kFail) {
        pre.bracket_from = probe.EndOfListing();
      }
    }
    if (!pre.bracket_from) return;
    // Another bracket after the first container: the root is listed again in documents mode.
    const char* p = pre.bracket_from;
    while (*p && *p != '[' && *p != '{') ++p;
    if (*p == '\0') {
      pre.bracket_from = limit && p >= limit ? p : nullptr;
      return;
    }
    pre.sequence = true;
    pre.begun = false;
    pre.finished = false;
    pre.bracket_from = nullptr;
    pre.reader = EntryReader(text);
    pre.entries.Clear();
  }
}

}  // namespace core
