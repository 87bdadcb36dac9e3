#include "core/unfinished_json.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "base/ordered_dictionary.h"
#include "core/entry_reader.h"
#include "core/json_info_thread.h"
#include "core/json_reader.h"
#include "core/value_token.h"

namespace core {
namespace {

// Whether the text from `p`, where a reader gave up, is what the end of the text cut off: only
// commas, blanks and comments (one the end cuts off among them), a string still open or one
// followed by blanks alone (a name before its colon, a value before what follows it), or one run
// of the bytes of numbers, literals and bare names (`tr`, `-1.`, the `x` of `x(1)`).
// The end is `end`: a NUL before it is no writer's.
bool RunsToTheEnd(const char* p, const char* end) {
  const Step rest = NextDocument(p);
  if (rest.kind == StepKind::kEnd) return rest.p == end;
  if (*p == '"' || *p == '\'') {
    const char* close = p + 1;
    if (*p == '"') {
      close = FindJsonStringEnd(p);
    } else {
      while (*close && *close != '\'') ++close;
    }
    if (*close != *p) return close + std::strlen(close) == end;
    return SkipJsonBlanks(close + 1) == end;
  }
  while (IsJsonCharIn(*p, kJsonIdentifierStart) || IsJsonCharIn(*p, kJsonNumberPart)) ++p;
  return p == end;
}

// Whether the value the listing rejects at `at` is one the end of the text cut off rather than
// one that is malformed: the statistics walk gives up on it where the text runs to its end (a
// document the listing rejects that the walk reads whole is malformed too).
bool CutOffByTheEnd(const base::DocumentBuffer& text, size_t at) {
  // A document after a comma is listed from the comma, which the walk steps over.
  const Step first = NextDocument(text.data() + at);
  if (first.kind != StepKind::kValue) return first.p == text.data() + text.size();
  const size_t begin = static_cast<size_t>(first.p - text.data());
  base::OrderedDictionary key_paths;
  JSONInfoCounters counters;
  const JSONInfoResult walk = WalkJsonInfo(text, key_paths, counters, nullptr, {begin, begin + 1});
  return walk.Outcome == JSONInfoOutcome::kMalformed &&
         RunsToTheEnd(text.data() + std::min(walk.ErrorOffset, text.size()),
                      text.data() + text.size());
}

UnfinishedTail Whole(const base::DocumentBuffer& text) { return {false, text.size()}; }

// A value whose last byte closes it cannot grow; a number or a literal can.
bool Closed(char last) {
  return last == ']' || last == '}' || last == '"' || last == '\'' || last == ')';
}

// The root listing's first step: the one container, unless another bracket follows it. Answers
// what that container alone says, or nothing with `*reader` set to read the documents from the
// first one on.
std::optional<UnfinishedTail> BeginDocuments(const base::DocumentBuffer& text,
                                             EntryReader* reader) {
  const char* const start = text.data();
  bool documents = false;
  if (!TopLevelStart(start, &documents)) return UnfinishedTail{true, 0};
  *reader = EntryReader(start);
  if (!documents) {
    reader->Begin(start, /*sequence=*/false, nullptr);
    ListingEntry e;
    EntryReader::Step step;
    while ((step = reader->Next(&e, nullptr)) == EntryReader::Step::kEntry) {
    }
    if (step == EntryReader::Step::kFail) {
      if (!CutOffByTheEnd(text, static_cast<size_t>(reader->First() - start))) return Whole(text);
      return UnfinishedTail{true, 0};
    }
    if (!NextContainerStart(reader->EndOfListing())) return Whole(text);
    *reader = EntryReader(start);
  }
  reader->Begin(start, /*sequence=*/true, nullptr);
  return std::nullopt;
}

}  // namespace

UnfinishedTail FindUnfinishedTail(const base::DocumentBuffer& text) {
  EntryReader reader;
  if (const std::optional<UnfinishedTail> container = BeginDocuments(text, &reader)) {
    return *container;
  }
  // Where the last complete document ends (with the blanks after it), and the one before.
  size_t complete = 0;
  size_t before_last = 0;
  ListingEntry last{};
  ListingEntry e;
  EntryReader::Step step;
  while ((step = reader.Next(&e, nullptr)) == EntryReader::Step::kEntry) {
    before_last = complete;
    complete = static_cast<size_t>(e.end_pos);
    last = e;
  }
  if (step == EntryReader::Step::kFail) {
    if (!CutOffByTheEnd(text, static_cast<size_t>(e.value_pos))) return Whole(text);
    return {true, complete};
  }
  const char* const start = text.data();
  const size_t last_end = static_cast<size_t>(last.value_pos + last.value_len);
  if (before_last > 0 && last_end == text.size() && !Closed(start[last_end - 1])) {
    return {true, before_last};
  }
  return Whole(text);
}

bool NothingFinished(const base::DocumentBuffer& text) {
  EntryReader reader;
  if (const std::optional<UnfinishedTail> container = BeginDocuments(text, &reader)) {
    return container->found && container->begin == 0;
  }
  // A first document that is whole ends nothing at 0: the tail, if any, begins after it.
  ListingEntry e;
  return reader.Next(&e, nullptr) == EntryReader::Step::kFail &&
         CutOffByTheEnd(text, static_cast<size_t>(e.value_pos));
}

}  // namespace core
