// SkipJsonValue and the listing's SkipListedJsonValue: every kernel agrees with the plain
// reference from several starts (the listing's skip inside no container, one, and all but one),
// and the top-level loop that the scanner runs (feed each result back in) always ends inside the
// text. What the listing's skip accepts, SkipJsonValue accepts the same way, and the statistics
// walk and the JSON, XML and CSV writers read to its end.
#include <cstdint>
#include <string_view>

#include "base/document_buffer.h"
#include "base/ordered_dictionary.h"
#include "core/csv_writer.h"
#include "core/json_info_thread.h"
#include "core/json_reader.h"
#include "core/json_reader_kernels.h"
#include "core/json_reader_reference.h"
#include "core/json_reformat.h"
#include "core/text_writer.h"
#include "core/xml_writer.h"
#include "fuzz_reader_common.h"

namespace {

// The first value of `text` as a document the listing accepted: the walk counts it and every
// writer writes it without a failure.
void CheckListedValueIsRead(std::string_view text) {
  const auto document = base::DocumentBuffer::FromString(text);
  const char* start = document->data();
  const char* end = core::SkipListedJsonValue(start, 0);
  if (!end || *core::SkipJsonBlanksAndComments(start) == '\0') return;
  const size_t length = static_cast<size_t>(end - start);
  base::OrderedDictionary keys;
  core::JSONInfoCounters counters;
  const core::JSONInfoResult walk =
      core::WalkJsonInfo(*document, keys, counters, nullptr, {0, length});
  fuzz::Check(walk.Outcome == core::JSONInfoOutcome::kDone);
  const std::string_view value = document->view().substr(0, length);
  core::TTextWriter json, formatted, xml, csv;
  fuzz::Check(core::ReformatJsonDocuments(json, value, false).ok());
  fuzz::Check(core::ReformatJsonDocuments(formatted, value, true).ok());
  fuzz::Check(core::WriteXmlMinifiedDocuments(xml, value).ok());
  fuzz::Check(core::WriteCsv(csv, "", keys, value).ok());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Text text(data, size);
  const char* begin = text.data();
  const char* end = begin + text.text_length();

  const core::json_kernels::Kernel* kernels[] = {&core::json_kernels::Sse2Kernel(), core::json_kernels::Avx2Kernel(),
                                                 core::json_kernels::Avx512Kernel()};
  // Starts inside the text only: past its NUL there is no text to read.
  size_t length = text.text_length();
  size_t starts[] = {0, 1, 2, length / 2, length};
  for (size_t start : starts) {
    if (start > length) continue;
    const char* want = reference::SkipJsonValue(begin + start);
    for (const auto* kernel : kernels) {
      if (!kernel) continue;
      fuzz::Check(kernel->skip_value(begin + start) == want);
    }
    for (int open : {0, 1, core::kMaxJsonDepth - 1}) {
      const char* listed = reference::SkipListedJsonValue(begin + start, open);
      fuzz::Check(!listed || listed == want);
      for (const auto* kernel : kernels) {
        if (!kernel) continue;
        fuzz::Check(kernel->skip_listed_value(begin + start, open) == listed);
      }
    }
  }
  CheckListedValueIsRead(std::string_view(begin, length));

  const char* p = begin;
  size_t steps = 0;
  while (p && *p) {
    const char* next = core::SkipJsonValue(p);
    fuzz::Check(!next || (next > p && next <= end));
    p = next;
    fuzz::Check(++steps <= size + 1);
  }
  return 0;
}
