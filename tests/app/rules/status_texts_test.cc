// Status, label and hint texts: number and percentage patterns and the exact trailing blanks.
#include "app/rules/status_texts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace app {
namespace {

// Digits are grouped from the right and the sign comes first: -1234 gives -1,234. The int64
// minimum must print its full magnitude, one more than the maximum's.
TEST(FormatCountTest, GroupsDigitsByThree) {
  const struct {
    int64_t value;
    const char* text;
  } cases[] = {
      {0, "0"},
      {7, "7"},
      {999, "999"},
      {1000, "1,000"},
      {65536, "65,536"},
      {1048576, "1,048,576"},
      {134217728, "134,217,728"},
      {-1234, "-1,234"},
      {-999, "-999"},
      {std::numeric_limits<int64_t>::max(), "9,223,372,036,854,775,807"},
      {std::numeric_limits<int64_t>::min(), "-9,223,372,036,854,775,808"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatCount(c.value), c.text) << c.value;
}

// Rounds to one decimal, halves away from zero: 0.0005 is 0.05% and shows 0.1%, -0.005 shows
// -0.5%. -0.0001 rounds to zero and shows no sign, and NaN shows 0.0%.
TEST(FormatPercentTest, OneDecimalHalvesAwayFromZero) {
  const struct {
    double fraction;
    const char* text;
  } cases[] = {
      {0, "0.0%"},        {1, "100.0%"},    {0.5, "50.0%"},       {0.125, "12.5%"},
      {1.0 / 3, "33.3%"}, {2.0 / 3, "66.7%"}, {0.00049, "0.0%"},  {0.0005, "0.1%"},
      {0.9995, "100.0%"}, {0.9994, "99.9%"}, {-0.0001, "0.0%"},   {-0.005, "-0.5%"},
      {std::numeric_limits<double>::quiet_NaN(), "0.0%"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatPercent(c.fraction), c.text) << c.fraction;
}

TEST(StatusTextsTest, LoadScanExportAndSearchTextsKeepTheirBlanks) {
  // A 1,048,576-byte file while it loads, scans and ends.
  EXPECT_EQ(LoadSizeText(1048576), "Size: 1,048,576");
  // The fraction is read bytes over size, followed by six blanks; a size of 0 counts as fully
  // read.
  EXPECT_EQ(LoadReadText(1048576, 0), "Read: 0.0%      ");
  EXPECT_EQ(LoadReadText(1048576, 524288), "Read: 50.0%      ");
  EXPECT_EQ(LoadReadText(1048576, 1048576), "Read: 100.0%      ");
  EXPECT_EQ(LoadReadText(0, 0), "Read: 100.0%      ");
  EXPECT_EQ(ScanProgressText(0.25), "Scan: 25.0%      ");
  // Times come in hundredths of a millisecond: 12345 gives 123.45ms and 152000 gives 1520ms, with
  // no decimals when the value is whole. Load keeps six trailing blanks, export two.
  EXPECT_EQ(LoadTimeText(12345), "Load: 123.45ms      ");
  EXPECT_EQ(LoadTimeText(0), "Load: 0ms      ");
  EXPECT_EQ(ExportTimeText(152000), "Export: 1520ms  ");
  // Below a fraction of 1 the percentage is shown; at 1 the time is shown instead, 325 giving
  // 3.25ms. A first argument of true gives an empty text whatever the rest.
  EXPECT_EQ(FindStatusText(false, 0.125, 0), "Find: 12.5%  ");
  EXPECT_EQ(FindStatusText(false, 1, 325), "Find: 3.25ms  ");
  EXPECT_EQ(FindStatusText(true, 0.5, 325), "");
}

TEST(StatusTextsTest, AutoRefreshOffNamesWhatRanOut) {
  // The cause follows the prefix as given, then two blanks.
  EXPECT_EQ(AutoRefreshOffText("inotify watch limit"), "Auto-refresh off: inotify watch limit  ");
  EXPECT_EQ(AutoRefreshOffText("No space left on device"),
            "Auto-refresh off: No space left on device  ");
  // Without a cause (a folder that vanished): the general notice.
  EXPECT_EQ(AutoRefreshOffText(""), "Auto-refresh off: the files cannot be watched  ");
  EXPECT_EQ(AutoRefreshOffText(""), kAutoRefreshOffText);
}

TEST(StatusTextsTest, MoreInfoAddsLinesOnlyForSeveralDocuments) {
  // Parts are separated by four blanks; Lines appears only for a third argument above 1, not for 0
  // or 1.
  EXPECT_EQ(MoreInfoText(1048576, 7, 1), "Size: 1,048,576    Count: 7");
  EXPECT_EQ(MoreInfoText(1048576, 7, 0), "Size: 1,048,576    Count: 7");
  EXPECT_EQ(MoreInfoText(90, 9, 3), "Size: 90    Count: 9    Lines: 3");
}

TEST(DocumentStatisticsTextTest, SevenLinesForOneDocumentEightForSeveral) {
  EXPECT_EQ(DocumentStatisticsText(false, true, {}), "");
  EXPECT_EQ(DocumentStatisticsText(true, false, {}), "Processing...");

  // The fields are the total, six kind counts and a last count that adds a Line row only above 1.
  DocumentCounts one{1234567, 2, 3, 4, 5, 6, 7, 1};
  EXPECT_EQ(DocumentStatisticsText(true, true, one),
            "Total: 1,234,567\nObject: 2\nArray: 3\nString: 4\nNumber: 5\nBoolean: 6\nNull: 7");

  DocumentCounts lines{9, 3, 0, 3, 3, 0, 0, 3};
  EXPECT_EQ(DocumentStatisticsText(true, true, lines),
            "Total: 9\nObject: 3\nArray: 0\nString: 3\nNumber: 3\nBoolean: 0\nNull: 0\nLine: 3");

  // 64-bit counters are shown in full.
  DocumentCounts big{int64_t{5} << 32, 0, 0, 0, 0, 0, 0, 0};
  // 5 << 32 is 21,474,836,480; the first 20 characters are the 7 of "Total: " and 13 digits and
  // commas.
  EXPECT_EQ(DocumentStatisticsText(true, true, big).substr(0, 20), "Total: 21,474,836,48");
}

TEST(NodePathShownTextTest, LongPathsAreCutLikeCells) {
  const std::string two_mib_name = "$." + std::string(size_t{2} << 20, 'n');
  // A three-byte character across the cut: it goes whole behind the ellipsis.
  const std::string euro_at_cut = "$." + std::string(2043, 'a') + "\xE2\x82\xAC" + "tail";
  // A path is shown whole up to 2048 bytes; beyond that, its first 2047 bytes and "...". In the
  // euro case the prefix is 2045 bytes, so the character spans bytes 2045 to 2047 and the cut
  // falls back to 2045.
  const struct {
    std::string path;
    std::string shown;
  } cases[] = {
      {"", ""},
      {"$.a[3].b", "$.a[3].b"},
      {std::string(2048, 'p'), std::string(2048, 'p')},
      {std::string(2049, 'p'), std::string(2047, 'p') + "..."},
      {two_mib_name, two_mib_name.substr(0, 2047) + "..."},
      {euro_at_cut, euro_at_cut.substr(0, 2045) + "..."},
  };
  for (const auto& c : cases) EXPECT_EQ(NodePathShownText(c.path), c.shown) << c.path.size();
}

}  // namespace
}  // namespace app
