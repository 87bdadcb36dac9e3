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

  // Finds where the top level at or after `from` begins (TopLevelStart); kEntry when found. A
  // text that begins with a scalar is read as documents whatever `sequence` says. `around`
  // containers enclose what is listed: 0 for the root, the depth of an expanded node's value.
  Step Begin(const char* from, bool sequence, const char* limit, int around = 0) {
    if (limit) {
      // The scalar test reads up to the byte after `false`; a comment may still be open.
      const char* first = SkipJsonBlanksAndComments(from);
      if (limit - first < 6 || (first[0] == '/' && first[1] == '*')) return Step::kWait;
    }
    bool documents = false;
    const char* p = TopLevelStart(from, &documents);
    if (limit && (!p || p >= limit)) return Step::kWait;
    if (!p) return Step::kFail;
    first_ = p;
    if (sequence || documents) {
      mode_ = Mode::kDocuments;
      open_ = around;
    } else {
      mode_ = *p == '[' ? Mode::kItems : Mode::kMembers;
      open_ = around + 1;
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
  // The container's opening bracket, or in documents mode the first document.
  const char* First() const { return first_; }
  // The containers open around each entry's value.
  int OpenContainers() const { return open_; }
  // Where the next step starts reading.
  const char* Position() const { return p_; }

  // The same listing with its next step read from `at`.
  EntryReader At(const char* at) const {
    EntryReader reader = *this;
    reader.p_ = at;
    return reader;
  }
  bool ListsItems() const { return mode_ == Mode::kItems; }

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

  // The value at `p`, and the position after it and its blanks. A value the listing's skip
  // rejects leaves its position in `e` and a value_len of -1. That skip counts depth from the
  // top of the document and holds objects to members, so every value listed is one the
  // statistics and the export writers read, and its own listing never stops short.
  Step ReadValue(const char** at, const char* value, Entry* e) const {
    e->value_pos = static_cast<uint64_t>(value - start_);
    const char* p = SkipListedJsonValue(value, open_);
    if (!p) {
      e->value_len = -1;
      return Step::kFail;
    }
    *at = p;
    e->value_len = TrimValueEnd(p) - value;
    // Only a container has children: expanding a scalar document must not list the next
    // document's members.
    e->has_children = IsNonEmptyContainer(value);
    return Step::kEntry;
  }

  const char* start_;
  const char* first_ = nullptr;
  const char* p_ = nullptr;
  int open_ = 0;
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

// The rest of the root's listing cut into ranges listed at once. Each range but the first starts
// where an entry of the root most likely begins after its cut: on the next line, and in an array
// without line feeds at the next comma between two containers. That is a guess: the cut may fall
// in a string, a comment or a nested value. A reader's state is its position alone, though, so
// once a range's reader reaches a position the root's listing reaches, it lists from there what
// that listing lists. The listing joins a range at the first entry the range read from the
// listing's own position, and reads on one entry at a time while no range agrees. A range that
// runs into an end or a failure guesses again further on: only the first range's are the root's.
//
// The calling thread lists the first range, with the progress and cancellation of the listing;
// the other ranges have a thread each, stopped and joined however the listing is left.
class TVJSONProvider::RangeListing {
 public:
  // A run of entries in order.
  struct Span {
    const Entry* first;
    size_t count;
  };

  RangeListing(const char* start, const EntryReader& from, const char* end, unsigned count)
      : start_(start), reader_(from) {
    const char* at = from.Position();
    ranges_.push_back(Range{from, at, end});
    ranges_[0].segments.push_back({0, at});
    for (unsigned k = 1; k < count; ++k) {
      const char* cut = at + (end - at) / count * k;
      if (cut <= ranges_.back().begin) continue;
      ranges_.back().end = cut;
      ranges_.push_back(Range{from, cut, end});
    }
  }
  ~RangeListing() {
    stop_.store(true, std::memory_order_relaxed);
    for (std::thread& thread : threads_) thread.join();
  }
  RangeListing(const RangeListing&) = delete;
  RangeListing& operator=(const RangeListing&) = delete;

  size_t Count() const { return ranges_.size(); }
  // After List: the entries all ranges kept, about as many as the listing joins.
  size_t EntryCount() const {
    size_t count = 0;
    for (const Range& range : ranges_) count += range.entries.size();
    return count;
  }
  const char* Begin(size_t k) const { return ranges_[k].begin; }
  const char* End(size_t k) const { return ranges_[k].end; }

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
            // Its entries are left to the listing that reads one entry at a time.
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

  // After List: the entries range `k` read from the position of the listing's `reader` on, as
  // far as they are the listing's, and `reader` moved after them; false when the range never read
  // from that position. `goes_on` tells whether the listing goes on into the next range.
  bool Join(size_t k, EntryReader* reader, Span* span, bool* goes_on) const {
    const Range& range = ranges_[k];
    if (!range.whole) return false;
    const std::vector<Entry>& entries = range.entries;
    const uint64_t at = static_cast<uint64_t>(reader->Position() - start_);
    size_t first = 0;
    size_t segment = 0;  // the guess whose entries `first` continues
    auto after = std::lower_bound(entries.begin(), entries.end(), at,
                                  [](const Entry& e, uint64_t pos) { return e.end_pos < pos; });
    if (after != entries.end() && after->end_pos == at) {
      first = static_cast<size_t>(after - entries.begin()) + 1;
      segment = SegmentOf(range, first - 1);
    } else {
      // At the start of a guess, with nothing but blanks and comments between.
      const char* blank_end = SkipJsonBlanksAndComments(reader->Position());
      auto s = std::upper_bound(range.segments.begin(), range.segments.end(), blank_end,
                                [](const char* pos, const Segment& g) { return pos < g.start; });
      if (s == range.segments.begin()) return false;
      --s;
      if (SkipJsonBlanksAndComments(s->start) != blank_end) return false;
      first = s->first;
      segment = static_cast<size_t>(s - range.segments.begin());
    }
    // A guess's last entry is followed by the end or failure that ended it, not by the next guess.
    const bool last = segment + 1 == range.segments.size();
    const size_t stop = last ? entries.size() : range.segments[segment + 1].first;
    *span = Span{entries.data() + first, stop - first};
    if (stop > first) *reader = reader_.At(start_ + entries[stop - 1].end_pos);
    *goes_on = last && range.reached_end;
    return true;
  }

 private:
  // Where a range's reader starts again: the entries from `first` on were read from `start`.
  struct Segment {
    size_t first;
    const char* start;
  };
  struct Range {
    EntryReader reader;  // where the range's listing goes on
    const char* begin;   // the cut before the range; its first guess is after it
    const char* end;     // the range's last entry is the first to reach this
    std::vector<Entry> entries = {};
    std::vector<Segment> segments = {};
    bool reached_end = false;  // its last entry reached `end`
    bool whole = true;         // false when its entries could not all be kept
  };

  // The guess whose entries hold entry `index`.
  static size_t SegmentOf(const Range& range, size_t index) {
    auto s = std::upper_bound(range.segments.begin(), range.segments.end(), index,
                              [](size_t i, const Segment& g) { return i < g.first; });
    return static_cast<size_t>(s - range.segments.begin()) - 1;
  }

  // Where an entry of the root most likely begins after `from`, before `end`; nullptr when
  // nowhere.
  const char* Guess(const char* from, const char* end) const {
    if (from >= end) return nullptr;
    if (!reader_.ListsItems()) {
      const void* line_feed = std::memchr(from, '\n', static_cast<size_t>(end - from));
      return line_feed ? static_cast<const char*>(line_feed) + 1 : nullptr;
    }
    for (const char* p = from; p < end; ++p) {
      if (*p == '\n') return p + 1;
      if (*p == ',' && p > from && (p[1] == '{' || p[1] == '[') && (p[-1] == '}' || p[-1] == ']')) {
        return p;
      }
    }
    return nullptr;
  }

  // False when stopped.
  bool ListRange(Range& range, const std::function<bool(const char*)>* poll) {
    // A range keeps entries for a quarter of its bytes at most: past that the listing reads the
    // rest itself, so a top level of many small values does not double its memory.
    const size_t bytes = static_cast<size_t>(range.end - range.begin);
    const size_t capacity = bytes / (4 * sizeof(Entry)) + 1;
    range.entries.reserve(std::min(capacity, bytes / 256));
    const bool guessed = &range != &ranges_[0];
    if (guessed) {
      const char* guess = Guess(range.begin, range.end);
      if (!guess) return true;
      range.reader = reader_.At(guess);
      range.segments.push_back({0, guess});
    }
    Entry e;
    for (size_t n = 1;; ++n) {
      if (n % 1024 == 0) {
        if (poll && !(*poll)(range.reader.Position())) stop_.store(true, std::memory_order_relaxed);
        if (stop_.load(std::memory_order_relaxed)) return false;
      }
      if (range.reader.Next(&e, nullptr) == EntryReader::Step::kEntry) {
        if (range.entries.size() == capacity) return true;
        range.entries.push_back(e);
        if (range.reader.Position() < range.end) continue;
        range.reached_end = true;
        return true;
      }
      if (!guessed) return true;
      const char* guess = Guess(range.reader.Position() + 1, range.end);
      if (!guess) return true;
      range.reader = reader_.At(guess);
      range.segments.push_back({range.entries.size(), guess});
    }
  }

  const char* const start_;
  const EntryReader reader_;  // the listing's, where the ranges begin
  std::vector<Range> ranges_;
  std::vector<std::thread> threads_;
  std::atomic<bool> stop_{false};
};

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

const char* NextContainerStart(const char* p) {
  if (!p) return nullptr;
  for (; *p; ++p) {
    if (*p == '[' || *p == '{') return p;
  }
  return nullptr;
}

const char* TopLevelStart(const char* text, bool* documents) {
  const char* first = SkipJsonBlanksAndComments(text);
  const char c = *first;
  *documents = c == '"' || c == '-' || (c >= '0' && c <= '9') || MatchLiteralValue(first);
  return *documents ? first : NextContainerStart(text);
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
  } else if (is_root ? reader.Begin(start, sequence, nullptr) != EntryReader::Step::kEntry
                     : reader.Begin(start + node->Data().ValuePos, sequence, nullptr,
                                    top_level_open_ + node->Level()) != EntryReader::Step::kEntry) {
    return result;
  }
  result.open = reader.OpenContainers();

  NodeStore& store = Viewer->Store();
  std::array<Entry, kBatchSize> batch;
  uint32_t batched = 0;
  // Entries listed ahead, which the first batch makes room for.
  uint64_t ahead = 0;
  auto flush = [&] {
    if (batched == 0) return;
    Node* child = store.AddChildren(node, batched);
    if (ahead > 0) {
      const uint64_t room = uint64_t{node->ChildCount()} + ahead;
      store.ReserveChildren(node, static_cast<uint32_t>(std::min<uint64_t>(room, UINT32_MAX)));
      ahead = 0;
    }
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
  // A large root: what the listing during the read left, listed by ranges at once. The first
  // container of a text that turns out to hold several documents is not the root's listing.
  std::unique_ptr<RangeListing> ranges;
  size_t next_range = 0;
  if (is_root && (sequence || resume) && data->size() >= parallel_listing_minimum_) {
    const unsigned count =
        listing_ranges_ ? listing_ranges_
                        : std::clamp(std::thread::hardware_concurrency(), 1u, kListingThreads);
    ranges = std::make_unique<RangeListing>(start, reader, start + data->size(), count);
    const bool listed_all = ranges->List([&](const char* at) {
      const int64_t now = base::CoarseNowMs();
      return now - last_report <= kScanProgressIntervalMs ||
             report(static_cast<uint64_t>(at - start), now);
    });
    if (!listed_all) return ListingResult{};
    ahead = ranges->EntryCount();
  }
  for (const RangeListing::Span& listed : spans) ahead += listed.count;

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
    if (span == spans.size() && ranges) {
      // Join the range the listing has reached, once it agrees with the listing.
      while (next_range < ranges->Count() && reader.Position() >= ranges->End(next_range)) {
        ++next_range;
      }
      RangeListing::Span joined;
      bool goes_on = false;
      if (next_range < ranges->Count() && reader.Position() >= ranges->Begin(next_range) &&
          ranges->Join(next_range, &reader, &joined, &goes_on)) {
        spans.push_back(joined);
        next_range = goes_on ? next_range + 1 : ranges->Count();
        continue;
      }
    }
    if (span < spans.size()) {
      e = spans[span].first[replayed++];
      step = EntryReader::Step::kEntry;
    } else {
      step = reader.Next(&e, nullptr);
    }
    if (step == EntryReader::Step::kEnd || step == EntryReader::Step::kEndAfterComma) {
      // An empty object or array is a document too: it lists nothing, and that is no failure.
      result.failed = step == EntryReader::Step::kEndAfterComma && listed == 0;
      flush();
      result.begin = reader.First();
      result.end = reader.EndOfListing();
      return result;
    }
    if (step != EntryReader::Step::kEntry) {
      result.failed = true;
      if (e.value_len < 0) result.rejected = start + e.value_pos;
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
    // What is left of a large text once it is all read is listed by ranges at once, by the
    // root's listing.
    if (!limit && pre.begun && !pre.finished && size >= parallel_listing_minimum_) return;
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
