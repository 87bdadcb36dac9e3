/*
 * Builds the fixed English texts: one per error kind, a cause appended as its own sentence, a
 * local failure's reason put first, and rounded, grouped kilobytes.
 */
#include "online/url_texts.h"

#include "app/model/cause_sentence.h"

namespace online {

std::string URLErrorText(int32_t error_kind, int32_t status) {
  switch (error_kind) {
    case kURLNoError:
      return "Connecting...";
    case kURLHttpStatus:
      if (status == 401) return "Access denied. (Error 401)";
      if (status == 404) return "Not found. (Error 404)";
      if (status == 408) return "Request timed out. (Error 408)";
      return "Server error. (Error " + std::to_string(status) + ")";
    case kURLInvalid:
      return "Invalid URL.";
    case kURLTimedOut:
      return "Request timed out.";
    case kURLNetworkError:
      return "Network error.";
    case kURLCannotConnect:
      return "Cannot connect.";
    case kURLInvalidJSON:
      return "Invalid JSON.";
    default:
      return "Unknown error.";
  }
}

std::string WithCause(const std::string& text, const std::string& cause) {
  if (cause.empty()) return text;
  return text + " " + app::CauseSentence(cause);
}

std::string DownloadFailedText(const std::string& cause, bool local) {
  if (!local || cause.empty()) return WithCause(kDownloadFailed, cause);
  // The system's reason is the part after the last ": " (no reason text holds one; a path may).
  std::string reason_first = cause;
  // rfind, not find, so a ": " inside the path stays on the left side; with none, the cause is
  // used whole.
  if (const size_t colon = cause.rfind(": "); colon != std::string::npos)
    reason_first = cause.substr(colon + 2) + ": " + cause.substr(0, colon);
  return app::CauseSentence(reason_first) + " " + kDownloadFailedLocally;
}

std::string DownloadProgressText(int32_t percent, int64_t bytes) {
  // Negative counts show as 0 KB.
  if (bytes < 0) bytes = 0;
  int64_t kilobytes = bytes / 1024;
  const int64_t rest = bytes % 1024;
  // Half to even: 1536 bytes is 1 KB with rest 512, odd, so 2 KB; 2560 is 2 KB with rest 512,
  // even, so it stays 2.
  if (rest > 512 || (rest == 512 && kilobytes % 2 == 1)) ++kilobytes;
  std::string digits = std::to_string(kilobytes);
  std::string grouped;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes where the digits left from here are a multiple of three: "1500" gets one before
    // index 1.
    if (i != 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return "Downloading: " + grouped + " KB (" + std::to_string(percent) + "%)";
}

}  // namespace online
