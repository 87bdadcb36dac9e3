// viewer-window-bench: how responsive a real main window stays while the user types a search
// into a large document. Run it under xvfb-run (GUI builds only).
//
// A main window opens FILE; then TEXT is typed into the find box one key at a time, a key every
// DELAY_MS, through the X server, while a 5 ms timer measures the gaps of the main loop. Every
// key starts a new search (the previous one is stopped), as typing does. Prints JSON lines:
//   window_open      the load of FILE to the tree shown (seconds)
//   window_typing    the typing: the longest main-loop gap and the 99th percentile, the gaps
//                    over 100 ms, and the time from the last key to the end of the last search
//                    with its match count
// Usage: viewer-window-bench FILE [TEXT=ffffffffff] [DELAY_MS=120]
//
// With --path-bar, a window opens a document whose second member has a name of NAME_BYTES bytes
// and that member is focused; prints:
//   window_path_bar  the focus change to that member (its path put in the node-path bar) and the
//                    node-path bar's paint, per frame (median and max over FRAMES frames)
// Usage: viewer-window-bench --path-bar [NAME_BYTES=2097152] [FRAMES=20]
#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/main_form.h"
#include "app/model/config_folder.h"
#include "app/model/translation_tools.h"
#include "app/viewer_process.h"
#include "app/window_list.h"
#include "base/file_util.h"
#include "base/main_loop.h"
#include "core/json_format.h"
#include "core/provider.h"
#include "core/view.h"
#include "gui_bench_util.h"
#include "tree/json_viewer.h"
#include "widgets/application.h"
#include "widgets/virtual_tree.h"

namespace {

using gui_bench::Clock;
using gui_bench::Ms;
using gui_bench::PeakRssMb;

void Iterate() {
  if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(500);
}

// Records the gaps between the ticks of a 5 ms timer: a gap is how long the main loop could not
// run a timer, so the longest gap is the longest stall the user could have felt.
class StallMeter {
 public:
  StallMeter() {
    last_ = Clock::now();
    id_ = g_timeout_add_full(G_PRIORITY_HIGH, 5, &StallMeter::Tick, this, nullptr);
  }
  ~StallMeter() { g_source_remove(id_); }
  std::vector<double> gaps;

 private:
  static gboolean Tick(gpointer self) {
    auto* m = static_cast<StallMeter*>(self);
    const Clock::time_point now = Clock::now();
    m->gaps.push_back(Ms(m->last_, now));
    m->last_ = now;
    return G_SOURCE_CONTINUE;
  }
  Clock::time_point last_;
  guint id_;
};

// Focuses the member with the long name of `w`'s document and paints the node-path bar.
void MeasurePathBar(app::TMainForm* w, size_t name_bytes, int frames) {
  tree::TVViewer* tree = w->Tree();
  core::Node* first = tree->Store().Root()->FirstChild();
  core::Node* named = first->NextSibling();
  GdkWindow* bar = w->PathBar().NodePath_sb().Widget()->window;
  std::vector<double> focus_ms, paint_ms;
  for (int i = 0; i < frames; ++i) {
    tree->SetFocusedNode(first);
    gdk_window_process_updates(bar, TRUE);
    Clock::time_point start = Clock::now();
    tree->SetFocusedNode(named);
    focus_ms.push_back(Ms(start, Clock::now()));
    gdk_window_invalidate_rect(bar, nullptr, TRUE);
    start = Clock::now();
    gdk_window_process_updates(bar, TRUE);
    gdk_display_sync(gdk_display_get_default());
    paint_ms.push_back(Ms(start, Clock::now()));
  }
  std::sort(focus_ms.begin(), focus_ms.end());
  std::sort(paint_ms.begin(), paint_ms.end());
  std::printf(
      "{\"op\":\"window_path_bar\",\"name_bytes\":%zu,\"frames\":%d,\"focus_median_ms\":%.3f,"
      "\"focus_max_ms\":%.3f,\"paint_median_ms\":%.3f,\"paint_max_ms\":%.3f,"
      "\"path_bytes\":%zu,\"peak_rss_mb\":%.1f}\n",
      name_bytes, frames, focus_ms[focus_ms.size() / 2], focus_ms.back(),
      paint_ms[paint_ms.size() / 2], paint_ms.back(), w->PathBar().Text().size(), PeakRssMb());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr,
                 "usage: viewer-window-bench FILE [TEXT] [DELAY_MS]\n"
                 "       viewer-window-bench --path-bar [NAME_BYTES] [FRAMES]\n");
    return 2;
  }
  const bool path_bar = std::string(argv[1]) == "--path-bar";
  const size_t name_bytes =
      path_bar && argc > 2 ? std::strtoull(argv[2], nullptr, 10) : size_t{2} << 20;
  const int frames = path_bar && argc > 3 ? std::max(1, std::atoi(argv[3])) : 20;
  std::string file = argv[1];
  const std::string text = argc > 2 ? argv[2] : "ffffffffff";
  const int delay_ms = argc > 3 ? std::atoi(argv[3]) : 120;
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "no display: run under xvfb-run\n");
    return 1;
  }
  base::MarkMainThread();
  app::TranslateResources("en");
  core::RegisterJsonFormat();
  tree::RegisterJsonTreeControl();
  std::string root;
  if (!base::MakeTempDirectory("window-bench-", &root).ok()) return 1;
  setenv("XDG_CONFIG_HOME", root.c_str(), 1);
  const std::string config = app::ConfigurationFolder();
  app::CreateConfigurationFolder(config);
  if (path_bar) {
    // Letters and digits, so the name needs no escapes and the path shows it as it is.
    std::string name(name_bytes, 'n');
    for (size_t i = 0; i < name.size(); i += 7) name[i] = static_cast<char>('a' + i % 26);
    file = root + "/long-name.json";
    if (!base::WriteFileAtomically(file, "{\"a\":1,\"" + name + "\":2}").ok()) return 1;
  }

  int status = 0;
  {
    widgets::Application application;
    app::ViewerProcess process;
    process.CreateSettings(config);
    process.CreateHiddenMainForm();
    process.CreateActivationTracker();
    app::TMainForm* w = app::CreateMainWindow();
    w->Show();
    w->Activate();

    const Clock::time_point open_start = Clock::now();
    if (!w->OpenFiles({file})) {
      std::fprintf(stderr, "cannot open %s\n", file.c_str());
      status = 1;
    } else {
      std::printf(
          "{\"op\":\"window_open\",\"seconds\":%.3f,\"bytes\":%lld,\"peak_rss_mb\":%.1f}\n",
          Ms(open_start, Clock::now()) / 1000,
          static_cast<long long>(w->Provider() ? w->Provider()->DataLength() : 0), PeakRssMb());
      // Let the statistics thread and the first paints settle before measuring.
      const Clock::time_point settle = Clock::now() + std::chrono::milliseconds(300);
      while (Clock::now() < settle) Iterate();
    }
    if (status == 0 && path_bar) {
      MeasurePathBar(w, name_bytes, frames);
    } else if (status == 0) {
      w->RunCommand(app::CommandId::kEditFindMi);
      for (int i = 0; i < 20; ++i) Iterate();
      StallMeter meter;
      Clock::time_point last_key;
      for (char c : text) {
        gtk_test_widget_send_key(w->Finder().Find_edt().Widget(),
                                 gdk_unicode_to_keyval(static_cast<guchar>(c)), GdkModifierType(0));
        last_key = Clock::now();
        const Clock::time_point next = last_key + std::chrono::milliseconds(delay_ms);
        while (Clock::now() < next) Iterate();
      }
      while (w->View()->FindRunning() || w->Finder().Find_edt().Text() != text) Iterate();
      const double after_last_key = Ms(last_key, Clock::now());
      std::vector<double> gaps = meter.gaps;
      std::sort(gaps.begin(), gaps.end());
      const double max_gap = gaps.empty() ? 0 : gaps.back();
      const double p99 = gaps.empty() ? 0 : gaps[gaps.size() * 99 / 100];
      const long over_100 =
          std::count_if(gaps.begin(), gaps.end(), [](double g) { return g > 100; });
      std::printf(
          "{\"op\":\"window_typing\",\"keys\":%zu,\"delay_ms\":%d,\"max_gap_ms\":%.1f,"
          "\"p99_gap_ms\":%.1f,\"gaps_over_100ms\":%ld,\"last_key_to_search_end_ms\":%.0f,"
          "\"matches\":%lld,\"capped\":%s,\"peak_rss_mb\":%.1f}\n",
          text.size(), delay_ms, max_gap, p99, over_100, after_last_key,
          static_cast<long long>(w->View()->FindCount()),
          w->View()->FindCapped() ? "true" : "false", PeakRssMb());
    }
    while (!app::WindowList::Windows().empty()) delete app::WindowList::Windows().back();
  }
  base::SetShuttingDown(true);
  std::system(("rm -rf '" + root + "'").c_str());
  return status;
}
