// viewer-gui-bench json-tree [EXPAND_FILE]: what the JSON tree control costs under a real X
// server. Prints one JSON line per figure:
//   json_paint_short       a full window of rows holding short strings (vvmNameValue): the rows
//                          painted into a memory image, per frame
//   json_paint_2k          the same window over rows holding 2 KB strings
//   json_paint_huge        rows holding 16 MB strings (the 2048-byte cap must make them cost what
//                          2 KB rows cost)
//   json_paint_2k_find     the 2 KB rows while a search paints several matches in every row
//   json_frame_2k          whole frames of the 2 KB rows, including the copy to the X server
//   json_tooltip_huge      the tooltip of a container holding 256 MB of compact coordinates: its
//                          text taken from the document, laid out and measured for the screen
//   json_expand_all        Expand All (full expand under ManagedCursor, as the View menu runs it)
//                          of EXPAND_FILE or of a generated 10 MiB document, against the bare
//                          provider scan of every container without a tree control
#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/format_registry.h"
#include "core/headless_tree_control.h"
#include "core/json_format.h"
#include "core/json_provider.h"
#include "core/view.h"
#include "gui_bench_util.h"
#include "tree/json_viewer.h"
#include "widgets/application.h"
#include "widgets/form.h"
#include "widgets/text_tooltip.h"

namespace {

using gui_bench::Clock;
using gui_bench::Field;
using gui_bench::Ms;
using gui_bench::Print;
namespace fs = std::filesystem;

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

void Pump() {
  gdk_display_sync(gdk_display_get_default());
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

// An object of `count` members whose values are strings of `length` bytes; every string holds
// `matches` occurrences of "needle" spread over its first 2 KB.
std::string StringsDocument(int count, size_t length, int matches) {
  std::string doc = "{";
  std::string value(length, 'x');
  for (int m = 0; m < matches; ++m)
    value.replace(40 + m * 2000 / std::max(1, matches), 6, "needle");
  doc.reserve(count * (length + 24));
  for (int i = 0; i < count; ++i) {
    if (i) doc += ',';
    doc += "\"member" + std::to_string(i) + "\": \"";
    doc += value;
    doc += '"';
  }
  doc += '}';
  return doc;
}

// About `bytes` of records with nested objects and arrays, as a web service returns them.
std::string RecordsDocument(size_t bytes) {
  std::string doc = "[";
  for (int i = 0; doc.size() < bytes; ++i) {
    if (i) doc += ',';
    const std::string n = std::to_string(i);
    doc += "{\"id\": " + n + ", \"name\": \"user " + n +
           "\", \"active\": true, \"tags\": [\"red\", \"green\", \"blue\"], \"address\": "
           "{\"street\": \"" + n + " Main Street\", \"city\": \"Springfield\", \"geo\": "
           "{\"lat\": 12.5, \"lng\": -3.25}}, \"scores\": [1, 2, 3, 4, 5, 6], \"parent\": null}";
  }
  doc += ']';
  return doc;
}

class Bench {
 public:
  Bench() : folder_(fs::temp_directory_path() / ("json-tree-bench-" + std::to_string(getpid()))) {
    fs::create_directories(folder_);
    core::RegisterJsonFormat();
    tree::RegisterJsonTreeControl();
    form_.SetBounds({0, 0, 1200, 1000});
    view_.Init(core::TVFormat::vfJSON);
    tree_ = static_cast<tree::TVJSONViewer*>(view_.Viewer());
    tree_->Colors.At(core::TreeColor::kContentEven, false) = 0xF4F4F4;
    tree_->Colors.At(core::TreeColor::kContentOdd, false) = 0xE8F4E8;
    tree_->Colors.At(core::TreeColor::kTreeLines, false) = 0x909090;
    tree_->Colors.At(core::TreeColor::kSearchResults, false) = 0x80FFFF;
    tree_->Colors.At(core::TreeColor::kSearchResultsFocused, false) = 0x00A5FF;
    tree_->Colors.At(core::TreeColor::kString, false) = 0x008000;
    view_.ViewMode = core::TVViewMode::vvmNameValue;
    form_.Show();
    Pump();
  }
  ~Bench() {
    std::error_code ec;
    fs::remove_all(folder_, ec);
    core::UnregisterJsonFormat();
  }

  std::string Write(const std::string& name, const std::string& text) {
    const fs::path path = folder_ / name;
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }

  bool Load(const std::string& path) {
    view_.Close();
    const bool ok = view_.LoadFromFile(path);
    Pump();
    return ok;
  }

  // Rows only, into a memory image, alternating between two top rows so every frame draws.
  std::vector<double> PaintRows(int frames) {
    return gui_bench::PaintOffscreen(*tree_, frames, 1, 0);
  }

  // Whole frames through the expose handler and the X server.
  std::vector<double> PaintFrames(int frames) {
    return gui_bench::PaintFrames(*tree_, frames, 1, 0);
  }

  tree::TVJSONViewer& tree() { return *tree_; }
  core::TVView& view() { return view_; }

 private:
  fs::path folder_;
  widgets::Form form_;
  core::TVView view_{form_.Client()};
  tree::TVJSONViewer* tree_ = nullptr;
};

// Rows a frame paints: a window's worth, or all of a short document.
double RowsPerFrame(Bench& bench) {
  return static_cast<double>(
      std::min<int64_t>(bench.tree().Store().VisibleRowCount(), bench.tree().PageRows() + 1));
}

// Prints the figure and returns the median time per row.
double PaintFigure(Bench& bench, const char* op, int frames, double baseline_per_row) {
  bench.PaintRows(5);  // font caches
  const double median = Median(bench.PaintRows(frames));
  const double rows = RowsPerFrame(bench);
  Print(op, median * frames / 1000,
        Field("median_ms_per_frame", median) + Field("rows_per_frame", rows) +
            Field("us_per_row", 1000 * median / rows) +
            (baseline_per_row > 0 ? Field("ratio_to_short_rows", median / rows / baseline_per_row)
                                  : ""));
  return median / rows;
}

// Expands every container of the document through the provider alone, depth first: what the
// scans cost without the tree control's hooks, cursor and painting.
size_t BareScan(core::TVProvider& provider, core::NodeStore& store, core::Node* node) {
  size_t scanned = 0;
  for (core::Node* child = node->FirstChild(); child; child = child->NextSibling()) {
    if (!child->HasChildren()) continue;
    if (child->ChildCount() == 0 && provider.InitChildren(child)) ++scanned;
    store.SetExpanded(child, true);
    scanned += BareScan(provider, store, child);
  }
  return scanned;
}

void ExpandAllFigure(Bench& bench, const std::string& path) {
  const uintmax_t bytes = fs::file_size(path);
  // Baseline: the same scans with a headless tree.
  double bare_ms = 0;
  uint64_t bare_nodes = 0;
  {
    core::FormatClasses saved = core::FormatClassRegistry::Entry(core::TVFormat::vfJSON);
    core::FormatClassRegistry::Entry(core::TVFormat::vfJSON).TreeControl = [](void*) {
      return std::unique_ptr<core::ITreeControl>(new core::HeadlessTreeControl());
    };
    int parent = 0;
    core::TVView headless(&parent);
    headless.LoadFromFile(path);
    core::NodeStore& store = headless.Viewer()->Store();
    const auto t0 = Clock::now();
    BareScan(*headless.Provider(), store, store.Root());
    bare_ms = Ms(t0, Clock::now());
    bare_nodes = store.NodeCount();
    core::FormatClassRegistry::Entry(core::TVFormat::vfJSON) = saved;
  }
  if (!bench.Load(path)) {
    std::fprintf(stderr, "cannot load %s\n", path.c_str());
    return;
  }
  const auto t0 = Clock::now();
  bench.tree().ManagedCursor = true;
  bench.tree().FullExpand();
  bench.tree().ManagedCursor = false;
  const auto t1 = Clock::now();
  Pump();
  const auto t2 = Clock::now();
  const core::NodeStore& store = bench.tree().Store();
  Print("json_expand_all", Ms(t0, t1) / 1000,
        Field("mb", bytes / 1048576.0) + Field("nodes", static_cast<double>(store.NodeCount())) +
            Field("rows", static_cast<double>(store.VisibleRowCount())) +
            Field("store_mb", store.AllocatedBytes() / 1048576.0) +
            Field("first_paint_ms", Ms(t1, t2)) + Field("bare_scan_ms", bare_ms) +
            Field("bare_nodes", static_cast<double>(bare_nodes)) +
            Field("ratio_to_bare_scan", Ms(t0, t1) / std::max(bare_ms, 0.001)));
}

// What showing a tooltip costs: the tree's text for the node, then the window's layout, as the
// tree's query-tooltip handler and GTK's size request run them.
void TooltipFigure(Bench& bench) {
  std::string doc = "{\"features\": [";
  doc.reserve((256u << 20) + 64);
  while (doc.size() < (256u << 20)) doc += "[-122.4194155,37.7749295],";
  doc += "[0,0]]}";
  const std::string path = bench.Write("coordinates.json", doc);
  doc.clear();
  doc.shrink_to_fit();
  if (!bench.Load(path)) return;
  core::Node* node = bench.tree().Store().Root()->FirstChild();
  widgets::TextTooltip tooltip(bench.tree().Area());
  std::vector<double> ms;
  for (int i = 0; i < 20; ++i) {
    const auto t0 = Clock::now();
    tooltip.SetText(bench.tree().TooltipText(node));
    GtkRequisition size{};
    gtk_widget_size_request(GTK_WIDGET(tooltip.Window()), &size);
    ms.push_back(Ms(t0, Clock::now()));
  }
  GtkRequisition size{};
  gtk_widget_size_request(GTK_WIDGET(tooltip.Window()), &size);
  Print("json_tooltip_huge", Median(ms) / 1000,
        Field("median_ms", Median(ms)) + Field("first_ms", ms.front()) +
            Field("width_px", size.width) + Field("height_px", size.height));
  fs::remove(path);
}

}  // namespace

// Called by viewer-gui-bench's main once GTK is initialised: argv[0] is "json-tree".
int RunJsonTreeBench(int argc, char** argv) {
  widgets::Application app;
  Bench bench;
  const int frames = 100;

  if (!bench.Load(bench.Write("short.json", StringsDocument(2000, 24, 0)))) return 1;
  const double short_row = PaintFigure(bench, "json_paint_short", frames, 0);

  if (!bench.Load(bench.Write("2k.json", StringsDocument(2000, 2048, 4)))) return 1;
  PaintFigure(bench, "json_paint_2k", frames, short_row);
  const double frame_ms = Median(bench.PaintFrames(frames));
  Print("json_frame_2k", frame_ms * frames / 1000, Field("median_ms_per_frame", frame_ms));

  bench.view().Find("needle", 0);
  while (bench.view().FindRunning()) gtk_main_iteration_do(TRUE);
  Pump();
  PaintFigure(bench, "json_paint_2k_find", frames, short_row);
  bench.view().StopFind();

  if (!bench.Load(bench.Write("huge.json", StringsDocument(8, 16 << 20, 4)))) return 1;
  PaintFigure(bench, "json_paint_huge", frames, short_row);

  TooltipFigure(bench);

  std::string path = argc > 1 ? argv[1] : "";
  if (path.empty()) path = bench.Write("records.json", RecordsDocument(10 << 20));
  ExpandAllFigure(bench, path);
  return 0;
}
