// viewer-gui-bench: what painting the virtual tree costs under a real X server. Run it under
// xvfb-run (GUI builds only; viewer-bench stays headless). Prints one JSON line per figure:
//   tree_build      making a level of N top-level nodes in the node store
//   tree_jump_end   scrolling from the top to the last row (row index lookup + repaint request)
//   tree_paint_end  painting a full window of rows at the end of that level, per frame
//   tree_paint_end_rows_only  the rows of that frame painted into a memory image: the tree's own
//                  share, without the copy to the X server
//   tree_paint_small the same window over a 100-node tree (the size must not matter)
//   tree_paint_empty a window with no rows (background only: the floor of a frame)
// Usage: viewer-gui-bench [TOP_LEVEL_COUNT=10000000] [FRAMES=200]
//        viewer-gui-bench json-tree [EXPAND_FILE]   (the JSON tree control: gui_bench_json_tree.cc)
#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "gui_bench_util.h"
#include "widgets/application.h"
#include "widgets/form.h"
#include "widgets/virtual_tree.h"

namespace {

using gui_bench::Clock;
using gui_bench::Field;
using gui_bench::Ms;
using gui_bench::PaintFrames;
using gui_bench::PaintOffscreen;
using gui_bench::PeakRssMb;
using gui_bench::Print;

// Rows read like the JSON tree's: an index label, a name and a value or a summary.
class BenchTree : public widgets::VirtualTree {
 protected:
  std::string DoGetText(core::Node* node) override {
    std::string text = "[";
    text += std::to_string(node->Index());
    text += "]  : ";
    text += node->HasChildren() ? "{...}" : "\"a string value of moderate length\"";
    return text;
  }
};

struct Stats {
  double mean = 0, median = 0, p95 = 0, max = 0;
};

Stats Summarise(std::vector<double> v) {
  Stats s;
  if (v.empty()) return s;
  std::sort(v.begin(), v.end());
  for (double x : v) s.mean += x;
  s.mean /= static_cast<double>(v.size());
  s.median = v[v.size() / 2];
  s.p95 = v[std::min(v.size() - 1, v.size() * 95 / 100)];
  s.max = v.back();
  return s;
}

void Pump() {
  gdk_display_sync(gdk_display_get_default());
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

std::string FrameFields(const Stats& s, int64_t rows_per_frame) {
  return Field("ms_per_frame", s.mean) + Field("median_ms", s.median) + Field("p95_ms", s.p95) +
         Field("max_ms", s.max) + Field("rows_per_frame", static_cast<double>(rows_per_frame));
}

}  // namespace

// The JSON tree control's figures (bench/gui_bench_json_tree.cc): viewer-gui-bench json-tree.
int RunJsonTreeBench(int argc, char** argv);

int main(int argc, char** argv) {
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "no display: run under xvfb-run\n");
    return 2;
  }
  if (argc > 1 && std::string(argv[1]) == "json-tree") return RunJsonTreeBench(argc - 1, argv + 1);
  const uint32_t count = argc > 1 ? static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 10)) : 10'000'000;
  const int frames = argc > 2 ? std::atoi(argv[2]) : 200;
  widgets::Application app;

  widgets::Form form;
  BenchTree tree;
  gtk_box_pack_start(form.Client(), tree.Widget(), TRUE, TRUE, 0);
  form.SetBounds({0, 0, 1200, 1000});
  form.Show();
  Pump();

  // Building the level, as the provider does it: one count change, then the marks.
  auto t0 = Clock::now();
  {
    core::NodeStore::UpdateScope update(tree.Store());
    tree.Store().SetChildCount(tree.Store().Root(), count);
    for (core::Node* n = tree.Store().Root()->FirstChild(); n; n = n->NextSibling())
      if (n->Index() % 2 == 0) tree.Store().SetHasChildren(n, true);
  }
  auto t1 = Clock::now();
  Print("tree_build", Ms(t0, t1) / 1000, Field("nodes", count) +
                                             Field("store_mb", tree.Store().AllocatedBytes() / 1048576.0));
  Pump();

  const int64_t rows = tree.Store().VisibleRowCount();
  const int64_t page = tree.PageRows();
  t0 = Clock::now();
  tree.SetTopRow(rows);  // clamps to the last full page
  core::Node* last = tree.Store().NodeAtRow(rows - 1);
  t1 = Clock::now();
  Print("tree_jump_end", Ms(t0, t1) / 1000,
        Field("top_row", static_cast<double>(tree.TopRow())) + Field("last_index", last ? last->Index() : -1));

  const int64_t end_top = std::max<int64_t>(0, rows - page);
  PaintFrames(tree, 10, end_top, end_top - 1);  // warm the font caches
  const Stats end = Summarise(PaintFrames(tree, frames, end_top, std::max<int64_t>(0, end_top - 1)));
  Print("tree_paint_end", end.mean * frames / 1000, FrameFields(end, page + 1) + Field("target_ms", 5));
  const Stats rows_only =
      Summarise(PaintOffscreen(tree, frames, end_top, std::max<int64_t>(0, end_top - 1)));
  Print("tree_paint_end_rows_only", rows_only.mean * frames / 1000,
        FrameFields(rows_only, page + 1) + Field("share_of_frame", rows_only.median / end.median));

  // The same window over a small tree: painting must not depend on the level's size.
  tree.Clear();
  tree.Store().SetChildCount(tree.Store().Root(), 100);
  for (core::Node* n = tree.Store().Root()->FirstChild(); n; n = n->NextSibling())
    if (n->Index() % 2 == 0) tree.Store().SetHasChildren(n, true);
  Pump();
  const int64_t small_top = std::max<int64_t>(0, 100 - page);
  const Stats small = Summarise(PaintFrames(tree, frames, small_top, std::max<int64_t>(0, small_top - 1)));
  Print("tree_paint_small", small.mean * frames / 1000,
        FrameFields(small, page + 1) + Field("ratio_end_to_small", end.mean / small.mean));

  tree.Clear();
  Pump();
  const Stats empty = Summarise(PaintFrames(tree, frames, 0, 0));
  Print("tree_paint_empty", empty.mean * frames / 1000,
        FrameFields(empty, 0) + Field("ratio_end_to_empty", end.mean / empty.mean));
  return 0;
}
