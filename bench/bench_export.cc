// viewer-bench export FILE FORMAT [OUT]: one whole-document export as the program runs it: the
// writer reads the document buffer and writes into OUT (default /dev/null) through the 16 KiB
// buffered text writer. FORMAT is json-min, json-formatted, xml-min, xml-formatted or csv.
// Reports the rate over the input bytes, the CPU time, and the peak RSS against the document.
//
// CSV needs the statistics' key paths: the statistics walk collects them first, timed apart from
// the export.
#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "base/ordered_dictionary.h"
#include "bench_common.h"
#include "core/csv_writer.h"
#include "core/json_info_thread.h"
#include "core/json_reformat.h"
#include "core/text_writer.h"
#include "core/xml_writer.h"

namespace {

double CpuSeconds() {
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

BENCH_COMMAND(export, "export FILE FORMAT [OUT]  (json-min|json-formatted|xml-min|xml-formatted|csv)") {
  if (args.size() < 2 || args.size() > 3) return 2;
  const std::string& format = args[1];
  const std::string out = args.size() == 3 ? args[2] : "/dev/null";
  if (format != "json-min" && format != "json-formatted" && format != "xml-min" &&
      format != "xml-formatted" && format != "csv") {
    std::fprintf(stderr, "unknown format %s\n", format.c_str());
    return 2;
  }
  auto buffer = bench::LoadFile(args[0]);
  const size_t size = buffer->size();

  base::OrderedDictionary key_paths;
  bench::Extras extras;
  if (format == "csv") {
    bench::Stopwatch keys_clock;
    core::JSONInfoCounters counters;
    core::JSONInfoResult walk = core::WalkJsonInfo(*buffer, key_paths, counters);
    extras.push_back({"key_paths", std::to_string(key_paths.Count())});
    extras.push_back({"key_paths_seconds", std::to_string(keys_clock.Seconds())});
    extras.push_back(
        {"key_paths_complete", walk.Outcome == core::JSONInfoOutcome::kDone ? "true" : "false"});
  }

  base::FileStatus created;
  auto writer = core::TTextWriter::CreateFile(out, &created);
  if (!writer) {
    std::fprintf(stderr, "%s\n", created.message.c_str());
    return 2;
  }

  // The writers only read: they work on the shared document buffer itself, with no copy.
  const std::string_view text = buffer->view();
  // CPU time beside the wall clock: on a shared machine it shows the writer's own cost.
  const double cpu_before = CpuSeconds();
  bench::Stopwatch clock;

  core::ExportResult result;
  if (format == "json-min") {
    result = core::ReformatJsonDocuments(*writer, text, false);
  } else if (format == "json-formatted") {
    result = core::ReformatJsonDocuments(*writer, text, true);
  } else if (format == "xml-min") {
    writer->Add("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n");
    result = core::WriteXmlMinifiedDocuments(*writer, text);
  } else if (format == "xml-formatted") {
    writer->Add("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n");
    result = core::WriteXmlFormattedDocuments(*writer, text);
  } else {
    result = core::WriteCsv(*writer, "", key_paths, text);
  }
  uint64_t written = writer->Size();
  bool closed = writer->Close();
  double seconds = clock.Seconds();
  double cpu_seconds = CpuSeconds() - cpu_before;

  extras.push_back({"format", bench::Quote(format)});
  extras.push_back({"ok", result.ok() && closed ? "true" : "false"});
  if (!result.ok()) extras.push_back({"error", bench::Quote(result.Message())});
  extras.push_back({"output_bytes", std::to_string(written)});
  extras.push_back({"cpu_seconds", std::to_string(cpu_seconds)});
  extras.push_back({"mb_per_cpu_s", std::to_string(cpu_seconds > 0 ? size / cpu_seconds / 1e6 : 0)});
  extras.push_back({"rss_per_document",
                    std::to_string(bench::PeakRssMb() * 1048576.0 / static_cast<double>(size))});
  bench::Report("export", static_cast<double>(size), seconds, extras);
  return result.ok() && closed ? 0 : 1;
}
