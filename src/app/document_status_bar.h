// The status bar of a document window: three panels along the bottom edge, the document's format
// (0), its size and counts (1), and the progress or outcome of the last load, scan, export,
// search or download (2). Panels 0 and 2 fit their texts, panel 1 takes the rest
// (status_bar_layout.h); the texts are status_texts.h's. Hovering over the size panel shows the
// document's statistics.
//
// The bar owns its control. The window gives it the view's reports through the setters and
// answers, through a callback, the one thing the bar asks: the statistics for its hint. Nothing
// here runs a nested event loop; letting the loop run after a load's report is the window's.
//
// Main thread only.
#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <functional>
#include <string>

#include "app/rules/status_bar_layout.h"
#include "widgets/status_bar.h"

namespace app {

class DocumentStatusBar {
 public:
  // Builds the bar with its three panels empty; sizes come with Scale.
  DocumentStatusBar();
  DocumentStatusBar(const DocumentStatusBar&) = delete;
  DocumentStatusBar& operator=(const DocumentStatusBar&) = delete;

  // --- Callbacks out, set by the window ------------------------------------------------------
  // The hint over the size panel: the document's statistics when the window has loaded a JSON
  // document, else "". Asked whenever the mouse moves over that panel.
  std::function<std::string()> OnQueryStatistics;

  // --- Setters in -------------------------------------------------------------------------------
  // The welcome page: three empty text panels; a failure's drawing and click are gone.
  void Reset();
  // A load's progress, `read` of `size` bytes: the format and the size on the load's first
  // report (`read` 0, or no format shown yet), the read percentage on every one. True when the
  // report was such a first one.
  bool ShowLoadProgress(int64_t size, int64_t read);
  // The top level's scan, `fraction` done; the panels keep their widths while it runs.
  void ShowScanProgress(double fraction);
  // The load's and the scan's times together, once the scan ended.
  void ShowLoadTime(int64_t ticks);
  // The time of the last copy or export.
  void ShowExportTime(int64_t ticks);
  // The size and counts once the statistics are complete.
  void ShowStatistics(int64_t data_length, int64_t key_count, int64_t document_count);
  // Any other text of the progress panel: a search's, a download's, the auto-refresh notice;
  // `hint` is the panel's tooltip (the notice's reason in full), none when empty.
  void SetProgressText(const std::string& text, const std::string& hint = {});
  // `text` in the progress panel, drawn in red and also its hint; a click on the bar runs
  // `on_click`. Until Reset.
  void ShowFailure(const std::string& text, std::function<void()> on_click);
  void SetVisible(bool visible);
  // Whether the bar is shown (the window's StatusBarShown).
  bool Visible() const { return Main_sb_.Visible(); }
  // Sizes from the design sizes; `scaled` turns a size at 96 pixels per inch into the window's.
  void Scale(const std::function<int(int)>& scaled);
  // The panels' widths for the texts they show and the bar's width now (the window's resize).
  void LayoutStatusPanels();

  // The widget the window packs.
  GtkWidget* Widget() { return Main_sb_.Widget(); }

  // --- The controls, for tests ---------------------------------------------------------------------
  widgets::StatusBar& Main_sb() { return Main_sb_; }

 private:
  void Main_sbMouseMove(int X, int Y);

  widgets::StatusBar Main_sb_{kStatusPanelCount};
};

}  // namespace app
