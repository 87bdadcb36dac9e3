// The texts of the main window's status bar, find bar label and statistics hint, computed from
// numbers only, so every format and every trailing blank is checked without a window.
//
// Numbers are written with the pattern "#,##0" (digits grouped by three with ','), fractions as
// percentages with the pattern "0.0%" (the fraction times 100, one decimal, halves away from
// zero). Several status texts end in blanks that are part of the text: they keep the panels
// from jumping as the numbers change. Durations are written by core::FormatTick.
//
// Pure functions; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace app {

// "#,##0": 1048576 gives "1,048,576", -1234 gives "-1,234", 0 gives "0".
std::string FormatCount(int64_t value);
// "0.0%" of `fraction` x 100: 0.125 gives "12.5%", 1 gives "100.0%", 1/3 gives "33.3%". NaN
// counts as 0.
std::string FormatPercent(double fraction);

// --- Status bar, panel by panel (see status_bar_layout.h for the panels) ----------------------
// Panel 0 while a document is shown.
inline constexpr const char* kFormatPanelText = "JSON";
// Panel 1 from the first progress report of a load: "Size: 1,048,576".
std::string LoadSizeText(int64_t size);
// Panel 2 while a load reads: "Read: 50.0%      " (six blanks). A size of 0 or less reads as
// done.
std::string LoadReadText(int64_t size, int64_t read);
// Panel 2 while the top level is scanned: "Scan: 50.0%      " (six blanks).
std::string ScanProgressText(double fraction);
// Panel 2 once the scan ended: "Load: 123.45ms      " (six blanks), `ticks` being the load and
// scan times together.
std::string LoadTimeText(int64_t ticks);
// Panel 2 after a copy or export: "Export: 12ms  " (two blanks).
std::string ExportTimeText(int64_t ticks);
// Panel 1 once the statistics are complete: "Size: 1,024    Count: 7" (four blanks), and
// "    Lines: 3" appended when the text holds more than one top-level document.
std::string MoreInfoText(int64_t data_length, int64_t key_count, int64_t document_count);
// Panel 2 while a search text stands in the find box: "Find: 12.5%  " while the search runs
// (`progress` below 1), "Find: 3.25ms  " once it ended (two blanks either way); "" for an empty
// find box.
std::string FindStatusText(bool find_text_empty, double progress, int64_t find_time_ticks);
// Panel 2 when the open document's files cannot be watched: the document is shown, but changes
// of its files are not followed. "Auto-refresh off: " and what ran out or failed (`cause`, such
// as "inotify watch limit"), or kAutoRefreshOffText without a cause (a folder that vanished); two
// blanks end either. Short, so that the sizes beside it keep their room in a window of the
// default width.
inline constexpr const char* kAutoRefreshOffText = "Auto-refresh off: the files cannot be watched  ";
std::string AutoRefreshOffText(std::string_view cause);

// --- Node-path bar ------------------------------------------------------------------------------
// What the node-path bar shows of `path`: all of it up to 2048 bytes, else its first bytes (at
// most 2047, ending at a character boundary) and "...", as a tree cell is cut, so a path through
// a name of megabytes costs no more to measure and draw than a short one.
std::string NodePathShownText(std::string_view path);

// --- Statistics hint --------------------------------------------------------------------------
// The statistics thread's counters, in their fixed order (the window copies them from its
// provider).
struct DocumentCounts {
  int64_t Total = 0;  // members and array items
  int64_t Object = 0;
  int64_t Array = 0;
  int64_t String = 0;
  int64_t Number = 0;
  int64_t Boolean = 0;
  int64_t Null = 0;
  int64_t Line = 0;  // top-level documents
};

// What the hint over the size panel shows: "" without a document, "Processing..." until the
// statistics are complete, then one line per counter joined by LF ("Total: 1,234" ... "Null: 0",
// and "Line: 3" only for more than one top-level document), without a final LF.
std::string DocumentStatisticsText(bool has_provider, bool statistics_complete,
                                   const DocumentCounts& counts);

}  // namespace app
