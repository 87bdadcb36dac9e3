// TVJSONPath: the path compiler (a small recursive reader over the path text) and the visit of
// the document (recursion over containers, one level per nesting level of the text, which the
// reader's own depth limit bounds).
#include "core/json_path.h"

#include <algorithm>
#include <limits>

#include "core/json_reader.h"

namespace core {

std::string JSONPathError::Message() const {
  return "Error in " + std::to_string(Position) + ": " + Text;
}

// ---------------------------------------------------------------------------------------------
// Compiling

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads one path from its text; every Read... leaves `pos_` after what it read or records the
// first error.
class PathReader {
 public:
  explicit PathReader(std::string_view path) : path_(path) {}

  JSONPathError Read(std::vector<TVJSONPath::Step>* steps) {
    if (Peek() != '$') return Fail(kJSONPathDollarNotFound);
    ++pos_;
    while (pos_ < path_.size()) {
      TVJSONPath::Step step;
      if (Peek() == '.') {
        ++pos_;
        if (Peek() == '.') {
          ++pos_;
          step.Kind = TVJSONPath::StepKind::kDescendant;
        } else if (Peek() == '*') {
          ++pos_;
          step.Kind = TVJSONPath::StepKind::kWildcard;
        } else if (Peek() == '[') {
          ++pos_;
          ReadBracket(&step);
        } else {
          ReadName(&step);
        }
      } else if (Peek() == '[') {
        ++pos_;
        ReadBracket(&step);
      } else {
        ReadName(&step);
      }
      if (error_) return error_;
      steps->push_back(std::move(step));
    }
    return {};
  }

 private:
  // The byte at the read position; NUL past the end (which no rule accepts).
  char Peek() const { return pos_ < path_.size() ? path_[pos_] : '\0'; }

  JSONPathError Fail(const char* text) {
    if (!error_) error_ = JSONPathError{static_cast<int32_t>(pos_ + 1), text};
    return error_;
  }

  void ReadName(TVJSONPath::Step* step) {
    step->Kind = TVJSONPath::StepKind::kName;
    const size_t start = pos_;
    std::string name;
    if (Peek() == '"') {
      // Quoted: up to the next single quote character or the end of the path; "" stays as two
      // quote characters and does not end the name.
      ++pos_;
      while (pos_ < path_.size()) {
        if (path_[pos_] == '"') {
          if (pos_ + 1 < path_.size() && path_[pos_ + 1] == '"') {
            name += "\"\"";
            pos_ += 2;
            continue;
          }
          ++pos_;
          break;
        }
        name += path_[pos_++];
      }
    } else {
      while (pos_ < path_.size()) {
        char c = path_[pos_];
        if (static_cast<uint8_t>(c) <= 0x20 || c == '.' || c == '[') break;
        name += c;
        ++pos_;
      }
    }
    if (name.empty()) {
      pos_ = start;
      Fail(kJSONPathInvalidToken);
      return;
    }
    if (name.size() > TVJSONPath::kMaxNameLength) name.resize(TVJSONPath::kMaxNameLength);
    step->Name = std::move(name);
  }

  // After `[`: an index, slice or list, `*`, or a name; then `]`.
  void ReadBracket(TVJSONPath::Step* step) {
    char c = Peek();
    if (c == '+' || c == '-' || IsDigit(c)) {
      int32_t number = ReadNumber();
      if (error_) return;
      if (Peek() == ':') {
        step->HasStart = true;
        step->Start = number;
        ReadSlice(step);
      } else if (Peek() == ',') {
        step->Kind = TVJSONPath::StepKind::kList;
        step->Entries.push_back(number);
        while (Peek() == ',') {
          ++pos_;
          int32_t entry = ReadNumber();
          if (error_) return;
          step->Entries.push_back(entry);
        }
        for (int32_t entry : step->Entries) step->NeedsCount |= entry < 0;
      } else {
        step->Kind = TVJSONPath::StepKind::kIndex;
        step->Index = number;
        step->NeedsCount = number < 0;
      }
    } else if (c == ':') {
      ReadSlice(step);
    } else if (c == '*') {
      ++pos_;
      step->Kind = TVJSONPath::StepKind::kWildcard;
    } else {
      ReadName(step);
    }
    if (error_) return;
    if (Peek() != ']') {
      Fail(kJSONPathBracketNotFound);
      return;
    }
    ++pos_;
  }

  // At the first `:` of a slice.
  void ReadSlice(TVJSONPath::Step* step) {
    step->Kind = TVJSONPath::StepKind::kSlice;
    ++pos_;
    if (Peek() != ']') {
      if (Peek() != ':') {
        step->HasEnd = true;
        step->End = ReadNumber();
        if (error_) return;
      }
      if (Peek() != ']') {
        if (Peek() != ':') {
          Fail(kJSONPathColonNotFound);
          return;
        }
        ++pos_;
        if (Peek() != ']') {
          step->StepBy = ReadNumber();
          if (error_) return;
        }
      }
    }
    step->NeedsCount = (step->HasStart && step->Start < 0) || (step->HasEnd && step->End < 0) ||
                       step->StepBy < 0;
  }

  // An optional `-`, an optional `+`, then decimal digits, within 32 bits.
  int32_t ReadNumber() {
    bool negative = false;
    if (Peek() == '-') {
      negative = true;
      ++pos_;
    }
    if (Peek() == '+') ++pos_;
    if (!IsDigit(Peek())) {
      Fail(kJSONPathInvalidNumber);
      return 0;
    }
    const int64_t limit = negative ? int64_t{1} << 31 : (int64_t{1} << 31) - 1;
    int64_t value = 0;
    while (IsDigit(Peek())) {
      value = value * 10 + (Peek() - '0');
      if (value > limit) {
        Fail(kJSONPathInvalidNumber);
        return 0;
      }
      ++pos_;
    }
    return static_cast<int32_t>(negative ? -value : value);
  }

  std::string_view path_;
  size_t pos_ = 0;
  JSONPathError error_;
};

}  // namespace

JSONPathError TVJSONPath::Compile(std::string_view path) {
  steps_.clear();
  JSONPathError error = PathReader(path).Read(&steps_);
  if (error) steps_.clear();
  return error;
}

// ---------------------------------------------------------------------------------------------
// Running

bool TVJSONPath::Run(const char* text, size_t first_step) {
  text_ = text;
  match_count_ = 0;
  stopped_ = false;
  const char* root = SkipJsonBlanks(text);
  if (first_step >= steps_.size()) {
    if (*root != '\0') Emit(root);
  } else {
    Visit(root, StepSet{static_cast<uint32_t>(first_step)}, 0);
  }
  return !stopped_;
}

bool TVJSONPath::Stopped() {
  if (!stopped_ && ShouldStop && ShouldStop()) stopped_ = true;
  return stopped_;
}

void TVJSONPath::Visit(const char* value, const StepSet& active, size_t depth) {
  if (*value != '{' && *value != '[') return;
  if (depth == levels_.size()) levels_.emplace_back();
  Level& level = levels_[depth];
  level.active = active;
  if (*value == '{')
    VisitObject(value + 1, level, depth);
  else
    VisitArray(value + 1, level, depth);
}

void TVJSONPath::VisitObject(const char* p, Level& level, size_t depth) {
  StepSet& active = level.active;
  StepSet& next = level.next;
  std::erase_if(active, [this](uint32_t i) {
    StepKind kind = steps_[i].Kind;
    return kind == StepKind::kIndex || kind == StepKind::kSlice || kind == StepKind::kList;
  });
  while (!active.empty()) {
    if (Stopped()) return;
    p = SkipJsonBlanks(p);
    while (*p == ',') p = SkipJsonBlanks(p + 1);
    JsonMemberName name = ScanJsonMemberName(p);  // also ends the object at `}` and the NUL
    if (!name) return;
    const char* value = SkipJsonBlanks(name.ValuePosition);
    if (*value == '\0') return;  // a name with no value before the end of the text
    const char* after = SkipJsonValue(value);
    if (after == nullptr) return;
    next.clear();
    bool report = false;
    bool name_taken = false;
    for (uint32_t i : active) {
      const Step& step = steps_[i];
      if (step.Kind == StepKind::kName) {
        if (!SelectsName(step, name.NameStart, name.NameLength)) continue;
        name_taken = true;
      }
      Advance(i, &next, &report);
    }
    Descend(value, &next, report, depth);
    if (stopped_) return;
    // A name step takes the first member it selects and no other.
    if (name_taken) {
      std::erase_if(active, [&](uint32_t i) {
        const Step& step = steps_[i];
        return step.Kind == StepKind::kName && SelectsName(step, name.NameStart, name.NameLength);
      });
    }
    p = after;
  }
}

void TVJSONPath::VisitArray(const char* p, Level& level, size_t depth) {
  StepSet& active = level.active;
  StepSet& next = level.next;
  StepSet& left = level.left;
  std::erase_if(active, [this](uint32_t i) { return steps_[i].Kind == StepKind::kName; });
  bool needs_count = false;
  for (uint32_t i : active) needs_count |= steps_[i].NeedsCount;
  const int64_t count = needs_count ? CountItems(p) : std::numeric_limits<int32_t>::max();
  for (int64_t index = 0; !active.empty(); ++index) {
    if (Stopped()) return;
    p = SkipJsonBlanks(p);
    while (*p == ',') p = SkipJsonBlanks(p + 1);
    if (*p == ']' || *p == '\0') return;
    const char* after = SkipJsonValue(p);
    if (after == nullptr) return;
    next.clear();
    left.clear();
    bool report = false;
    for (uint32_t i : active) {
      Selection selection = SelectIndex(steps_[i], index, count);
      if (selection.selected) Advance(i, &next, &report);
      if (selection.leave) left.push_back(i);
    }
    Descend(p, &next, report, depth);
    if (stopped_) return;
    std::erase_if(active, [&](uint32_t i) { return std::ranges::binary_search(left, i); });
    p = after;
  }
}

void TVJSONPath::Advance(uint32_t step_index, StepSet* next, bool* report) const {
  if (step_index + 1 == steps_.size())
    *report = true;
  else
    next->push_back(step_index + 1);
  // A descendant step also applies again one level further down.
  if (steps_[step_index].Kind == StepKind::kDescendant) next->push_back(step_index);
}

// Reports `value` when a last step selected it, then applies `next` below it: the value comes out
// before anything inside it, which keeps the offsets ascending.
void TVJSONPath::Descend(const char* value, StepSet* next, bool report, size_t depth) {
  if (report) Emit(value);
  if (stopped_ || next->empty()) return;
  std::ranges::sort(*next);
  next->erase(std::unique(next->begin(), next->end()), next->end());
  Visit(value, *next, depth + 1);
}

bool TVJSONPath::SelectsName(const Step& step, const char* name, int32_t length) {
  const std::string& wanted = step.Name;
  if (static_cast<size_t>(length) != wanted.size() || length == 0 || name[0] != wanted[0]) {
    return false;
  }
  for (int32_t i = 1; i < length; ++i) {
    if ((name[i] ^ wanted[i]) & ~0x20) return false;
  }
  return true;
}

// The items the visit would list: -1 stands for an array that cannot be read to its end, in which
// no position counts from the end.
int64_t TVJSONPath::CountItems(const char* p) {
  int64_t count = 0;
  for (;;) {
    p = SkipJsonBlanks(p);
    while (*p == ',') p = SkipJsonBlanks(p + 1);
    if (*p == ']') return count;
    if (*p == '\0') return -1;
    p = SkipJsonValue(p);
    if (p == nullptr) return -1;
    ++count;
  }
}

TVJSONPath::Selection TVJSONPath::SelectIndex(const Step& step, int64_t index, int64_t count) {
  // A negative number counts from the end; in an unreadable array (count -1) it selects nothing.
  auto resolve = [count](int64_t n) -> int64_t {
    if (n >= 0) return n;
    return count < 0 ? std::numeric_limits<int64_t>::min() : n + count;
  };
  Selection s;
  switch (step.Kind) {
    case StepKind::kWildcard:
    case StepKind::kDescendant: s.selected = true; break;
    case StepKind::kName: s.leave = true; break;
    case StepKind::kIndex: {
      int64_t target = resolve(step.Index);
      s.selected = index == target;
      s.leave = index >= target;
      break;
    }
    case StepKind::kSlice: {
      if (step.StepBy == 0 || (step.NeedsCount && count < 0)) {
        s.leave = true;
        break;
      }
      int64_t first = step.HasStart ? resolve(step.Start) : 0;
      if (first < 0) first = 0;
      int64_t last = step.HasEnd ? resolve(step.End) : std::numeric_limits<int64_t>::max();
      if (step.NeedsCount && last > count - 1) last = count - 1;
      if (index > last) {
        s.leave = true;
        break;
      }
      if (index < first) break;
      // Upwards from the first item, or downwards from the last.
      s.selected = step.StepBy > 0 ? (index - first) % step.StepBy == 0
                                   : (last - index) % -static_cast<int64_t>(step.StepBy) == 0;
      break;
    }
    case StepKind::kList: {
      for (int32_t entry : step.Entries) {
        if (resolve(entry) == index) s.selected = true;
      }
      s.leave = s.selected && resolve(step.Entries.back()) == index;
      break;
    }
  }
  return s;
}

void TVJSONPath::Emit(const char* value) {
  ++match_count_;
  if (OnMatch && !OnMatch(static_cast<uint64_t>(value - text_))) stopped_ = true;
}

}  // namespace core
