// The levelled Pike VM: one pass over the text finds the successive matches (see the header).
#include "base/linear_regex.h"

#include <cstddef>
#include <utility>
#include <vector>

namespace base {
namespace {

using Op = RegexProgram::Op;

// The instructions already reached at one position, in the order they were reached; clearing
// is O(1) and membership needs no initialised memory beyond the two arrays.
class SparseSet {
 public:
  explicit SparseSet(size_t capacity) : sparse_(capacity), dense_(capacity) {}
  bool Contains(uint32_t id) const {
    uint32_t slot = sparse_[id];
    return slot < size_ && dense_[slot] == id;
  }
  void Insert(uint32_t id) {
    sparse_[id] = size_;
    dense_[size_++] = id;
  }
  void Clear() { size_ = 0; }

 private:
  std::vector<uint32_t> sparse_;
  std::vector<uint32_t> dense_;
  uint32_t size_ = 0;
};

// A thread waits at a byte-reading instruction or at the match instruction.
struct Thread {
  uint32_t inst;
  uint64_t level;  // the id of the search it belongs to
  size_t start;    // where its match would start
};

// One search of the chain and its match so far; only the deepest search can be without one.
struct Level {
  static constexpr size_t kNone = static_cast<size_t>(-1);
  size_t match_start = kNone;
  size_t match_end = kNone;
  bool matched() const { return match_end != kNone; }
};

class LevelledSearch {
 public:
  LevelledSearch(const RegexProgram& program, const char* text, size_t length, size_t start_limit,
                 size_t end, const LinearRegex::MatchSink& sink)
      : program_(program),
        insts_(program.insts()),
        text_(text),
        length_(length),
        start_limit_(start_limit),
        end_(end),
        sink_(sink),
        current_seen_(insts_.size()),
        next_seen_(insts_.size()) {}

  void Run(size_t start) {
    levels_.push_back(Level());
    deepest_from_ = start;
    size_t pos = start;
    uint8_t flags = RegexProgram::EmptyFlagsAt(text_, length_, pos);
    if (pos < start_limit_) AddThread(&current_, &current_seen_, program_.start(), 0, pos, flags);
    for (;;) {
      const bool at_end = pos == end_;
      const uint8_t byte = at_end ? 0 : static_cast<uint8_t>(text_[pos]);
      const uint8_t next_flags =
          at_end ? 0 : RegexProgram::EmptyFlagsAt(text_, length_, pos + 1);
      next_.clear();
      next_seen_.Clear();
      for (size_t k = 0; k < current_.size(); ++k) {
        const Thread thread = current_[k];
        const RegexProgram::Inst& inst = insts_[thread.inst];
        uint32_t target = 0;
        switch (inst.op) {
          case Op::kMatch:
            RecordMatch(thread, pos, k, flags);
            --k;  // the list now goes on at k with the new level's threads
            continue;
          case Op::kByteRange:
            if (!at_end && inst.lo <= byte && byte <= inst.hi) target = inst.out;
            break;
          case Op::kByteSet:
            if (!at_end && program_.InSet(inst.arg, byte)) target = inst.out;
            break;
          case Op::kByteTable:
            if (!at_end) target = program_.TableNext(inst, byte);
            break;
          default:
            break;
        }
        if (target != 0)
          AddThread(&next_, &next_seen_, target, thread.level, thread.start, next_flags);
      }
      if (at_end) break;
      ++pos;
      // Only the deepest search can be without a match, so it alone still seeds.
      if (!levels_.back().matched() && deepest_from_ <= pos && pos < start_limit_)
        AddThread(&next_, &next_seen_, program_.start(), DeepestId(), pos, next_flags);
      std::swap(current_, next_);
      std::swap(current_seen_, next_seen_);
      flags = next_flags;
      if (!ReportFinal()) return;
      // Nothing alive and no search may start any more (the next seed would be at pos + 1).
      if (current_.empty() && pos + 1 >= start_limit_) break;
    }
    for (size_t i = front_; i < levels_.size() && levels_[i].matched(); ++i) {
      if (!sink_(levels_[i].match_start, levels_[i].match_end - levels_[i].match_start)) return;
    }
  }

 private:
  // Levels are numbered from the first search on; levels_[i] holds level i + dropped_.
  uint64_t DeepestId() const { return dropped_ + levels_.size() - 1; }
  uint64_t FrontId() const { return dropped_ + front_; }
  Level& LevelOf(uint64_t id) { return levels_[id - dropped_]; }

  // Adds the closure of `id` at a position with `flags`, in order of preference, skipping every
  // instruction already reached at this position (by this search or a shallower one).
  void AddThread(std::vector<Thread>* list, SparseSet* seen, uint32_t id, uint64_t level,
                 size_t start, uint8_t flags) {
    stack_.push_back(id);
    while (!stack_.empty()) {
      uint32_t i = stack_.back();
      stack_.pop_back();
      if (seen->Contains(i)) continue;
      seen->Insert(i);
      const RegexProgram::Inst& inst = insts_[i];
      switch (inst.op) {
        case Op::kSplit:
          stack_.push_back(inst.arg);
          stack_.push_back(inst.out);
          break;
        case Op::kEmptyWidth:
          if ((inst.empty & ~flags) == 0) stack_.push_back(inst.out);
          break;
        case Op::kFail:
          break;
        default:
          list->push_back(Thread{i, level, start});
          break;
      }
    }
  }

  // The thread at index k of the current list reached the match instruction at `pos`: its
  // search's match becomes [thread.start, pos), the threads it ranks above are cut, deeper
  // searches are dropped and the next one starts.
  void RecordMatch(const Thread& thread, size_t pos, size_t k, uint8_t flags) {
    Level& level = LevelOf(thread.level);
    level.match_start = thread.start;
    level.match_end = pos;
    levels_.resize(thread.level - dropped_ + 1);
    // The states still live at this position are those of the threads ahead of the match; the
    // instructions reached on the way to cut threads are free again for the new search.
    current_.resize(k);
    current_seen_.Clear();
    for (const Thread& kept : current_) current_seen_.Insert(kept.inst);
    const size_t from = pos > thread.start ? pos : pos + 1;
    levels_.push_back(Level());
    deepest_from_ = from;
    if (from == pos && pos < start_limit_)
      AddThread(&current_, &current_seen_, program_.start(), DeepestId(), pos, flags);
  }

  // Hands over the matches that nothing can replace any more: the shallowest search's, once it
  // has no threads (the lists are in level order, so its threads come first), and so on.
  bool ReportFinal() {
    while (levels_[front_].matched() &&
           (current_.empty() || current_.front().level != FrontId())) {
      const Level& level = levels_[front_];
      if (!sink_(level.match_start, level.match_end - level.match_start)) return false;
      ++front_;
    }
    // Reported levels are dropped in bulk, so that a long run of pending matches costs no more
    // than a vector of them.
    if (front_ >= 4096 && front_ * 2 >= levels_.size()) {
      levels_.erase(levels_.begin(), levels_.begin() + static_cast<std::ptrdiff_t>(front_));
      dropped_ += front_;
      front_ = 0;
    }
    return true;
  }

  const RegexProgram& program_;
  const std::vector<RegexProgram::Inst>& insts_;
  const char* const text_;
  const size_t length_;
  const size_t start_limit_;
  const size_t end_;
  const LinearRegex::MatchSink& sink_;

  // The searches still open, shallowest first, from levels_[front_]; the last is the deepest.
  std::vector<Level> levels_;
  size_t front_ = 0;
  uint64_t dropped_ = 0;
  size_t deepest_from_ = 0;  // where the deepest search starts
  std::vector<Thread> current_, next_;
  SparseSet current_seen_, next_seen_;
  std::vector<uint32_t> stack_;
};

}  // namespace

LinearRegex::LinearRegex(std::string_view pattern, bool case_sensitive)
    : program_(RegexProgram::Compile(pattern, case_sensitive)) {}

void LinearRegex::FindAll(const char* text, size_t length, size_t start_offset,
                          size_t start_limit, size_t end_offset, const MatchSink& sink) const {
  if (!program_ || start_offset > start_limit || start_limit > end_offset ||
      end_offset > length) {
    return;
  }
  LevelledSearch(*program_, text, length, start_limit, end_offset, sink).Run(start_offset);
}

}  // namespace base
