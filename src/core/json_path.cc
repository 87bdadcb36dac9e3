// TVJSONPath: the path compiler (a small recursive reader over the path text) and the visit of
// the document (recursion over containers, one level per nesting level of the text, which the
// reader's own depth limit bounds).
#include "core/json_path.h"

#include <limits>

#include "core/json_reader.h"

namespace core {

std::string TVJSONPathError::Message() const {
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

  TVJSONPathError Read(std::vector<TVJSONPath::Step>* steps) {
    if (Peek() != '$') return Fail(kJSONPathDollarNotFound);
    ++pos_;
    while (pos_ < path_.size()) {
      TVJSONPath::Step step;
      if (Peek() == '.') {
        ++pos_;
        if (Peek() == '.') {
          ++pos_;
          step.Kind = TVJSONPath::StepKind::Descendant;
        } else if (Peek() == '*') {
          ++pos_;
          step.Kind = TVJSONPath::StepKind::Wildcard;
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

  TVJSONPathError Fail(const char* text) {
    if (!error_) error_ = TVJSONPathError{static_cast<int32_t>(pos_ + 1), text};
    return error_;
  }

  void ReadName(TVJSONPath::Step* step) {
    step->Kind = TVJSONPath::StepKind::Name;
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
        step->Kind = TVJSONPath::StepKind::List;
        step->Entries.push_back(number);
        while (Peek() == ',') {
          ++pos_;
          int32_t entry = ReadNumber();
          if (error_) return;
          step->Entries.push_back(entry);
        }
        for (int32_t entry : step->Entries) step->NeedsCount |= entry < 0;
      } else {
        step->Kind = TVJSONPath::StepKind::Index;
        step->Index = number;
        step->NeedsCount = number < 0;
      }
    } else if (c == ':') {
      ReadSlice(step);
    } else if (c == '*') {
      ++pos_;
      step->Kind = TVJSONPath::StepKind::Wildcard;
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
    step->Kind = TVJSONPath::StepKind::Slice;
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
  TVJSONPathError error_;
};

}  // namespace

TVJSONPathError TVJSONPath::Compile(std::string_view path) {
  steps_.clear();
  TVJSONPathError error = PathReader(path).Read(&steps_);
  if (error) steps_.clear();
  return error;
}

// ---------------------------------------------------------------------------------------------
// Running

bool TVJSONPath::Run(const char* text, size_t first_step) {
  text_ = text;
  match_count_ = 0;
  stopped_ = false;
  waiting_ = {};
  pending_revisits_ = 0;
  emitted_any_ = false;
  const char* root = SkipJsonBlanks(text);
  if (first_step >= steps_.size()) {
    if (*root != '\0') Emit(root);
  } else {
    Visit(root, first_step);
  }
  Flush(std::numeric_limits<uint64_t>::max());
  return !stopped_;
}

bool TVJSONPath::Stopped() {
  if (!stopped_ && ShouldStop && ShouldStop()) stopped_ = true;
  return stopped_;
}

void TVJSONPath::Visit(const char* value, size_t step_index) {
  if (*value == '{')
    VisitObject(value + 1, step_index);
  else if (*value == '[')
    VisitArray(value + 1, step_index);
}

void TVJSONPath::VisitObject(const char* p, size_t step_index) {
  const Step& step = steps_[step_index];
  if (step.Kind == StepKind::Index || step.Kind == StepKind::Slice ||
      step.Kind == StepKind::List) {
    return;  // they select no member
  }
  for (;;) {
    if (Stopped()) return;
    p = SkipJsonBlanks(p);
    while (*p == ',') p = SkipJsonBlanks(p + 1);
    JsonMemberName name = ScanJsonMemberName(p);  // also ends the object at `}` and the NUL
    if (!name) return;
    const char* value = SkipJsonBlanks(name.ValuePosition);
    if (*value == '\0') return;  // a name with no value before the end of the text
    const char* next = SkipJsonValue(value);
    if (next == nullptr) return;
    if (step.Kind != StepKind::Name || SelectsName(step, name.NameStart, name.NameLength)) {
      Apply(value, step_index);
      if (stopped_ || step.Kind == StepKind::Name) return;  // a name takes its first member
    }
    if (pending_revisits_ == 0) Flush(static_cast<uint64_t>(next - text_));
    p = next;
  }
}

void TVJSONPath::VisitArray(const char* p, size_t step_index) {
  const Step& step = steps_[step_index];
  if (step.Kind == StepKind::Name) return;  // selects no item
  const int64_t count = step.NeedsCount ? CountItems(p) : std::numeric_limits<int32_t>::max();
  for (int64_t index = 0;; ++index) {
    if (Stopped()) return;
    p = SkipJsonBlanks(p);
    while (*p == ',') p = SkipJsonBlanks(p + 1);
    if (*p == ']' || *p == '\0') return;
    const char* next = SkipJsonValue(p);
    if (next == nullptr) return;
    Selection selection = SelectIndex(step, index, count);
    if (selection.selected) Apply(p, step_index);
    if (stopped_ || selection.leave) return;
    if (pending_revisits_ == 0) Flush(static_cast<uint64_t>(next - text_));
    p = next;
  }
}

void TVJSONPath::Apply(const char* value, size_t step_index) {
  const bool descendant = steps_[step_index].Kind == StepKind::Descendant;
  if (step_index + 1 == steps_.size()) {
    Emit(value);
  } else if (descendant) {
    // The same subtree is visited again below, which may report offsets before these.
    ++pending_revisits_;
    Visit(value, step_index + 1);
    --pending_revisits_;
  } else {
    Visit(value, step_index + 1);
  }
  if (descendant && !stopped_) Visit(value, step_index);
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
    case StepKind::Wildcard:
    case StepKind::Descendant:
      s.selected = true;
      break;
    case StepKind::Name:
      s.leave = true;
      break;
    case StepKind::Index: {
      int64_t target = resolve(step.Index);
      s.selected = index == target;
      s.leave = index >= target;
      break;
    }
    case StepKind::Slice: {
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
    case StepKind::List: {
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
  waiting_.push(static_cast<uint64_t>(value - text_));
  // With no second visit pending, nothing smaller than this offset can come any more.
  if (pending_revisits_ == 0) Flush(static_cast<uint64_t>(value - text_) + 1);
}

// Hands over every waiting offset below `below`, in order and each once.
void TVJSONPath::Flush(uint64_t below) {
  while (!waiting_.empty() && waiting_.top() < below && !stopped_) {
    uint64_t offset = waiting_.top();
    waiting_.pop();
    if (emitted_any_ && offset == last_emitted_) continue;
    emitted_any_ = true;
    last_emitted_ = offset;
    ++match_count_;
    if (OnMatch && !OnMatch(offset)) stopped_ = true;
  }
}

}  // namespace core
