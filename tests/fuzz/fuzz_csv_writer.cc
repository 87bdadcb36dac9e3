// CSV of arbitrary text: with the key paths of a complete statistics walk it misses none; with
// the key paths learnt from its own reports of missing ones it never writes a NUL byte, and
// whatever it wrote (complete or not) reads back under RFC 4180 as records of exactly one field
// per column.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/document_buffer.h"
#include "base/ordered_dictionary.h"
#include "core/csv_writer.h"
#include "core/json_info_thread.h"
#include "core/json_reader.h"
#include "core/text_writer.h"
#include "fuzz_writer_common.h"

using fuzz_writer::Check;

namespace {

// Objects and arrays separated by blanks, and nothing else.
bool OnlyContainers(std::string_view text) {
  const char* end = text.data() + text.size();
  const char* p = core::SkipJsonBlanks(text.data());
  while (p < end) {
    if (*p != '{' && *p != '[') return false;
    p = core::SkipJsonValue(p);
    if (p == nullptr) return false;
    p = core::SkipJsonBlanks(p);
  }
  return p == end;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto document =
      base::DocumentBuffer::FromString(std::string_view(reinterpret_cast<const char*>(data), size));
  std::string_view text = document->view();

  // The columns as the program gets them: a statistics walk that reaches the end of the text
  // leaves the CSV writer no key path to miss. That holds where both read the same top-level
  // documents, which is when the text holds nothing but objects and arrays: the walk looks for the
  // next bracket anywhere in the text between documents (strings included), where the writer
  // reads what stands there as values.
  if (OnlyContainers(text)) {
    base::OrderedDictionary statistics_keys;
    core::JSONInfoCounters counters;
    if (core::WalkJsonInfo(*document, statistics_keys, counters).Outcome ==
        core::JSONInfoOutcome::kDone) {
      core::TTextWriter writer;
      Check(core::WriteCsv(writer, "", statistics_keys, text).error !=
            core::ExportError::kMissingKeyPath);
    }
  }

  base::OrderedDictionary key_paths;
  for (int round = 0; round < 64; ++round) {
    core::TTextWriter writer;
    core::ExportResult result = core::WriteCsv(writer, "", key_paths, text);
    std::string csv = writer.TakeText();
    Check(csv.find('\0') == std::string::npos);
    std::vector<size_t> counts;
    Check(fuzz_writer::CsvFieldCounts(csv, &counts));
    Check(!counts.empty());
    size_t columns = key_paths.Count() ? key_paths.Count() : 1;
    for (size_t count : counts) Check(count == columns);
    if (result.error != core::ExportError::kMissingKeyPath) break;
    Check(!key_paths.Contains(result.key));
    key_paths.Add(result.key);
  }
  return 0;
}
