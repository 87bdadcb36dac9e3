// Status, label and hint texts of the main window.
#include "app/rules/status_texts.h"

#include <cmath>

#include "core/cell_text.h"
#include "core/tick_log.h"

namespace app {

std::string FormatCount(int64_t value) {
  // Work on the magnitude as unsigned so that INT64_MIN has one too.
  const bool negative = value < 0;
  // Subtracting in unsigned arithmetic gives the magnitude even for INT64_MIN, whose magnitude no
  // int64 can hold.
  uint64_t magnitude = negative ? uint64_t{0} - static_cast<uint64_t>(value)
                                : static_cast<uint64_t>(value);
  std::string digits = std::to_string(magnitude);
  std::string out;
  out.reserve(digits.size() + digits.size() / 3 + 1);
  if (negative) out.push_back('-');
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes before each digit whose count of remaining digits is a multiple of three.
    // "1234567" gets commas before indexes 1 and 4, giving "1,234,567".
    if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
    out.push_back(digits[i]);
  }
  return out;
}

std::string FormatPercent(double fraction) {
  if (std::isnan(fraction)) fraction = 0;
  // Tenths of a percent, halves away from zero as the pattern rounds; the small nudge keeps
  // 0.125 (12.5%) and its like from falling just below the half through binary rounding.
  const double tenths = fraction * 1000.0;
  // 1/3 gives 333.33 tenths, which round to 333 and are written "33.3%".
  double rounded = std::round(tenths + (tenths >= 0 ? 1e-9 : -1e-9));
  if (rounded == 0) rounded = 0;  // no "-0.0%"
  // Keeps the cast below in range. An infinite fraction, or one beyond about 9e14, ends here.
  if (std::fabs(rounded) > 9e17) return fraction < 0 ? "-inf%" : "inf%";
  const int64_t t = static_cast<int64_t>(rounded);
  const int64_t whole = t / 10;
  // Division truncates toward zero, so t = -125 gives whole -12 and tenth 5, written "-12.5%".
  const int64_t tenth = t < 0 ? -(t % 10) : t % 10;
  std::string out;
  // With whole at 0 the sign would be lost: t = -3, from a fraction of -0.003, yields "-0.3%".
  if (t < 0 && whole == 0) out.push_back('-');
  out += std::to_string(whole);
  out.push_back('.');
  out.push_back(static_cast<char>('0' + tenth));
  out.push_back('%');
  return out;
}

std::string LoadSizeText(int64_t size) { return "Size: " + FormatCount(size); }

std::string LoadReadText(int64_t size, int64_t read) {
  // 512 read of 1024 gives 0.5, shown as "50.0%".
  const double fraction = size > 0 ? static_cast<double>(read) / static_cast<double>(size) : 1.0;
  return "Read: " + FormatPercent(fraction) + "      ";
}

std::string ScanProgressText(double fraction) {
  return "Scan: " + FormatPercent(fraction) + "      ";
}

std::string LoadTimeText(int64_t ticks) { return "Load: " + core::FormatTick(ticks) + "      "; }

std::string ExportTimeText(int64_t ticks) { return "Export: " + core::FormatTick(ticks) + "  "; }

std::string MoreInfoText(int64_t data_length, int64_t key_count, int64_t document_count) {
  std::string text = "Size: " + FormatCount(data_length) + "    Count: " + FormatCount(key_count);
  if (document_count > 1) text += "    Lines: " + FormatCount(document_count);
  return text;
}

std::string FindStatusText(bool find_text_empty, double progress, int64_t find_time_ticks) {
  if (find_text_empty) return {};
  // At 1 or above the search counts as ended, and its time is shown instead of a percentage.
  const std::string t =
      progress < 1 ? FormatPercent(progress) : core::FormatTick(find_time_ticks);
  return "Find: " + t + "  ";
}

std::string AutoRefreshOffText(std::string_view cause) {
  if (cause.empty()) return kAutoRefreshOffText;
  return "Auto-refresh off: " + std::string(cause) + "  ";
}

std::string DocumentStatisticsText(bool has_provider, bool statistics_complete,
                                   const DocumentCounts& counts) {
  if (!has_provider) return {};
  if (!statistics_complete) return "Processing...";
  std::string text;
  auto line = [&text](const char* label, int64_t value) {
    // The LF goes only between lines, never after the last one.
    if (!text.empty()) text.push_back('\n');
    text += label;
    text += ": ";
    text += FormatCount(value);
  };
  line("Total", counts.Total);
  line("Object", counts.Object);
  line("Array", counts.Array);
  line("String", counts.String);
  line("Number", counts.Number);
  line("Boolean", counts.Boolean);
  line("Null", counts.Null);
  if (counts.Line > 1) line("Line", counts.Line);
  return text;
}

std::string NodePathShownText(std::string_view path) {
  // Paths that core::PieceIsCut leaves whole come back unchanged. Otherwise the bytes that
  // core::CutPieceBytes counts are kept, and kCutEllipsis is appended.
  if (!core::PieceIsCut(path.size(), 0)) return std::string(path);
  std::string shown(path.substr(0, core::CutPieceBytes(path, 0)));
  shown += core::kCutEllipsis;
  return shown;
}

}  // namespace app
