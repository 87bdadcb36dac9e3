// JSON path queries: a JSONPath-like expression compiled into steps and run over the document
// text, reporting the byte offset of every value it selects.
//
// Syntax (the path must start with `$`):
//   .name  name  ["name"]   the first member whose raw name has the same length, the same first
//                           byte and the same other bytes when bit 0x20 is ignored (so ASCII
//                           letters after the first compare without case); names are cut to 255
//                           bytes; inside quotes "" stands for two quote characters
//   .*  [*]                 every member or item
//   ..                      descend one or more levels before the next step applies
//   [n]                     item n; a negative n counts from the end (-1 is the last item)
//   [a:b:c]                 items a to b, both inclusive, every c-th (c > 0 from a upwards, c < 0
//                           from b downwards); an omitted a is 0, an omitted b the last item, an
//                           omitted c is 1; negative a and b count from the end; c = 0 selects
//                           nothing
//   [i,j,...]               the items listed (negative entries count from the end); the array is
//                           left once the list's last entry has been selected, so entries after
//                           it in document order are found only when the list is ascending
//   $                       alone: the root value
// Numbers are decimal: an optional `-`, an optional `+`, digits; beyond 32 bits they are an error.
//
// Run visits the first top-level value of the text (after leading blanks); only objects and
// arrays are looked into. Member names are recognised as ScanJsonMemberName does (raw, escapes
// not decoded) and values are skipped with SkipJsonValue; a member or item that the reader
// rejects ends the listing of its container, without an error. Offsets are reported in ascending
// document order, each once: the visit walks the text once, carrying at every container the set of
// steps still to apply to its members or items, so no value is visited twice however many
// descendant steps the path holds.
//
// Threads: a TVJSONPath belongs to one thread at a time; Run only reads the text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace core {

// A syntax error of a path: where and what. Message() is the text shown to the user, for example
// "Error in 4: Invalid Number".
struct JSONPathError {
  int32_t Position = 0;  // 1-based byte in the path where the error was found; 0: no error
  std::string Text;      // one of the kJSONPath... texts below
  std::string Message() const;
  explicit operator bool() const { return Position != 0; }
};

inline constexpr const char* kJSONPathDollarNotFound = "$ not found";
inline constexpr const char* kJSONPathInvalidToken = "Invalid Token";
inline constexpr const char* kJSONPathBracketNotFound = "] token not found";
inline constexpr const char* kJSONPathInvalidNumber = "Invalid Number";
inline constexpr const char* kJSONPathColonNotFound = ": not found";

class TVJSONPath {
 public:
  enum class StepKind { kIndex, kSlice, kList, kName, kWildcard, kDescendant };

  struct Step {
    StepKind Kind = StepKind::kWildcard;
    int32_t Index = 0;                          // Index
    bool HasStart = false, HasEnd = false;      // Slice: omitted bounds
    int32_t Start = 0, End = 0, StepBy = 1;     // Slice
    std::vector<int32_t> Entries;               // List, in the order written
    std::string Name;                           // Name, at most 255 bytes
    bool NeedsCount = false;  // a negative number (or step) that counts from the array's end
  };

  // The selected value's offset from the start of the text given to Run. Returning false ends
  // the run at once.
  using MatchEvent = std::function<bool(uint64_t offset)>;
  // Asked between members and items; returning true ends the run at once.
  using StopTest = std::function<bool()>;

  static constexpr size_t kMaxNameLength = 255;

  TVJSONPath() = default;
  // Holds the compiled steps; copying is harmless but nothing needs it.
  TVJSONPath(const TVJSONPath&) = delete;
  TVJSONPath& operator=(const TVJSONPath&) = delete;

  // Compiles `path`, replacing any earlier steps. On a syntax error returns it (and keeps no
  // steps); otherwise returns an empty error.
  JSONPathError Compile(std::string_view path);

  // Applies the steps from `first_step` on to the first value of `text`, which must end with a NUL
  // (a document buffer does), calling OnMatch for every selected value. With no step left the
  // value itself is selected. Returns false when OnMatch or ShouldStop ended the run early.
  bool Run(const char* text, size_t first_step = 0);

  const std::vector<Step>& Steps() const { return steps_; }
  // Values reported by the last Run.
  uint32_t MatchCount() const { return match_count_; }

  MatchEvent OnMatch;
  StopTest ShouldStop;

 private:
  struct Selection {
    bool selected = false;
    bool leave = false;  // no later item can be selected: leave the array
  };
  // Indexes into steps_ to apply to one container's members or items, ascending and each once.
  using StepSet = std::vector<uint32_t>;

  // The step sets of one nesting level, kept between visits so that a run allocates only while
  // it reaches new depths.
  struct Level {
    StepSet active, next, left;
  };

  void Visit(const char* value, const StepSet& active, size_t depth);
  void VisitObject(const char* p, Level& level, size_t depth);
  void VisitArray(const char* p, Level& level, size_t depth);
  // `step_index` selected `value`: what follows it joins `next` (or the value is reported).
  void Advance(uint32_t step_index, StepSet* next, bool* report) const;
  void Descend(const char* value, StepSet* next, bool report, size_t depth);
  static bool SelectsName(const Step& step, const char* name, int32_t length);
  static Selection SelectIndex(const Step& step, int64_t index, int64_t count);
  static int64_t CountItems(const char* p);
  void Emit(const char* value);
  bool Stopped();

  std::vector<Step> steps_;
  std::deque<Level> levels_;  // by depth; a deque, so a level stays put while deeper ones are added

  // State of one Run.
  const char* text_ = nullptr;
  uint32_t match_count_ = 0;
  bool stopped_ = false;
};

}  // namespace core
