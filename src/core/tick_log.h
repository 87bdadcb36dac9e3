// The timing log: named timers and the JSON array of records they produce.
//
// Operations (load, scan, find, export, the time the program stays active, the time an error
// stays on screen) start a timer by name and log it when they end; each log appends a compact
// record {"Task":name,"Time":ms,extra pairs...} to the process-wide log text, which SaveTickLog
// writes to "Log.json" in the configuration folder for the usage report to send.
//
// Time is counted in ticks of 10 microseconds taken from base::NowMs() (so with one millisecond
// of resolution); tests replace that clock with base::ScopedFakeClock.
//
// A timer is identified by its name and an owner pointer (null by default): two windows that time
// "Find" at once pass their own view as owner and never stop each other's timer. The owner only
// tells timers apart; it is never dereferenced, and the record does not mention it.
//
// Threads: any thread; the timers and the log share one internal lock.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/file_util.h"
#include "core/types.h"

namespace core {

// One extra member of a record: strings are written as JSON strings, integers as decimal
// numbers, booleans as true or false. Integer values must be int64_t (or convert to it without
// narrowing: int, int32_t).
struct TickPair {
  std::string name;
  std::variant<int64_t, bool, std::string> value;
};

// Current time in ticks (milliseconds x 100).
int64_t GetTick();

// Starts the timer (name, owner), restarting it when it runs already. Returns its start tick.
int64_t StartTick(std::string_view name, const void* owner = nullptr);
// Stops and removes the timer; returns the elapsed ticks, or -1 (changing nothing) when no such
// timer runs.
int64_t StopTick(std::string_view name, const void* owner = nullptr);
// Stops the timer and appends its record to the log; returns the elapsed ticks, or -1 (logging
// nothing) when no such timer runs. "Time" is the elapsed milliseconds rounded to the nearest
// integer, halves to even.
int64_t LogTick(std::string_view name, const std::vector<TickPair>& pairs = {},
                const void* owner = nullptr);
// Removes every timer of `owner` without logging (an owner that goes away mid-operation calls it,
// so that no later object at its address inherits a running timer).
void DropTicks(const void* owner);

// The elapsed milliseconds of `ticks` as text with up to three decimals and "ms": 152000 gives
// "1520ms", 12345 gives "123.45ms", 0 gives "0ms".
std::string FormatTick(int64_t ticks);

// The folder that receives "Log.json" (the per-user configuration folder), set by the shell at
// start-up. While it is empty no file is ever written.
void SetTickLogFolder(const std::string& folder);
// Full path of the log file ("" while no folder is set).
std::string TickLogPath();

// A copy of the log text: "" or a complete JSON array such as
// [{"Task":"FileInformation","Time":0,"Size":1234,"Kind":"File"},{"Task":"Load","Time":15}].
std::string TickLogText();

// Writes and/or empties the log. With an empty log it does nothing at all (an existing file stays
// as it is). When `save_to_file`, the log replaces the content of "Log.json" atomically with mode
// 0600; the caller passes the usage-logging setting here, so the file is written only while it is
// on. Unless `keep`, the log is emptied afterwards, also when the write failed. Returns the
// outcome of the write (ok when nothing was to be written); callers may ignore it, the log is
// best-effort.
base::FileStatus SaveTickLog(bool save_to_file, bool keep);

// Names of enumeration values without their lower-case prefix, as records and export file names
// use them: vfkDirectory is "Directory", vtfMinified "Minified", vfJSON "JSON".
std::string_view EnumName(TVFormat value);
std::string_view EnumName(TVTextFormat value);
std::string_view EnumName(TVFileKind value);
std::string_view EnumName(TVViewErrorType value);
std::string_view EnumName(TVViewMode value);
// The names of the options in the set, in declaration order, joined by ",": "CaseSensitive,Regex";
// "" for the empty set. Bits without a name are left out.
std::string FinderOptionsName(TVStringFinderOptions options);

}  // namespace core
