// The outcome of one run of an export writer (JSON reformat, XML, CSV): success, or why and where
// the writer stopped. A writer that stops has written some output already; the caller decides
// what to do with it (an export reports the error and keeps the file as it is).
#pragma once

#include <cstddef>
#include <string>

namespace core {

enum class ExportError {
  kNone,
  kMalformed,       // the text cannot be read at `offset`
  kTooDeep,         // more than kMaxJsonDepth (501) open containers at `offset`
  kMissingKeyPath,  // CSV: `key` is not among the statistics' key paths
  kTooLarge,        // a string at `offset` is beyond what the reader decodes (2 GiB)
  kWriteFailed,     // the writer's target failed; `write_error` holds the errno
};

struct ExportResult {
  ExportError error = ExportError::kNone;
  size_t offset = 0;    // byte offset in the text where the writer stopped
  std::string key;      // kMissingKeyPath: the key path that was looked up
  int write_error = 0;  // kWriteFailed: errno of the failed write or close

  bool ok() const { return error == ExportError::kNone; }
  // One line for the user or a log, e.g. "Problem in CSV export: a.b" or
  // "Malformed JSON at byte 17".
  std::string Message() const;
};

}  // namespace core
