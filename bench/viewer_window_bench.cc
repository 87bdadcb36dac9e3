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

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: viewer-window-bench FILE [TEXT] [DELAY_MS]\n");
    return 2;
  }
  const std::string file = argv[1];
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

  int status = 0;
  {
    widgets::Application application;
    app::TViewerProcess process;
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

      w->EditFindMiClick();
      for (int i = 0; i < 20; ++i) Iterate();
      StallMeter meter;
      Clock::time_point last_key;
      for (char c : text) {
        gtk_test_widget_send_key(w->Find_edt.Widget(),
                                 gdk_unicode_to_keyval(static_cast<guchar>(c)), GdkModifierType(0));
        last_key = Clock::now();
        const Clock::time_point next = last_key + std::chrono::milliseconds(delay_ms);
        while (Clock::now() < next) Iterate();
      }
      while (w->View->FindRunning() || w->Find_edt.Text() != text) Iterate();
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
          static_cast<long long>(w->View->FindCount()), w->View->FindCapped() ? "true" : "false",
          PeakRssMb());
    }
    while (!app::TWindowList::Windows().empty()) delete app::TWindowList::Windows().back();
  }
  base::SetShuttingDown(true);
  std::system(("rm -rf '" + root + "'").c_str());
  return status;
}
