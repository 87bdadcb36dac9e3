#include "online/url_texts.h"

#include <gtest/gtest.h>

namespace online {
namespace {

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

TEST(URLTextsTest, ACauseFollowsTheTextAsASentence) {
  struct Case {
    const char* text;
    std::string cause;
    const char* shown;
  } cases[] = {
      {"Server error. (Error 200)", kHeadersTooLargeCause,
       "Server error. (Error 200) Headers too large."},
      {"Download failed. Check network and retry.",
       "cannot write /home/u/.cache/d.json: No space left on device",
       "Download failed. Check network and retry. Cannot write /home/u/.cache/d.json: No space "
       "left on device."},
      {"Cannot connect.", "", "Cannot connect."},
      {"Cannot connect.", "Already a sentence.", "Cannot connect. Already a sentence."},
  };
  for (const Case& c : cases) EXPECT_EQ(WithCause(c.text, c.cause), c.shown) << c.cause;
}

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
