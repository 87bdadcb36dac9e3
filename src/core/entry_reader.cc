// The listing's entry reader and where a text's top level begins.
#include "core/entry_reader.h"

#include "core/json_reader.h"
#include "core/value_token.h"

namespace core {
namespace {

// Steps back from `p` over blanks (bytes below 0x21): the end of the value that ends before them.
const char* TrimValueEnd(const char* p) {
  while (static_cast<uint8_t>(p[-1]) < 0x21) --p;
  return p;
}

// True for '[' or '{' not followed (after blanks) by its closing bracket.
bool IsNonEmptyContainer(const char* p) {
  if (*p != '[' && *p != '{') return false;
  p = SkipJsonBlanks(p + 1);
  return *p != ']' && *p != '}';
}

}  // namespace

EntryReader::Step EntryReader::Begin(const char* from, bool sequence, const char* limit,
                                     int around) {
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

EntryReader::Step EntryReader::Next(ListingEntry* e, const char* limit) {
  const char* p = p_;
  Step step = Read(&p, e);
  if (limit && (step == Step::kFail || p >= limit)) return Step::kWait;
  if (step == Step::kFail) return step;
  p_ = p;
  if (step == Step::kEntry) e->end_pos = static_cast<uint64_t>(p - start_);
  return step;
}

EntryReader::Step EntryReader::Read(const char** at, ListingEntry* e) const {
  const char* p = SkipJsonBlanksAndComments(*at);
  *at = p;
  *e = ListingEntry{};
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

EntryReader::Step EntryReader::ReadValue(const char** at, const char* value,
                                         ListingEntry* e) const {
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

}  // namespace core
