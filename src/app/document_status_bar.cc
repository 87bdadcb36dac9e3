// The status bar: the view's reports come in as numbers and leave as panel texts; the widths
// follow every text that changes, except while a scan runs.
//
// Contents, by caller:
//   the window   Reset, the Show... setters, SetProgressText, SetVisible, Scale,
//                LayoutStatusPanels
//   the URL flow SetProgressText, ShowFailure
//   the bar      Main_sbMouseMove (the statistics hint)
#include "app/document_status_bar.h"

#include <utility>

#include "app/rules/status_texts.h"
#include "widgets/screen.h"
#include "widgets/theme.h"

namespace app {
namespace {

constexpr int kFormatPanel = 0;
constexpr int kSizePanel = 1;
constexpr int kProgressPanel = 2;
// Failure text colours ($BBGGRR): a light red on a dark theme, a red on a light one.
constexpr widgets::ColorValue kFailedDark = 0x6D76FF;
constexpr widgets::ColorValue kFailedLight = 0x2F2FE0;

}  // namespace

DocumentStatusBar::DocumentStatusBar() {
  Main_sb_.OnMouseMove = [this](int x, int y) { Main_sbMouseMove(x, y); };
}

// --- Setters ----------------------------------------------------------------------------------------

void DocumentStatusBar::Reset() {
  for (int i = 0; i < Main_sb_.PanelCount(); ++i) {
    Main_sb_.SetPanelStyle(i, widgets::PanelStyle::kText);
    Main_sb_.SetPanelText(i, "");
    Main_sb_.SetPanelHint(i, "");
  }
  Main_sb_.OnDrawPanel = nullptr;
  Main_sb_.OnClick = nullptr;
  LayoutStatusPanels();
}

bool DocumentStatusBar::ShowLoadProgress(int64_t size, int64_t read) {
  const bool first = read == 0 || Main_sb_.Panel(kFormatPanel).text.empty();
  if (first) {
    Main_sb_.SetPanelText(kFormatPanel, kFormatPanelText);
    Main_sb_.SetPanelText(kSizePanel, LoadSizeText(size));
  }
  Main_sb_.SetPanelText(kProgressPanel, LoadReadText(size, read));
  LayoutStatusPanels();
  return first;
}

void DocumentStatusBar::ShowScanProgress(double fraction) {
  Main_sb_.SetPanelText(kProgressPanel, ScanProgressText(fraction));
}

void DocumentStatusBar::ShowLoadTime(int64_t ticks) { SetProgressText(LoadTimeText(ticks)); }

void DocumentStatusBar::ShowExportTime(int64_t ticks) { SetProgressText(ExportTimeText(ticks)); }

void DocumentStatusBar::ShowStatistics(int64_t data_length, int64_t key_count,
                                       int64_t document_count) {
  Main_sb_.SetPanelText(kSizePanel, MoreInfoText(data_length, key_count, document_count));
  LayoutStatusPanels();
}

void DocumentStatusBar::SetProgressText(const std::string& text, const std::string& hint) {
  Main_sb_.SetPanelText(kProgressPanel, text);
  Main_sb_.SetPanelHint(kProgressPanel, hint);
  LayoutStatusPanels();
}

void DocumentStatusBar::ShowFailure(const std::string& text, std::function<void()> on_click) {
  Main_sb_.OnDrawPanel = [text](widgets::Canvas& canvas, int, const widgets::Rect& rect) {
    canvas.TextOut(rect, rect.left + 2, text,
                   widgets::IsDarkTheme() ? kFailedDark : kFailedLight);
  };
  Main_sb_.OnClick = [on_click = std::move(on_click)](int) { on_click(); };
  Main_sb_.SetPanelText(kProgressPanel, text);
  // A cause with a long path runs past a narrow window: the whole text is the panel's hint.
  Main_sb_.SetPanelHint(kProgressPanel, text);
  Main_sb_.SetPanelStyle(kProgressPanel, widgets::PanelStyle::kOwnerDraw);
  LayoutStatusPanels();
}

void DocumentStatusBar::SetVisible(bool visible) { Main_sb_.SetVisible(visible); }

void DocumentStatusBar::Scale(const std::function<int(int)>& scaled) {
  Main_sb_.SetSizeRequest(-1, scaled(kStatusBarHeight));
  Main_sb_.SetTextLeft(scaled(kStatusTextLeft));
  LayoutStatusPanels();
}

void DocumentStatusBar::LayoutStatusPanels() {
  // The bar is packed into its window, so its monitor is the window's.
  const int ppi = widgets::MonitorOfWidget(Main_sb_.Widget()).pixels_per_inch;
  const int m = widgets::ScaleToDPI(kStatusPanelMargin, ppi);
  const StatusPanelWidths texts{Main_sb_.TextWidth(Main_sb_.Panel(kFormatPanel).text),
                                Main_sb_.TextWidth(Main_sb_.Panel(kSizePanel).text),
                                Main_sb_.TextWidth(Main_sb_.Panel(kProgressPanel).text)};
  const StatusPanelWidths widths =
      LayoutStatusPanelWidths(texts, Main_sb_.Widget()->allocation.width, m);
  for (int i = 0; i < kStatusPanelCount; ++i) Main_sb_.SetPanelWidth(i, widths[i]);
}

// --- The statistics hint -----------------------------------------------------------------------------

void DocumentStatusBar::Main_sbMouseMove(int X, int) {
  StatusPanelWidths widths{};
  for (int i = 0; i < kStatusPanelCount; ++i) widths[i] = Main_sb_.Panel(i).width;
  std::string hint;
  if (StatusPanelAt(widths, X) == kSizePanel && OnQueryStatistics) hint = OnQueryStatistics();
  if (hint != Main_sb_.BarHint()) Main_sb_.SetBarHint(hint);
}

}  // namespace app
