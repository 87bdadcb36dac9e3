// The statistics walk and the thread that runs it.
//
// The walk is one forward pass with an explicit stack of open containers (at most 501, the
// reader's limit), so the depth of a document never touches the thread's stack. Its cost is per
// member and item, and each step depends on where the previous one ended, so the hot path is kept
// short rather than wide:
// - Strings end where a 32-byte vector scan says: the closing quote is the first quote not escaped
//   by an odd run of backslashes, worked out with bit arithmetic on the window's masks (only for
//   windows that hold a backslash) rather than by stopping at every backslash.
// - Key paths: a document of records repeats the same few hundred paths millions of times, and
//   the dictionary would hash and lock for every leaf. The walk keeps a small trie of the paths it
//   has already added (one node per container prefix, one entry per member name), and each node
//   remembers the member met last at each position: when the text at a member starts with that
//   member's name, quote and colon (one vector compare), the name needs no scan and the leaf no
//   lookup. Only a path not seen before is assembled and added to the dictionary. The trie has
//   fixed budgets; past them the walk goes on without it, building each key and asking the
//   dictionary (through its own cache).
//
// Vector loads read up to 31 bytes past the terminating NUL, which the document buffer's zero
// padding makes safe.
#include "core/json_info_thread.h"

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstddef>
#include <cstring>
#include <deque>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/json_reader.h"
#include "core/value_token.h"

namespace core {
namespace {

static_assert(base::DocumentBuffer::kPadding >= 32, "string scans load 32 bytes at a time");

// ---------------------------------------------------------------------------------------------
// Byte helpers

inline bool Is(char c, JsonCharSet set) { return IsJsonCharIn(c, set); }

// The closing quote of the string that opens at `quote`, or the NUL when it is not closed (also
// when the NUL follows a backslash, where FindJsonStringEnd gives the backslash; either way the
// string fails). A quote is escaped when an odd run of backslashes stands before it; within a
// window the runs are found with one addition per parity instead of a branch per backslash.
inline const char* FindStringEnd(const char* quote) {
  constexpr uint64_t kEven = 0x5555555555555555ULL;
  const __m128i quotes = _mm_set1_epi8('"'), backslashes = _mm_set1_epi8('\\');
  const __m128i zero = _mm_setzero_si128();
  const char* p = quote + 1;
  uint64_t carry = 0;  // byte 0 of the window is escaped
  for (;; p += 32) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
    auto bits = [](__m128i low, __m128i high) {
      return static_cast<uint64_t>(static_cast<uint32_t>(
          _mm_movemask_epi8(low) | (_mm_movemask_epi8(high) << 16)));
    };
    const uint64_t q = bits(_mm_cmpeq_epi8(a, quotes), _mm_cmpeq_epi8(b, quotes));
    const uint64_t z = bits(_mm_cmpeq_epi8(a, zero), _mm_cmpeq_epi8(b, zero));
    const uint64_t bs = bits(_mm_cmpeq_epi8(a, backslashes), _mm_cmpeq_epi8(b, backslashes));
    if (!(bs | carry)) {  // the usual window: no escapes to work out
      if (const uint64_t stops = q | z) return p + __builtin_ctzll(stops);
      continue;
    }
    const uint64_t run = bs & ~carry;  // an escaped backslash escapes nothing
    const uint64_t starts = run & ~(run << 1);
    // Adding a run's first bit carries through the run to the byte after it, which is escaped
    // when the run's length is odd: when it lies at the other parity than the run's start.
    const uint64_t past_even = (run + (starts & kEven)) & ~run;
    const uint64_t past_odd = (run + (starts & ~kEven)) & ~run;
    const uint64_t escaped = carry | (past_even & ~kEven) | (past_odd & kEven);
    const uint64_t stops = (q & ~escaped) | z;
    if (stops) return p + __builtin_ctzll(stops);
    carry = (escaped >> 32) & 1;  // the byte after the window
  }
}

// A member name recognised at p: double-quoted names directly, everything else (single quotes,
// bare names) through ScanJsonMemberName, whose rules these are.
inline JsonMemberName ReadMemberName(const char* p) {
  if (*p != '"') return ScanJsonMemberName(p);
  JsonMemberName name;
  const char* end = FindStringEnd(p);
  if (*end != '"') return name;
  const char* colon = SkipJsonBlanks(end + 1);
  if (*colon != ':' || end - (p + 1) > INT32_MAX) return name;
  name.NameStart = p + 1;
  name.NameLength = static_cast<int32_t>(end - (p + 1));
  name.ValuePosition = colon + 1;
  return name;
}

// The member name of `length` bytes whose opening quote is at p, known to be followed by its
// closing quote and a colon.
inline JsonMemberName NameBeforeColon(const char* p, size_t length) {
  JsonMemberName name;
  name.NameStart = p + 1;
  name.NameLength = static_cast<int32_t>(length);
  name.ValuePosition = p + length + 3;
  return name;
}

// ---------------------------------------------------------------------------------------------
// Key path cache

// The key paths this walk has already added, as a trie of container prefixes. Each node keeps
// its prefix, so keys are only assembled when one is added. Member names are views into the
// document, which outlives the walk; a name of up to 14 bytes is also kept inline with its
// closing quote and a colon, so that the member expected next is recognised in the text by one
// vector compare.
// Members are found by (node, name) in one open-addressing table of hashes, which a miss leaves
// after a probe or two within the table, whatever the number of distinct names.
class PathCache {
 public:
  struct Node;
  struct Member {
    alignas(16) char quoted[16] = {};  // a short name, its closing quote and `:`, zero-filled
    std::string_view name;
    const Node* owner = nullptr;
    Node* child = nullptr;    // prefix + name + "."
    bool leaf_added = false;  // prefix + name is in the dictionary
  };
  struct Node {
    explicit Node(std::string p) : prefix(std::move(p)) {}
    const std::string prefix;
    Node* item_child = nullptr;    // prefix + "."
    bool items_key_added = false;  // prefix without its last byte is in the dictionary
    std::vector<Member*> recent;   // the member met last at each position
  };

  // What the cache may hold; past either budget the walk goes on without it. The byte budget
  // bounds the prefixes of deep documents with long names.
  static constexpr size_t kEntryBudget = 1 << 16;  // nodes and members together
  static constexpr size_t kPrefixBudget = 16 << 20;
  // Positions remembered per node: records rarely have more members than this.
  static constexpr size_t kRecentPositions = 1024;

  PathCache() : seed_(Seed()), slots_(1024), root_(NewNode(std::string())) {}

  Node* root() const { return root_; }

  static constexpr size_t kInlineName = 14;

  // The member met last at `position` of `node`, when `text` (just past an opening quote, in the
  // padded document) starts with its name, closing quote and colon; else nullptr.
  static Member* Expected(const Node& node, size_t position, const char* text) {
    if (position >= node.recent.size()) return nullptr;
    Member* member = node.recent[position];
    const size_t n = member->name.size();
    if (n > kInlineName) return nullptr;
    const unsigned mask = (4u << n) - 1;  // the name, its quote and the colon
    return (Equal16(text, member->quoted) & mask) == mask ? member : nullptr;
  }

  // The member `name` (in the padded document) of `node` met at `position`, created when new;
  // nullptr past the budget. Records of one shape meet the same name at the same position: one
  // comparison.
  Member* FindMember(Node& node, size_t position, std::string_view name) {
    if (position < node.recent.size()) {
      Member* guess = node.recent[position];
      if (guess->name.size() == name.size() && SameName(*guess, name)) return guess;
    }
    return FindMemberSlow(node, position, name);
  }

  // The node of a member's object or array value, or nullptr past the budget.
  Node* ChildOf(const Node& parent, Member& member) {
    return member.child ? member.child : NewChild(parent, member);
  }
  // The node of an array's object and array items, or nullptr past the budget.
  Node* ItemChildOf(Node& node) {
    if (!node.item_child) node.item_child = NewNode(node.prefix + '.');
    return node.item_child;
  }

 private:
  // Bit i set when byte i of `text` equals byte i of `inline_bytes`.
  static unsigned Equal16(const char* text, const char* inline_bytes) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
    const __m128i b = _mm_load_si128(reinterpret_cast<const __m128i*>(inline_bytes));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(a, b)));
  }

  // `name` has the member's length.
  static bool SameName(const Member& member, std::string_view name) {
    const size_t n = name.size();
    if (n > kInlineName) return std::memcmp(member.name.data(), name.data(), n) == 0;
    const unsigned mask = (1u << n) - 1;
    return (Equal16(name.data(), member.quoted) & mask) == mask;
  }

  struct Slot {
    uint64_t hash;
    Member* member;  // nullptr: empty
  };

  // Names come from untrusted documents: the hash is seeded, so that no document can be made to
  // collide in every walk.
  static uint64_t Seed() {
    static std::atomic<uint64_t> counter{0};
    static int anchor;
    return Mix(reinterpret_cast<uintptr_t>(&anchor) ^
               static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
               counter.fetch_add(1, std::memory_order_relaxed));
  }
  static uint64_t Mix(uint64_t x) {
    const unsigned __int128 product = static_cast<unsigned __int128>(x) * 0x9E3779B97F4A7C15ull;
    return static_cast<uint64_t>(product) ^ static_cast<uint64_t>(product >> 64);
  }
  static uint64_t Load64(const char* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
  }
  // `name` lies in the padded document, so its last word may be read whole and masked.
  uint64_t Hash(const Node& node, std::string_view name) const {
    uint64_t h = seed_ ^ Mix(reinterpret_cast<uintptr_t>(&node) ^ name.size());
    const char* p = name.data();
    size_t n = name.size();
    for (; n >= 8; p += 8, n -= 8) h = Mix(h ^ Load64(p));
    if (n) h = Mix(h ^ (Load64(p) & (~uint64_t{0} >> (64 - 8 * n))));
    return h;
  }

  __attribute__((noinline)) Member* FindMemberSlow(Node& node, size_t position,
                                                   std::string_view name) {
    const uint64_t hash = Hash(node, name);
    size_t mask = slots_.size() - 1;
    size_t i = hash & mask;
    for (; slots_[i].member; i = (i + 1) & mask) {
      const Member& m = *slots_[i].member;
      if (slots_[i].hash == hash && m.owner == &node && m.name.size() == name.size() &&
          SameName(m, name))
        break;
    }
    Member* member = slots_[i].member;
    if (!member) {
      if (entries_ >= kEntryBudget) return nullptr;
      ++entries_;
      member = &members_.emplace_back();
      member->name = name;
      member->owner = &node;
      if (name.size() <= kInlineName) {
        std::memcpy(member->quoted, name.data(), name.size());
        member->quoted[name.size()] = '"';
        member->quoted[name.size() + 1] = ':';
      }
      slots_[i] = Slot{hash, member};
      if (++used_slots_ * 2 > slots_.size()) Grow();
    }
    if (position < node.recent.size()) {
      node.recent[position] = member;
    } else if (position == node.recent.size() && position < kRecentPositions) {
      node.recent.push_back(member);
    }
    return member;
  }

  void Grow() {
    std::vector<Slot> old(slots_.size() * 2);
    old.swap(slots_);
    const size_t mask = slots_.size() - 1;
    for (const Slot& slot : old) {
      if (!slot.member) continue;
      size_t i = slot.hash & mask;
      while (slots_[i].member) i = (i + 1) & mask;
      slots_[i] = slot;
    }
  }

  __attribute__((noinline)) Node* NewChild(const Node& parent, Member& member) {
    std::string prefix;
    prefix.reserve(parent.prefix.size() + member.name.size() + 1);
    prefix.append(parent.prefix).append(member.name).push_back('.');
    return member.child = NewNode(std::move(prefix));
  }

  Node* NewNode(std::string prefix) {
    if (entries_ >= kEntryBudget || prefix_bytes_ + prefix.size() > kPrefixBudget) return nullptr;
    ++entries_;
    prefix_bytes_ += prefix.size();
    return &nodes_.emplace_back(std::move(prefix));
  }

  const uint64_t seed_;
  std::vector<Slot> slots_;  // a power of two, at most half full
  size_t used_slots_ = 0;
  std::deque<Node> nodes_;   // deques: entries never move, the trie holds plain pointers
  std::deque<Member> members_;
  size_t entries_ = 0;
  size_t prefix_bytes_ = 0;
  Node* root_;
};

// ---------------------------------------------------------------------------------------------
// The walk

template <typename StopFn>
class InfoWalker {
 public:
  InfoWalker(base::OrderedDictionary& key_paths, StopFn stopped)
      : key_paths_(key_paths), stopped_(stopped) {}

  // Walks the documents that start in [begin, end) of `text`, which `open_containers` (at most
  // kMaxJsonDepth) containers enclose.
  JSONInfoResult Run(const char* text, const char* begin, const char* end, int open_containers) {
    most_open_ = kMaxJsonDepth - open_containers;
    Step step = NextDocument(begin);
    while (step.kind == StepKind::kValue && step.p < end) {
      const char* p = step.p;
      if (*p == '{' || *p == '[') {
        if (most_open_ < 1) return {JSONInfoOutcome::kTooDeep, static_cast<size_t>(p - text)};
        Outcome outcome = WalkDocument(p);
        if (outcome == Outcome::kStopped) return {JSONInfoOutcome::kStopped, 0};
        if (outcome != Outcome::kDone) {
          return {outcome == Outcome::kTooDeep ? JSONInfoOutcome::kTooDeep
                                               : JSONInfoOutcome::kMalformed,
                  static_cast<size_t>(p - text)};
        }
      } else {
        // A scalar document: no member, item or key path, only its text to read.
        const char* after = ScanValueToken(p).end;
        if (!after) return {JSONInfoOutcome::kMalformed, static_cast<size_t>(p - text)};
        p = after;
      }
      ++counters_.DocumentCount;
      if (stopped_()) return {JSONInfoOutcome::kStopped, 0};
      step = NextDocument(p);
    }
    return {JSONInfoOutcome::kDone, 0};
  }

  const JSONInfoCounters& counters() const { return counters_; }

 private:
  enum class Outcome { kDone, kStopped, kMalformed, kTooDeep };

  struct Frame {
    // The container's node; nullptr past the cache's budget, and then for all its descendants
    // too, so while any such frame is open the innermost one is such a frame.
    PathCache::Node* node;
    size_t prefix_length;  // without a node: path_[0, prefix_length) is the prefix
    size_t position;       // members read so far (objects)
    bool is_object;
    bool items_key_done;   // arrays: this walk has recorded its scalar items' key
  };

  // Walks the object or array at p. On kDone p is just past its closing bracket; otherwise it
  // is where the walk gave up.
  Outcome WalkDocument(const char*& position) {
    top_ = stack_.get();
    path_.clear();
    *top_ = Frame{cache_.root(), 0, 0, *position == '{', false};
    const char* p = position + 1;
    auto end_at = [&](const char* at, Outcome outcome) {
      position = at;
      return outcome;
    };
    auto fail = [&](const char* at) { return end_at(at, Outcome::kMalformed); };
    // One loop per kind of container, so that the step from one member (or item) to the next
    // stays in its loop; only opening and closing a container go through the outer one.
    for (;;) {
      Frame& frame = *top_;
      if (frame.is_object) {
        for (;;) {
          const char* q = SkipBlanksAndComments(p);
          if (q && *q == ',' && frame.position) q = SkipBlanksAndComments(q + 1);
          if (!q) return fail(p);
          p = q;
          JsonMemberName name;
          PathCache::Member* expected = nullptr;
          if (*p == '"') {
            // Records of one shape repeat their members in order: the one met last at this
            // position is checked in one compare, and its end needs no scan.
            expected =
                frame.node ? PathCache::Expected(*frame.node, frame.position, p + 1) : nullptr;
            name = expected ? NameBeforeColon(p, expected->name.size()) : ReadMemberName(p);
          } else if (*p == '}') {
            if (!Close(p)) return Outcome::kStopped;
            if (top_ < stack_.get()) return end_at(p, Outcome::kDone);
            break;
          } else if (*p != ']' && *p != ',' && *p != '\0') {
            name = ScanJsonMemberName(p);
          }
          if (!name) return fail(p);
          const char* value = SkipBlanksAndComments(name.ValuePosition);
          if (!value) return fail(name.ValuePosition);
          const std::string_view name_text(name.NameStart, static_cast<size_t>(name.NameLength));
          const char c = *value;
          if (c == '{' || c == '[') {
            if (!CanOpen()) return end_at(value, Outcome::kTooDeep);
            PathCache::Member* member = CountMember(frame, name_text, expected);
            OpenMemberValue(frame, member, name_text, c);
            p = value + 1;
            break;
          }
          PathCache::Member* member = CountMember(frame, name_text, expected);
          if (!member || !member->leaf_added) {
            RecordMemberLeaf(frame, member, name_text);
            if (stopped_()) return Outcome::kStopped;
          }
          p = Scalar(value);
          if (!p) return fail(value);
          if (stopped_()) return Outcome::kStopped;
        }
      } else {
        for (;;) {
          const char* value = SkipBlanksAndComments(p);
          while (value && *value == ',') value = SkipBlanksAndComments(value + 1);
          if (!value) return fail(p);
          const char c = *value;
          if (c == ']') {
            p = value;
            if (!Close(p)) return Outcome::kStopped;
            if (top_ < stack_.get()) return end_at(p, Outcome::kDone);
            break;
          }
          if (c == '{' || c == '[') {
            if (!CanOpen()) return end_at(value, Outcome::kTooDeep);
            ++counters_.KeyCount;
            OpenItem(frame, c);
            p = value + 1;
            break;
          }
          if (c == '}' || c == '\0') return fail(value);
          ++counters_.KeyCount;
          if (!frame.items_key_done) {
            RecordItemLeaf(frame);
            if (stopped_()) return Outcome::kStopped;
          }
          p = Scalar(value);
          if (!p) return fail(value);
          if (stopped_()) return Outcome::kStopped;
        }
      }
    }
  }

  bool CanOpen() const { return top_ - stack_.get() + 1 < most_open_; }

  // Counts a member of the innermost object and finds its cache entry (`expected` when that was
  // recognised already).
  PathCache::Member* CountMember(Frame& frame, std::string_view name,
                                 PathCache::Member* expected) {
    ++counters_.KeyCount;
    PathCache::Member* member =
        expected ? expected
                 : frame.node ? cache_.FindMember(*frame.node, frame.position, name) : nullptr;
    ++frame.position;
    return member;
  }

  // The innermost container's prefix. A frame without a node keeps it in path_, which only the
  // innermost frame may change, and only past that prefix.
  std::string_view PrefixOf(const Frame& frame) const {
    return frame.node ? std::string_view(frame.node->prefix)
                      : std::string_view(path_.data(), frame.prefix_length);
  }

  // Adds prefix + name: the key of a member whose value is no container.
  void RecordMemberLeaf(const Frame& frame, PathCache::Member* member, std::string_view name) {
    const std::string_view prefix = PrefixOf(frame);
    key_.assign(prefix.data(), prefix.size());
    key_.append(name);
    key_paths_.Add(key_, &dictionary_cache_);
    if (member) member->leaf_added = true;
  }

  // Adds the key of an array's scalar items (its prefix without the last byte), once per array
  // walk; the trie remembers it across walks of arrays with the same prefix.
  void RecordItemLeaf(Frame& frame) {
    frame.items_key_done = true;
    if (frame.node && frame.node->items_key_added) return;
    const std::string_view prefix = PrefixOf(frame);
    key_paths_.Add(prefix.substr(0, prefix.empty() ? 0 : prefix.size() - 1), &dictionary_cache_);
    if (frame.node) frame.node->items_key_added = true;
  }

  // Opens a container without a node: its prefix is the innermost one + `step` + ".".
  void PushWithoutNode(const Frame& frame, std::string_view step, char bracket) {
    if (frame.node) {
      path_.assign(frame.node->prefix);
    } else {
      path_.resize(frame.prefix_length);
    }
    path_.append(step).push_back('.');
    Push(bracket, nullptr, path_.size());
  }

  // `bracket` opens a member value of the innermost object; the depth was checked.
  void OpenMemberValue(const Frame& frame, PathCache::Member* member, std::string_view name,
                       char bracket) {
    if (PathCache::Node* child = member ? cache_.ChildOf(*frame.node, *member) : nullptr) {
      Push(bracket, child, 0);
    } else {
      PushWithoutNode(frame, name, bracket);
    }
  }

  // `bracket` opens an item of the innermost array; the depth was checked.
  void OpenItem(const Frame& frame, char bracket) {
    if (PathCache::Node* child = frame.node ? cache_.ItemChildOf(*frame.node) : nullptr) {
      Push(bracket, child, 0);
    } else {
      PushWithoutNode(frame, std::string_view(), bracket);
    }
  }

  void Push(char bracket, PathCache::Node* node, size_t prefix_length) {
    static_assert(offsetof(JSONInfoCounters, ArrayCount) ==
                  offsetof(JSONInfoCounters, ObjectCount) + sizeof(int64_t));
    ++(&counters_.ObjectCount)[bracket == '['];  // no branch on the kind of container
    *++top_ = Frame{node, prefix_length, 0, bracket == '{', false};
  }

  // `p` is at the closing bracket of the innermost container; moves past it. False when the walk
  // must stop (a closed container is a value too).
  bool Close(const char*& p) {
    --top_;
    ++p;
    return !stopped_();
  }

  // Counts the scalar at p (not a container, blanks already skipped) and returns the position
  // just past it, or nullptr when no value starts there.
  const char* Scalar(const char* p) {
    const char c = *p;
    if (c == '"') {
      // Well ahead of the walk: its steps depend on each other and leave the prefetcher behind.
      __builtin_prefetch(p + 1024);
      const char* close = FindStringEnd(p);
      if (*close != '"') return nullptr;
      ++counters_.StringCount;
      return close + 1;
    }
    if ((c >= '0' && c <= '9') || c == '-') {
      const char* q = p + 1;
      while (Is(*q, kJsonNumberPart)) ++q;
      ++counters_.NumberCount;
      return q;
    }
    return OtherScalar(p);
  }

  // The rarer scalars, read by the token rules the export writers use.
  const char* OtherScalar(const char* p) {
    const ValueToken token = ScanValueToken(p);
    switch (token.kind) {
      case ValueKind::kTrue:
      case ValueKind::kFalse:
        ++counters_.BooleanCount;
        break;
      case ValueKind::kNull:
        ++counters_.NullCount;
        break;
      case ValueKind::kString:
      case ValueKind::kSingleQuoted:
        ++counters_.StringCount;
        break;
      case ValueKind::kNumber:
        ++counters_.NumberCount;
        break;
      default:  // call forms and regular expressions are of no counted kind
        break;
    }
    return token.end;  // nullptr for kInvalid
  }

  base::OrderedDictionary& key_paths_;
  StopFn stopped_;
  base::OrderedDictionary::Cache dictionary_cache_;
  PathCache cache_;
  JSONInfoCounters counters_;
  // The open containers, the document's own first; top_ is the innermost (below stack_ once the
  // document has closed).
  std::unique_ptr<Frame[]> stack_{new Frame[kMaxJsonDepth]};
  Frame* top_ = nullptr;
  // The containers a document may open: the limit less those around the span.
  int most_open_ = kMaxJsonDepth;
  std::string path_;  // the prefix of the innermost frame when it has no node
  std::string key_;   // the key being added
};

template <typename StopFn>
JSONInfoResult Walk(const base::DocumentBuffer& text, TopLevelSpan span,
                    base::OrderedDictionary& key_paths, JSONInfoCounters& counters,
                    StopFn stopped) {
  counters = JSONInfoCounters{};
  try {
    InfoWalker<StopFn> walker(key_paths, stopped);
    const char* const start = text.data();
    JSONInfoResult result = walker.Run(start, start + std::min(span.Begin, text.size()),
                                       start + std::min(span.End, text.size()),
                                       std::clamp(span.OpenContainers, 0, kMaxJsonDepth));
    counters = walker.counters();
    return result;
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  return {JSONInfoOutcome::kFailed, 0};
}

std::atomic<uint64_t> g_next_run_id{1};

}  // namespace

JSONInfoResult WalkJsonInfo(const base::DocumentBuffer& text, base::OrderedDictionary& key_paths,
                            JSONInfoCounters& counters, const std::atomic<bool>* stop,
                            TopLevelSpan span) {
  if (stop) {
    return Walk(text, span, key_paths, counters,
                [stop] { return stop->load(std::memory_order_relaxed); });
  }
  return Walk(text, span, key_paths, counters, [] { return false; });
}

std::shared_ptr<TVJSONInfoThread> TVJSONInfoThread::Create(
    base::DocumentBufferPtr text, Event on_terminate,
    std::shared_ptr<base::OrderedDictionary> key_paths, Event on_done,
    std::shared_ptr<base::ThreadSink> sink) {
  std::shared_ptr<TVJSONInfoThread> thread =
      Make(std::move(text), std::move(on_terminate), std::move(key_paths), std::move(on_done),
           std::move(sink));
  if (!thread->Start()) return nullptr;
  return thread;
}

std::shared_ptr<TVJSONInfoThread> TVJSONInfoThread::Make(
    base::DocumentBufferPtr text, Event on_terminate,
    std::shared_ptr<base::OrderedDictionary> key_paths, Event on_done,
    std::shared_ptr<base::ThreadSink> sink) {
  if (!key_paths) key_paths = std::make_shared<base::OrderedDictionary>();
  if (!sink) sink = base::ThreadSink::Create();
  return std::shared_ptr<TVJSONInfoThread>(
      new TVJSONInfoThread(std::move(text), std::move(on_terminate), std::move(key_paths),
                           std::move(on_done), std::move(sink)));
}

TVJSONInfoThread::TVJSONInfoThread(base::DocumentBufferPtr text, Event on_terminate,
                                   std::shared_ptr<base::OrderedDictionary> key_paths,
                                   Event on_done, std::shared_ptr<base::ThreadSink> sink)
    : base::Thread(std::move(sink)),
      run_id_(g_next_run_id.fetch_add(1, std::memory_order_relaxed)),
      key_paths_(std::move(key_paths)),
      on_done_(std::move(on_done)),
      on_terminate_(std::move(on_terminate)),
      text_(std::move(text)) {}

JSONInfoResult TVJSONInfoThread::Result() const {
  JSONInfoOutcome outcome = outcome_.load(std::memory_order_acquire);
  return {outcome, outcome == JSONInfoOutcome::kRunning ? 0 : error_offset_};
}

JSONInfoCounters TVJSONInfoThread::Counters() const {
  if (outcome_.load(std::memory_order_acquire) == JSONInfoOutcome::kRunning) return {};
  return counters_;
}

void TVJSONInfoThread::Execute() {
  JSONInfoResult result{JSONInfoOutcome::kDone, 0};
  // The buffer is let go as soon as the walk ends, so a reload or a close frees the old text
  // without waiting for this run's object to go.
  if (base::DocumentBufferPtr text = std::move(text_))
    result = Walk(*text, span_, *key_paths_, counters_, [this] { return Terminated(); });
  if (result.Outcome == JSONInfoOutcome::kDone && Terminated())
    result.Outcome = JSONInfoOutcome::kStopped;
  error_offset_ = result.ErrorOffset;
  outcome_.store(result.Outcome, std::memory_order_release);
  if (result.Outcome != JSONInfoOutcome::kDone) return;
  // Stop() runs on the main thread like this closure, so testing the flag here, not only before
  // posting, is what guarantees that a stopped run never reports done.
  Synchronize([this] {
    if (!Terminated() && on_done_) on_done_(*this);
  });
}

void TVJSONInfoThread::OnTerminate() {
  if (on_terminate_) on_terminate_(*this);
}

}  // namespace core
