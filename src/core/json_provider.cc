// Buffer assembly and the one-level lister.
#include "core/json_provider.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <functional>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "base/clock.h"
#include "base/huge_page_mapping.h"
#include "core/json_reader.h"
#include "core/tick_log.h"
#include "core/tree_control.h"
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

}  // namespace

// One child entry as a listing reads it.
struct TVJSONProvider::Entry {
  uint64_t name_pos;
  int32_t name_len;
  bool has_name;
  bool has_children;
  uint64_t value_pos;
  int64_t value_len;
  uint64_t end_pos;  // just after the entry and the blanks after it
};

// Reads the entries of one container, or in documents mode the top-level values, one at a time.
// Given a limit, a step counts only when everything it looked at lies before the limit; otherwise
// it is undone and answers kWait, so that a listing can follow a text still being read and give
// the entries the whole text gives. The bytes at the limit must be zero (a NUL with padding).
class TVJSONProvider::EntryReader {
 public:
  enum class Step {
    kEntry,           // one more entry
    kEnd,             // the closing bracket, or the end of the text in documents mode
    kEndAfterComma,   // the closing bracket after a trailing comma
    kFail,            // an entry that cannot be read, or no container at all
    kWait,            // only with a limit: the step needs bytes from the limit on
  };

  explicit EntryReader(const char* start = nullptr) : start_(start) {}

  // Finds the container at or after `from`; kEntry when found.
  Step Begin(const char* from, bool sequence, const char* limit) {
    const char* p = NextContainerStart(SkipJsonBlanks(from));
    if (limit && (!p || p >= limit)) return Step::kWait;
    if (!p) return Step::kFail;
    if (sequence) {
      mode_ = Mode::kDocuments;
    } else {
      mode_ = *p == '[' ? Mode::kItems : Mode::kMembers;
      ++p;
    }
    closing_ = mode_ == Mode::kItems ? ']' : '}';
    p_ = p;
    return Step::kEntry;
  }

  Step Next(Entry* e, const char* limit) {
    const char* p = p_;
    Step step = Read(&p, e);
    if (limit && (step == Step::kFail || p >= limit)) return Step::kWait;
    if (step == Step::kFail) return step;
    p_ = p;
    if (step == Step::kEntry) e->end_pos = static_cast<uint64_t>(p - start_);
    return step;
  }

  // After kEnd: just after the container, or the end of the text in documents mode.
  const char* EndOfListing() const { return mode_ == Mode::kDocuments ? p_ : p_ + 1; }
  // Where the next step starts reading.
  const char* Position() const { return p_; }

  // A documents-mode reader whose next value is read at or after `at`.
  static EntryReader DocumentsAt(const char* start, const char* at) {
    EntryReader reader(start);
    reader.mode_ = Mode::kDocuments;
    reader.p_ = at;
    return reader;
  }

 private:
  enum class Mode { kDocuments, kItems, kMembers };

  Step Read(const char** at, Entry* e) const {
    const char* p = SkipJsonBlanksAndComments(*at);
    *at = p;
    *e = Entry{};
    if (mode_ == Mode::kDocuments) return *p == '\0' ? Step::kEnd : ReadValue(at, p, e);
    if (*p == closing_) return Step::kEnd;
    // The end of the text where the closing bracket was still expected.
    if (*p == '\0') return Step::kFail;
    if (*p == ',') {
      p = SkipJsonBlanksAndComments(p + 1);
      *at = p;
      // A trailing comma before the closing bracket is accepted like the reader accepts it.
      if (*p == closing_) return Step::kEndAfterComma;
    }
    if (mode_ == Mode::kMembers) {
      JsonMemberName name = ScanJsonMemberName(p);
      if (!name) return Step::kFail;
      e->has_name = true;
      e->name_pos = static_cast<uint64_t>(name.NameStart - start_);
      e->name_len = name.NameLength;
      p = SkipJsonBlanksAndComments(name.ValuePosition);
    }
    if (*p == '\0') return Step::kFail;
    return ReadValue(at, p, e);
  }

  // The value at `p`, and the position after it and its blanks.
  Step ReadValue(const char** at, const char* value, Entry* e) const {
    const char* p = SkipJsonValue(value);
    if (!p) return Step::kFail;
    *at = p;
    e->value_pos = static_cast<uint64_t>(value - start_);
    e->value_len = TrimValueEnd(p) - value;
    // Only a container has children: expanding a scalar document must not list the next
    // document's members.
    e->has_children = IsNonEmptyContainer(value);
    return Step::kEntry;
  }

  const char* start_;
  const char* p_ = nullptr;
  Mode mode_ = Mode::kItems;
  char closing_ = ']';
};

// Entries kept in order in memory reserved for a budget of bytes. A mapping of its own: a
// gigabyte's top level is tens of megabytes of entries, written while the file is read on the
// thread that lists it, where small pages would cost a fault every 4 KiB.
class TVJSONProvider::PrelistedEntries {
 public:
  explicit PrelistedEntries(size_t budget)
      : memory_(budget), capacity_(budget / sizeof(Entry)) {}

  size_t size() const { return count_; }
  const Entry& operator[](size_t i) const { return Entries()[i]; }
  // False, nothing added, when the budget is spent.
  bool Add(const Entry& e) {
    if (count_ == capacity_) return false;
    Entries()[count_++] = e;
    return true;
  }
  void Clear() { count_ = 0; }

 private:
  Entry* Entries() const { return reinterpret_cast<Entry*>(memory_.data()); }

  base::HugePageMapping memory_;
  size_t capacity_;
  size_t count_ = 0;
};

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

// The rest of a documents-mode listing, cut at line feeds into ranges listed at once, each by a
// reader that starts on the line after its cut: outside a string a line feed is a blank, and a
// string never holds a raw one. A value or a comment may still span lines, so a range's entries
// count only from the one that starts where the listing of the ranges before it stopped; the
// reader's state is its position alone, so from there on it lists what one reader would. With no
// such entry the listing goes on one entry at a time from that position.
//
// The calling thread lists the first range, with the progress and cancellation of the listing;
// the other ranges have a thread each, stopped and joined however the listing is left.
class TVJSONProvider::RangeListing {
 public:
  RangeListing(const char* start, const EntryReader& from, const char* end, unsigned count)
      : start_(start) {
    const char* at = from.Position();
    ranges_.push_back(Range{from, end, {}, true});
    for (unsigned k = 1; k < count; ++k) {
      const char* cut = at + (end - at) / count * k;
      if (cut <= ranges_.back().reader.Position()) continue;
      const void* line_feed = std::memchr(cut, '\n', static_cast<size_t>(end - cut));
      if (!line_feed) break;
      const char* next = static_cast<const char*>(line_feed) + 1;
      ranges_.back().end = next;
      ranges_.push_back(Range{EntryReader::DocumentsAt(start, next), end, {}, true});
    }
  }
  ~RangeListing() {
    stop_.store(true, std::memory_order_relaxed);
    for (std::thread& thread : threads_) thread.join();
  }
  RangeListing(const RangeListing&) = delete;
  RangeListing& operator=(const RangeListing&) = delete;

  // A run of entries in order.
  struct Span {
    const Entry* first;
    size_t count;
  };

  // Lists every range; `poll` is called on this thread now and then with where it lists, and
  // stops the listing when it answers false. False when stopped.
  bool List(const std::function<bool(const char*)>& poll) {
    threads_.reserve(ranges_.size());
    size_t started = 1;
    for (; started < ranges_.size(); ++started) {
      try {
        threads_.emplace_back([this, started] {
          Range& range = ranges_[started];
          try {
            ListRange(range, nullptr);
          } catch (const std::bad_alloc&) {
            // The range's entries are left to the listing that goes on one entry at a time.
            range.whole = false;
          }
        });
      } catch (const std::system_error&) {
        break;  // no thread to spare: this thread lists the rest too
      }
    }
    if (!ListRange(ranges_[0], &poll)) return false;
    for (size_t k = started; k < ranges_.size(); ++k) {
      if (!ListRange(ranges_[k], &poll)) return false;
    }
    for (std::thread& thread : threads_) thread.join();
    threads_.clear();
    return true;
  }

  // After List: appends the entries one reader gives from the first range's start on, as far as
  // the ranges agree, and returns the reader where they stop.
  EntryReader Merge(std::vector<Span>* spans) const {
    spans->push_back({ranges_[0].entries.data(), ranges_[0].entries.size()});
    EntryReader at = ranges_[0].reader;
    for (size_t k = 1; k < ranges_.size(); ++k) {
      const uint64_t sync = static_cast<uint64_t>(SkipJsonBlanksAndComments(at.Position()) - start_);
      const std::vector<Entry>& entries = ranges_[k].entries;
      auto first = std::lower_bound(entries.begin(), entries.end(), sync,
                                    [](const Entry& e, uint64_t pos) { return e.value_pos < pos; });
      if (!ranges_[k].whole || first == entries.end() || first->value_pos != sync) break;
      spans->push_back({&*first, static_cast<size_t>(entries.end() - first)});
      at = ranges_[k].reader;
    }
    return at;
  }

 private:
  struct Range {
    EntryReader reader;  // at the range's start; where its listing stopped once listed
    const char* end;     // the range's last entry is the first to reach this
    std::vector<Entry> entries;
    bool whole = true;  // false when its entries could not all be kept
  };

  // False when stopped.
  bool ListRange(Range& range, const std::function<bool(const char*)>* poll) {
    range.entries.reserve(static_cast<size_t>(range.end - range.reader.Position()) / 256);
    Entry e;
    for (size_t n = 1;; ++n) {
      if (n % 1024 == 0) {
        if (poll && !(*poll)(range.reader.Position())) stop_.store(true, std::memory_order_relaxed);
        if (stop_.load(std::memory_order_relaxed)) return false;
      }
      if (range.reader.Next(&e, nullptr) != EntryReader::Step::kEntry) return true;
      range.entries.push_back(e);
      if (range.reader.Position() >= range.end) return true;
    }
  }

  const char* const start_;
  std::vector<Range> ranges_;
  std::vector<std::thread> threads_;
  std::atomic<bool> stop_{false};
};

struct TVJSONProvider::ListingResult {
  bool failed = true;
  // Just after the listed container when the listing reached its closing bracket (or the end of
  // the text in documents mode); nullptr otherwise.
  const char* end = nullptr;
};

const char* NextContainerStart(const char* p) {
  if (!p) return nullptr;
  for (; *p; ++p) {
    if (*p == '[' || *p == '{') return p;
  }
  return nullptr;
}

const char* TrimValueEnd(const char* p) {
  while (static_cast<uint8_t>(p[-1]) < 0x21) --p;
  return p;
}

bool IsNonEmptyContainer(const char* p) {
  if (*p != '[' && *p != '{') return false;
  p = SkipJsonBlanks(p + 1);
  return *p != ']' && *p != '}';
}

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
  if (file_count >= 2) {
    assembly_ = base::DocumentBuffer::Allocate(static_cast<size_t>(std::max<int64_t>(0, total_size)) +
                                               static_cast<size_t>(file_count));
  }
  return true;
}

bool TVJSONProvider::BeginFile(const std::string& file_name) {
  SetFileName(BaseName(file_name));
  return true;
}

bool TVJSONProvider::AddData(std::unique_ptr<base::DocumentBuffer> part, bool allow_assign) {
  if (assembly_) {
    // The part and its line feed must fit the buffer sized from the count made before reading;
    // a file that grew since then fails the load instead of writing past the end.
    const int64_t length = static_cast<int64_t>(part->size());
    if (write_pos_ + length + 1 > static_cast<int64_t>(assembly_->size())) return false;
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
  if (is_root && !RootCoversText(result)) return false;
  return !result.failed;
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
  SetLoadError("The text holds a NUL byte at offset " + std::to_string(stop - start) +
               "; the document cannot be shown beyond it.");
  return false;
}

TVJSONProvider::ListingResult TVJSONProvider::ParseChildren(Node* node, bool sequence,
                                                             bool is_root) {
  ListingResult result;
  if (IsStopped()) return result;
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
  } else if (reader.Begin(is_root ? start : start + node->Data().ValuePos, sequence, nullptr) !=
             EntryReader::Step::kEntry) {
    return result;
  }

  NodeStore& store = Viewer->Store();
  std::array<Entry, kBatchSize> batch;
  uint32_t batched = 0;
  auto flush = [&] {
    if (batched == 0) return;
    Node* child = store.AddChildren(node, batched);
    for (uint32_t i = 0; i < batched; ++i, child = child->NextSibling()) {
      const Entry& e = batch[i];
      TVNodeData& d = child->Data();
      d.NamePos = e.name_pos;
      d.NameLen = e.name_len;
      d.HasName = e.has_name;
      d.ValuePos = e.value_pos;
      d.ValueLen = e.value_len;
      if (e.has_children) store.SetHasChildren(child, true);
    }
    batched = 0;
  };

  const double length = static_cast<double>(data->size());
  int64_t last_report = 0;
  double reported = 0;
  // Intermediate progress stays below 1 and never goes back; exactly 1 is reported once, by
  // InitChildren.
  auto report = [&](uint64_t pos, int64_t now) {
    reported = std::max(reported, std::min((static_cast<double>(pos) + 1) / length, 0.999));
    DoScanProgress(reported);
    last_report = now;
    return !IsStopped();
  };

  // The entries listed ahead, in order: the prelisting's, then those of a listing by ranges.
  std::vector<RangeListing::Span> spans;
  if (resume && prelisting->entries.size() > 0) {
    spans.push_back({&prelisting->entries[0], prelisting->entries.size()});
  }
  std::unique_ptr<RangeListing> ranges;
  const char* const text_end = start + data->size();
  if (is_root && sequence && data->size() >= parallel_listing_minimum_) {
    const unsigned count = std::clamp(std::thread::hardware_concurrency(), 1u, kListingThreads);
    ranges = std::make_unique<RangeListing>(start, reader, text_end, count);
    const bool listed_all = ranges->List([&](const char* at) {
      const int64_t now = base::CoarseNowMs();
      return now - last_report <= kScanProgressIntervalMs ||
             report(static_cast<uint64_t>(at - start), now);
    });
    if (!listed_all) return ListingResult{};
    reader = ranges->Merge(&spans);
  }

  bool first_entry = true;
  uint64_t listed = 0;
  size_t span = 0;
  size_t replayed = 0;
  for (;;) {
    Entry e;
    EntryReader::Step step;
    while (span < spans.size() && replayed == spans[span].count) {
      ++span;
      replayed = 0;
    }
    if (span < spans.size()) {
      e = spans[span].first[replayed++];
      step = EntryReader::Step::kEntry;
    } else {
      step = reader.Next(&e, nullptr);
    }
    if (step == EntryReader::Step::kEnd || step == EntryReader::Step::kEndAfterComma) {
      if (step == EntryReader::Step::kEndAfterComma) result.failed = listed == 0;
      flush();
      result.end = reader.EndOfListing();
      return result;
    }
    if (step != EntryReader::Step::kEntry) {
      result.failed = true;
      break;
    }
    result.failed = false;
    if (IsStopped()) return ListingResult{};
    ++listed;
    batch[batched++] = e;
    if (batched == kBatchSize) flush();
    if (is_root) {
      const int64_t now = base::CoarseNowMs();
      if (first_entry || now - last_report > kScanProgressIntervalMs) {
        if (!report(e.end_pos, now)) return ListingResult{};
      }
      first_entry = false;
    }
  }
  flush();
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
    // What is left of a large text of several documents once it is all read is listed by
    // ranges at once, by the root's listing.
    if (!limit && pre.sequence && size >= parallel_listing_minimum_) return;
    while (!pre.finished) {
      EntryReader probe = pre.reader;
      Entry e;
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
