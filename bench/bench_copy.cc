// viewer-bench provider_copy FILE PATH FORM : a copy to the clipboard as the tree's menu runs it:
// the load, then the provider's CopyToClipboard of one node (PATH: child indexes from the root
// separated by '/', "" for the whole document; FORM: simple, minified or formatted). The clipboard
// is a stand-in that keeps the text; the large-copy question is answered yes. Baseline: one plain
// copy of the node's bytes into a string.
//
// viewer-bench provider_export FILE PATH FORMAT FORM OUT : the same for an export to the file OUT
// (FORMAT json, xml or csv). Baseline: the node's bytes written to OUT through the text writer.
// Both report the peak RSS against the document's size.
#include <glib.h>

#include <cstdio>
#include <string>

#include "bench_common.h"
#include "core/export_ui.h"
#include "core/json_provider.h"
#include "core/node_store.h"
#include "core/text_writer.h"
#include "core/view.h"

namespace {

class BenchExportUi : public core::IExportUi {
 public:
  explicit BenchExportUi(std::string out) : out_(std::move(out)) {}
  bool ConfirmLargeCopy() override { return true; }
  std::optional<std::string> AskSaveFileName(const core::SaveFileRequest&) override { return out_; }
  bool SetClipboardText(std::string text) override {
    clipboard_bytes = text.size();
    return true;
  }
  void ShowMessage(const std::string& title, const std::string& text) override {
    std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
  }
  size_t clipboard_bytes = 0;

 private:
  std::string out_;
};

bool ParseForm(const std::string& text, core::TVTextFormat* form) {
  if (text == "simple") *form = core::TVTextFormat::vtfSimple;
  else if (text == "minified") *form = core::TVTextFormat::vtfMinified;
  else if (text == "formatted") *form = core::TVTextFormat::vtfFormatted;
  else return false;
  return true;
}

bool ParseFormat(const std::string& text, core::TVFormat* format) {
  if (text == "json") *format = core::TVFormat::vfJSON;
  else if (text == "xml") *format = core::TVFormat::vfXML;
  else if (text == "csv") *format = core::TVFormat::vfCSV;
  else return false;
  return true;
}

struct Loaded {
  std::unique_ptr<core::TVView> view;
  core::Node* node = nullptr;
  double load_seconds = 0;
};

Loaded LoadNode(const std::string& file, const std::string& path) {
  Loaded loaded;
  loaded.view = bench::NewView();
  bench::Stopwatch clock;
  if (!loaded.view->LoadFromFile(file)) return loaded;
  loaded.load_seconds = clock.Seconds();
  loaded.node = bench::FindNode(*loaded.view, path);
  return loaded;
}

int64_t SpanLength(core::TVProvider& provider, core::Node* node) {
  return node->IsRoot() ? provider.DataLength() : node->Data().ValueLen;
}

}  // namespace

BENCH_COMMAND(provider_copy, "provider_copy FILE PATH simple|minified|formatted") {
  core::TVTextFormat form;
  if (args.size() != 3 || !ParseForm(args[2], &form)) return 2;
  Loaded loaded = LoadNode(args[0], args[1]);
  if (!loaded.node) return 1;
  core::TVProvider& provider = *loaded.view->Provider();
  auto ui = std::make_shared<BenchExportUi>("");
  provider.ExportUi = ui;
  const int64_t span = SpanLength(provider, loaded.node);

  // Baseline: the node's bytes copied once into a string.
  bench::Stopwatch baseline_clock;
  std::string plain(loaded.node->IsRoot() ? provider.Data()->view()
                                          : loaded.node->Data().Value(*provider.Data()));
  const double baseline = baseline_clock.Seconds();
  plain = std::string();

  bench::Stopwatch clock;
  const bool ok = provider.CopyToClipboard(loaded.node, core::TVFormat::vfJSON, form);
  const double seconds = clock.Seconds();
  bench::Report("provider_copy", static_cast<double>(span), seconds,
                {{"ok", ok ? "true" : "false"},
                 {"form", bench::Quote(args[2])},
                 {"clipboard_bytes", std::to_string(ui->clipboard_bytes)},
                 {"baseline_memcpy_seconds", std::to_string(baseline)},
                 {"ratio_to_memcpy", bench::Ratio(seconds, baseline)},
                 {"document_bytes", std::to_string(provider.DataLength())},
                 {"rss_over_document", bench::Ratio(bench::PeakRssMb() * 1048576.0,
                                             static_cast<double>(provider.DataLength()))}});
  return ok ? 0 : 1;
}

BENCH_COMMAND(provider_export,
              "provider_export FILE PATH json|xml|csv simple|minified|formatted OUT") {
  core::TVFormat format;
  core::TVTextFormat form;
  if (args.size() != 5 || !ParseFormat(args[2], &format) || !ParseForm(args[3], &form)) return 2;
  Loaded loaded = LoadNode(args[0], args[1]);
  if (!loaded.node) return 1;
  auto& provider = static_cast<core::TVJSONProvider&>(*loaded.view->Provider());
  provider.ExportUi = std::make_shared<BenchExportUi>(args[4]);
  const int64_t span = SpanLength(provider, loaded.node);
  if (format == core::TVFormat::vfCSV) {
    // The columns come from the statistics thread the load started; wait for it as a user would.
    while (provider.InfoState() == core::JSONInfoState::kRunning) {
      g_main_context_iteration(nullptr, TRUE);
    }
  }

  // Baseline: the node's bytes written to OUT through the same buffered writer.
  double baseline = 0;
  {
    auto writer = core::TTextWriter::CreateFile(args[4], nullptr);
    if (!writer) return 1;
    bench::Stopwatch baseline_clock;
    writer->Add(loaded.node->IsRoot() ? provider.Data()->view()
                                      : loaded.node->Data().Value(*provider.Data()));
    writer->Close();
    baseline = baseline_clock.Seconds();
  }

  bench::Stopwatch clock;
  const bool ok = provider.ExportToFile(loaded.node, format, form);
  const double seconds = clock.Seconds();
  bench::Report("provider_export", static_cast<double>(span), seconds,
                {{"ok", ok ? "true" : "false"},
                 {"format", bench::Quote(args[2])},
                 {"form", bench::Quote(args[3])},
                 {"baseline_raw_write_seconds", std::to_string(baseline)},
                 {"ratio_to_raw_write", bench::Ratio(seconds, baseline)},
                 {"document_bytes", std::to_string(provider.DataLength())},
                 {"rss_over_document", bench::Ratio(bench::PeakRssMb() * 1048576.0,
                                             static_cast<double>(provider.DataLength()))}});
  return ok ? 0 : 1;
}
