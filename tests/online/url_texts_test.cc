/*
 * Checks the texts shown for URL downloads: the error message picked by an error kind and an HTTP
 * status, how a cause is added as a sentence, how a failed download's text is arranged when the
 * cause is local, and the progress line's kilobyte rounding and digit grouping. Each test is a
 * table of inputs with the exact string expected.
 */
#include "online/url_texts.h"

#include <gtest/gtest.h>

namespace online {
namespace {

// For kind 1, only 401, 404 and 408 have texts of their own; any other status, 302 and 405
// included, gives the server error text with its number. Kinds 7 and -1 both give the unknown
// error text.
TEST(URLTextsTest, ErrorTextTable) {
  struct Case {
    int32_t kind, status;
    const char* text;
  } cases[] = {
      {0, 0, "Connecting..."},
      {1, 401, "Access denied. (Error 401)"},
      {1, 404, "Not found. (Error 404)"},
      {1, 408, "Request timed out. (Error 408)"},
      {1, 405, "Server error. (Error 405)"},
      {1, 500, "Server error. (Error 500)"},
      {1, 302, "Server error. (Error 302)"},
      {2, 0, "Invalid URL."},
      {3, 0, "Request timed out."},
      {4, 0, "Network error."},
      {5, 0, "Cannot connect."},
      {6, -1, "Invalid JSON."},
      {7, 0, "Unknown error."},
      {-1, 0, "Unknown error."},
  };
  for (const Case& c : cases) EXPECT_EQ(URLErrorText(c.kind, c.status), c.text) << c.kind << "/" << c.status;
}

// The cause follows the text after one space; an empty cause leaves the text as it is.
TEST(URLTextsTest, ACauseFollowsTheTextAsASentence) {
  struct Case {
    const char* text;
    std::string cause;
    const char* shown;
  } cases[] = {
      {"Server error. (Error 200)", kHeadersTooLargeCause,
       "Server error. (Error 200) Headers too large."},
      {"Cannot connect.", "", "Cannot connect."},
      {"Cannot connect.", "Already a sentence.", "Cannot connect. Already a sentence."},
  };
  for (const Case& c : cases) EXPECT_EQ(WithCause(c.text, c.cause), c.shown) << c.cause;
}

// A failure of the network or the server keeps the failed download's text first; one on this
// machine is no matter of the network, and a status bar cut at its end still shows it.
TEST(URLTextsTest, ALocalCauseOpensTheFailedDownloadsText) {
  // An empty cause gives the plain text whether local or not. A local cause with ": " is split at
  // its last one, so the reason comes first, then the rest, then "Download failed."; with no ": "
  // the cause is capitalised and ended with a period.
  struct Case {
    std::string cause;
    bool local;
    const char* shown;
  } cases[] = {
      {"", false, "Download failed. Check network and retry."},
      {"", true, "Download failed. Check network and retry."},
      {kHeadersTooLargeCause, false,
       "Download failed. Check network and retry. Headers too large."},
      {"cannot write /home/u/.cache/d.json: No space left on device", true,
       "No space left on device: cannot write /home/u/.cache/d.json. Download failed."},
      {"cannot use folder /home/u/.cache/Downloads/: Not a directory", true,
       "Not a directory: cannot use folder /home/u/.cache/Downloads/. Download failed."},
      // The reason is what follows the last ": ", wherever a path holds one.
      {"cannot create /a: b/d.json: Read-only file system", true,
       "Read-only file system: cannot create /a: b/d.json. Download failed."},
      {"no reason given", true, "No reason given. Download failed."},
  };
  for (const Case& c : cases) EXPECT_EQ(DownloadFailedText(c.cause, c.local), c.shown) << c.cause;
}

// Kilobytes are bytes / 1024 rounded half to even: 512 is 0.5 and gives 0, 1536 is 1.5 and gives
// 2, 2560 is 2.5 and gives 2, 3584 is 3.5 and gives 4, while 513 rounds up to 1. Thousands are
// grouped with commas.
TEST(URLTextsTest, ProgressTextRoundsHalfToEvenAndGroups) {
  struct Case {
    int32_t percent;
    int64_t bytes;
    const char* text;
  } cases[] = {
      {0, 0, "Downloading: 0 KB (0%)"},
      {42, 1536000, "Downloading: 1,500 KB (42%)"},
      {1, 1536, "Downloading: 2 KB (1%)"},
      {1, 512, "Downloading: 0 KB (1%)"},
      {1, 513, "Downloading: 1 KB (1%)"},
      {1, 2560, "Downloading: 2 KB (1%)"},
      {1, 3584, "Downloading: 4 KB (1%)"},
      {100, 1024LL * 999, "Downloading: 999 KB (100%)"},
      {100, 1024LL * 1000, "Downloading: 1,000 KB (100%)"},
      {100, 1024LL * 1234567890, "Downloading: 1,234,567,890 KB (100%)"},
  };
  for (const Case& c : cases) EXPECT_EQ(DownloadProgressText(c.percent, c.bytes), c.text) << c.bytes;
}

}  // namespace
}  // namespace online
