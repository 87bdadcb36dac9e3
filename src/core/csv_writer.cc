#include "core/csv_writer.h"

#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/export_walk.h"
#include "core/json_reader.h"
#include "core/value_token.h"

namespace core {

namespace {

// Whether RFC 4180 would read `text` back as something other than one field.
bool NeedsQuoting(const char* text, size_t length) {
  if (length == 0) return false;
  if (text[0] == '"') {
    // Already one quoted field when it closes at its last byte and doubles any quote inside.
    if (length < 2 || text[length - 1] != '"') return true;
    if (!std::memchr(text + 1, '"', length - 2)) return false;
    for (size_t i = 1; i + 1 < length; ++i) {
      if (text[i] != '"') continue;
      if (i + 2 < length && text[i + 1] == '"') {
        ++i;
      } else {
        return true;
      }
    }
    return false;
  }
  for (size_t i = 0; i < length; ++i) {
    char c = text[i];
    if (c == '"' || c == ',' || c == '\n' || c == '\r') return true;
  }
  return false;
}

void AddField(TTextWriter& writer, const char* text, size_t length, bool quote) {
  if (!quote) {
    writer.Add(text, length);
    return;
  }
  writer.Add('"');
  const char* end = text + length;
  while (text < end) {
    const char* quote_at = static_cast<const char*>(std::memchr(text, '"', end - text));
    const char* run_end = quote_at ? quote_at + 1 : end;
    writer.Add(text, static_cast<size_t>(run_end - text));
    if (quote_at) writer.Add('"');
    text = run_end;
  }
  writer.Add('"');
}

struct StringHash {
  using is_transparent = void;
  size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

constexpr int64_t kUnknown = -2;  // not looked up yet
constexpr int64_t kMissing = -1;  // looked up, not a column

// The key paths met in the text, as a tree of prefixes, so that a member costs a short name
// comparison instead of building and hashing its whole key path. Each prefix remembers the
// members of the last object it saw in order: records of one shape (JSON Lines) then hit on the
// first comparison.
struct Prefix;
struct Member {
  std::string name;
  int64_t column = kUnknown;      // of prefix + name
  std::unique_ptr<Prefix> child;  // prefix + name + "."
};
struct Prefix {
  std::string path;
  int64_t parent_column = kUnknown;     // of path without its last byte
  std::unique_ptr<Prefix> item_prefix;  // path + "."
  std::unordered_map<std::string, std::unique_ptr<Member>, StringHash, std::equal_to<>> members;
  std::vector<Member*> recent;          // members of the last object, by position
};

class CsvWriter : ExportWalk {
 public:
  CsvWriter(TTextWriter& writer, const base::OrderedDictionary& key_paths, std::string_view text)
      : ExportWalk(writer, text), key_paths_(key_paths) {}

  ExportResult Run(std::string_view prefix);

 private:
  struct Cell {
    const char* text = nullptr;
    size_t length = 0;
    bool quote = false;
  };

  // An array met while the cells of its record were collected: its rows are written once every
  // cell of the record is known, so that they carry the cells that follow the array too.
  struct PendingArray {
    const char* p;
    Prefix* prefix;
    int depth;
  };

  // Each walks the value at `p` (its first byte) and returns the position just past it, or
  // nullptr after recording the failure. `depth` counts the containers open around the value.
  //
  // A record (a document, or an object that is an array item): collects its cells, then writes
  // the rows of its arrays; when they wrote none and it filled a cell itself, one row of its own.
  const char* Record(const char* p, Prefix* prefix, int depth);
  // The members of an object: scalars fill cells, objects are collected the same way, arrays are
  // stepped over and added to pending_.
  const char* Collect(const char* p, Prefix* prefix, int depth);
  // One row per scalar item, the rows of each object item as a record, and the rows of the items
  // of an array item.
  const char* Array(const char* p, Prefix* prefix, int depth);
  // The end of the array at `p`, for Collect: the fast reader's skip, or where it cannot read the
  // text, a walk that writes nothing and records why it stopped.
  const char* SkipArray(const char* p, Prefix* prefix, int depth);
  // Fills the cell of the scalar at `p` in `column` (its key path is `key()`, for the message).
  template <typename KeyFn>
  const char* Scalar(const char* p, int64_t column, KeyFn key);

  Member* FindMember(Prefix* prefix, size_t position, std::string_view name);
  int64_t Column(std::string_view key);
  Prefix* ChildOf(Member* member, const Prefix* parent);
  Prefix* ItemPrefixOf(Prefix* prefix);
  int64_t MemberColumn(Member* member, const Prefix* parent);
  int64_t ParentColumn(Prefix* prefix);

  void WriteHeader();
  void WriteRow();
  void SetCell(size_t column, Cell cell);
  // Gives every cell set since `mark` (a size of filled_) its earlier content back.
  void RestoreCells(size_t mark);

  const base::OrderedDictionary& key_paths_;
  std::vector<Cell> cells_;  // one per column
  // Every cell set, with what it held before, so a record or item can give back what it filled
  // (an item may fill the column of a cell of its record: a repeated name).
  std::vector<std::pair<uint32_t, Cell>> filled_;
  std::vector<PendingArray> pending_;
  uint64_t rows_ = 0;
  bool dry_ = false;  // walking only to find where an array ends: no rows
};

ExportResult CsvWriter::Run(std::string_view prefix_text) {
  WriteHeader();
  Prefix root;
  root.path = prefix_text;
  WalkDocuments([&](const char* p) -> const char* {
    if (*p == '{') return Record(p, &root, 0);
    if (*p == '[') return Array(p, &root, 0);
    // A scalar document has no key path (the statistics only walk objects and arrays), so it
    // has no cell; it is still read, and text that is no value fails the export.
    ValueToken token = ScanValueToken(p);
    return token.kind == ValueKind::kInvalid ? Fail(ExportError::kMalformed, p) : token.end;
  });
  return Finish();
}

void CsvWriter::WriteHeader() {
  std::vector<std::string> keys = key_paths_.Keys();
  cells_.assign(keys.size(), Cell{});
  TTextWriter quoted;
  for (const std::string& key : keys) {
    quoted.AddJsonQuoted(std::string_view(key));
    std::string cell = quoted.TakeText();
    AddField(writer_, cell.data(), cell.size(), NeedsQuoting(cell.data(), cell.size()));
    writer_.Add(',');
  }
  writer_.CancelLastComma();
  writer_.Add("\r\n", 2);
}

void CsvWriter::WriteRow() {
  if (dry_) return;
  ++rows_;
  for (const Cell& cell : cells_) {
    if (cell.length) AddField(writer_, cell.text, cell.length, cell.quote);
    writer_.Add(',');
  }
  writer_.CancelLastComma();
  writer_.Add("\r\n", 2);
}

void CsvWriter::SetCell(size_t column, Cell cell) {
  filled_.emplace_back(static_cast<uint32_t>(column), cells_[column]);
  cells_[column] = cell;
}

void CsvWriter::RestoreCells(size_t mark) {
  for (size_t i = filled_.size(); i > mark; --i) cells_[filled_[i - 1].first] = filled_[i - 1].second;
  filled_.resize(mark);
}

int64_t CsvWriter::Column(std::string_view key) {
  size_t index = key_paths_.Find(key);
  return index == base::OrderedDictionary::npos || index >= cells_.size()
             ? kMissing
             : static_cast<int64_t>(index);
}

Member* CsvWriter::FindMember(Prefix* prefix, size_t position, std::string_view name) {
  if (position < prefix->recent.size()) {
    Member* guess = prefix->recent[position];
    if (guess->name == name) return guess;
  }
  auto it = prefix->members.find(name);
  Member* member;
  if (it != prefix->members.end()) {
    member = it->second.get();
  } else {
    auto created = std::make_unique<Member>();
    created->name = name;
    member = created.get();
    prefix->members.emplace(std::string(name), std::move(created));
  }
  if (position < prefix->recent.size()) {
    prefix->recent[position] = member;
  } else if (position == prefix->recent.size()) {
    prefix->recent.push_back(member);
  }
  return member;
}

Prefix* CsvWriter::ChildOf(Member* member, const Prefix* parent) {
  if (!member->child) {
    member->child = std::make_unique<Prefix>();
    member->child->path = parent->path + member->name + ".";
  }
  return member->child.get();
}

Prefix* CsvWriter::ItemPrefixOf(Prefix* prefix) {
  if (!prefix->item_prefix) {
    prefix->item_prefix = std::make_unique<Prefix>();
    prefix->item_prefix->path = prefix->path + ".";
  }
  return prefix->item_prefix.get();
}

int64_t CsvWriter::MemberColumn(Member* member, const Prefix* parent) {
  if (member->column == kUnknown) member->column = Column(parent->path + member->name);
  return member->column;
}

int64_t CsvWriter::ParentColumn(Prefix* prefix) {
  if (prefix->parent_column == kUnknown) {
    std::string_view path = prefix->path;
    if (!path.empty()) path.remove_suffix(1);
    prefix->parent_column = Column(path);
  }
  return prefix->parent_column;
}

template <typename KeyFn>
const char* CsvWriter::Scalar(const char* p, int64_t column, KeyFn key) {
  if (column < 0) return Fail(ExportError::kMissingKeyPath, p, std::string(key()));
  const char* end;
  bool quote = false;
  if (const char* close = *p == '"' ? FindCleanStringEnd(p) : nullptr) {
    // A string without raw control bytes: one quoted field unless an escaped quote is inside.
    end = close + 1;
    quote = std::memchr(p + 1, '"', static_cast<size_t>(close - p - 1)) != nullptr;
  } else if (!(end = MatchStrictNumber(p)) && !(end = MatchLiteralValue(p))) {
    ValueToken token = ScanValueToken(p);
    if (token.kind == ValueKind::kInvalid) return Fail(ExportError::kMalformed, p);
    end = token.end;
    quote = NeedsQuoting(p, static_cast<size_t>(end - p));
  }
  SetCell(static_cast<size_t>(column), Cell{p, static_cast<size_t>(end - p), quote});
  return end;
}

const char* CsvWriter::Record(const char* p, Prefix* prefix, int depth) {
  const size_t mark = filled_.size();
  const size_t first_pending = pending_.size();
  const char* next = Collect(p, prefix, depth);
  if (!next) return nullptr;
  const uint64_t rows_before = rows_;
  for (size_t i = first_pending; i < pending_.size(); ++i) {
    const PendingArray array = pending_[i];  // a copy: the walk below adds entries
    if (!Array(array.p, array.prefix, array.depth)) return nullptr;
  }
  pending_.resize(first_pending);
  if (rows_ == rows_before && filled_.size() > mark) WriteRow();
  RestoreCells(mark);
  if (writer_.Failed()) return Fail(ExportError::kWriteFailed, next);
  return next;
}

const char* CsvWriter::Collect(const char* p, Prefix* prefix, int depth) {
  if (depth >= kMaxJsonDepth) return Fail(ExportError::kTooDeep, p);
  Step step = NextMember(p + 1, /*first=*/true);
  for (size_t position = 0; step.kind == StepKind::kValue; ++position) {
    // Key paths hold raw names (escapes as written): a quoted name is its bytes.
    std::string_view name;
    const char* value_position = nullptr;
    if (const char* close = *step.p == '"' ? FindCleanStringEnd(step.p) : nullptr) {
      const char* colon = SkipJsonBlanks(close + 1);
      if (*colon == ':') {
        name = std::string_view(step.p + 1, static_cast<size_t>(close - step.p - 1));
        value_position = colon + 1;
      }
    }
    if (!value_position) {
      JsonMemberName scanned = ScanJsonMemberName(step.p);
      if (!scanned) return Fail(ExportError::kMalformed, step.p);
      name = std::string_view(scanned.NameStart, static_cast<size_t>(scanned.NameLength));
      value_position = scanned.ValuePosition;
    }
    Member* member = FindMember(prefix, position, name);
    const char* value = SkipBlanksAndComments(value_position);
    if (!value) return Fail(ExportError::kMalformed, value_position);
    const char* next;
    if (*value == '{') {
      next = Collect(value, ChildOf(member, prefix), depth + 1);
    } else if (*value == '[') {
      next = SkipArray(value, ChildOf(member, prefix), depth + 1);
    } else {
      next = Scalar(value, MemberColumn(member, prefix), [&] { return prefix->path + member->name; });
    }
    if (!next) return nullptr;
    step = NextMember(next, /*first=*/false);
  }
  if (step.kind == StepKind::kError) return Fail(ExportError::kMalformed, step.p ? step.p : p);
  return step.p + 1;
}

const char* CsvWriter::SkipArray(const char* p, Prefix* prefix, int depth) {
  pending_.push_back(PendingArray{p, prefix, depth});
  if (const char* end = SkipJsonValue(p)) return end;
  // The walk finds the cause (too deep, or where the text cannot be read); it writes nothing.
  const bool was_dry = std::exchange(dry_, true);
  const size_t mark = filled_.size();
  const char* end = Array(p, prefix, depth);
  RestoreCells(mark);
  dry_ = was_dry;
  return end ? end : Fail(ExportError::kMalformed, p);
}

const char* CsvWriter::Array(const char* p, Prefix* prefix, int depth) {
  if (depth >= kMaxJsonDepth) return Fail(ExportError::kTooDeep, p);
  Step step = NextArrayItem(p + 1);
  while (step.kind == StepKind::kValue) {
    const char* next;
    if (*step.p == '{') {
      next = Record(step.p, ItemPrefixOf(prefix), depth + 1);
    } else if (*step.p == '[') {
      next = Array(step.p, ItemPrefixOf(prefix), depth + 1);
    } else {
      const size_t mark = filled_.size();
      next = Scalar(step.p, ParentColumn(prefix), [&] {
        std::string_view path = prefix->path;
        if (!path.empty()) path.remove_suffix(1);
        return std::string(path);
      });
      if (next) WriteRow();
      RestoreCells(mark);
    }
    if (!next) return nullptr;
    if (writer_.Failed()) return Fail(ExportError::kWriteFailed, next);
    step = NextArrayItem(next);
  }
  if (step.kind == StepKind::kError) return Fail(ExportError::kMalformed, step.p ? step.p : p);
  return step.p + 1;
}

}  // namespace

ExportResult WriteCsv(TTextWriter& writer, std::string_view prefix,
                      const base::OrderedDictionary& key_paths, std::string_view text) {
  return CsvWriter(writer, key_paths, text).Run(prefix);
}

}  // namespace core
