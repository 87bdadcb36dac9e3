// Match painting inside one cell, on a recording canvas where byte p of the cell is drawn at
// x = 10 p and the cut mark's "..." is 30 pixels wide.
#include "core/match_painter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/regex.h"

namespace core {
namespace {

struct Fill {
  int left, right;
  bool current;
  bool operator==(const Fill&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Fill& f) {
  return out << "{" << f.left << "," << f.right << (f.current ? ",current}" : "}");
}

class RecordingCanvas : public MatchCanvas {
 public:
  int XAt(uint64_t position, bool) override {
    max_position = std::max(max_position, position);
    return static_cast<int>(position) * 10;
  }
  int EllipsisWidth() override { return 30; }
  void FillMatch(int left, int right, bool current) override {
    fills.push_back({left, right, current});
  }
  std::vector<Fill> fills;
  uint64_t max_position = 0;
};

struct Painted {
  std::vector<Fill> fills;
  std::optional<PaintedMatch> current;
};

// With `re2_only`, the cache holds the pattern compiled without a linear matcher, so the painter
// finds every match with RE2.
Painted Paint(const std::string& text, std::vector<int64_t> ranges, std::string_view pattern,
              TVStringFinderOptions options, int64_t current = 0, uint64_t length = 0,
              bool results_beyond_cut = false, bool re2_only = false) {
  RecordingCanvas canvas;
  FindRegexCache cache;
  if (re2_only) {
    base::Regex::Options regex_options;
    regex_options.case_sensitive = (options & vsfoCaseSensitive) != 0;
    regex_options.linear_matcher = false;
    cache = std::make_unique<base::Regex>(pattern, regex_options);
  }
  CellMatchQuery q;
  q.text = text;
  q.length = length ? length : text.size();
  q.ranges = ranges;
  q.pattern = pattern;
  q.options = options;
  q.current = current;
  q.results_beyond_cut = results_beyond_cut;
  Painted run;
  run.current = PaintCellMatches(canvas, q, cache);
  run.fills = canvas.fills;
  return run;
}

TEST(MatchPainterTest, CurrentMatchIsTheOneAtTheCurrentPosition) {
  // "aa" in "aaaa" hits at 1, 2 and 3 (overlapping). The current one is painted in the focused
  // colour and the one after it never reaches left of its right edge.
  Painted run = Paint("aaaa", {1, 4}, "aa", vsfoCaseSensitive, /*current=*/2);
  EXPECT_EQ(run.fills, (std::vector<Fill>{{0, 20, false}, {10, 30, true}, {30, 40, false}}));
  ASSERT_TRUE(run.current);
  EXPECT_EQ(run.current->left, 10);
  EXPECT_EQ(run.current->right, 30);
  // No current match in this cell: all normal, each where it begins.
  run = Paint("aaaa", {1, 4}, "aa", vsfoCaseSensitive, 0);
  EXPECT_EQ(run.fills, (std::vector<Fill>{{0, 20, false}, {10, 30, false}, {20, 40, false}}));
  EXPECT_FALSE(run.current);
  // A current position where no match begins paints nothing as current.
  run = Paint("aaaa", {1, 4}, "aa", vsfoCaseSensitive, 4);
  EXPECT_FALSE(run.current);
}

TEST(MatchPainterTest, SameTextInNameAndValueIsToldApartByPosition) {
  // "ab : ab": the current result lies in the value, so the name's match stays normal.
  const std::string cell = "ab : ab";
  Painted run = Paint(cell, {1, 2, 6, 7}, "ab", 0, /*current=*/6);
  EXPECT_EQ(run.fills, (std::vector<Fill>{{0, 20, false}, {50, 70, true}}));
  run = Paint(cell, {1, 2, 6, 7}, "ab", 0, /*current=*/1);
  EXPECT_EQ(run.fills, (std::vector<Fill>{{0, 20, true}, {50, 70, false}}));
}

TEST(MatchPainterTest, MatchesOutsideTheRangesAreNotPainted) {
  // x : ":"  -- the separator's colon is no range; the value's is.
  const std::string cell = "x : \":\"";
  Painted run = Paint(cell, {1, 1, 5, 7}, ":", 0, /*current=*/3);
  EXPECT_EQ(run.fills, (std::vector<Fill>{{50, 60, false}}));
  EXPECT_FALSE(run.current);
  // "[0]  : 10": matches in the index label are not painted either.
  run = Paint("[0]  : 10", {8, 9}, "0", 0);
  EXPECT_EQ(run.fills, (std::vector<Fill>{{80, 90, false}}));
}

TEST(MatchPainterTest, SearchRulesAreTheThreads) {
  // Case folding of ASCII letters only, unless case-sensitive.
  EXPECT_EQ(Paint("xAB ab aB Ab", {1, 12}, "Ab", 0).fills.size(), 4u);
  EXPECT_EQ(Paint("xAB ab aB Ab", {1, 12}, "Ab", vsfoCaseSensitive).fills.size(), 1u);
  EXPECT_EQ(Paint("\xC3\xA4 \xC3\x84", {1, 5}, "\xC3\xA4", 0).fills.size(), 1u);
  // A regular expression's next match is sought from the end of the previous one.
  Painted run = Paint("aab xab", {1, 7}, "a+b", vsfoRegex);
  EXPECT_EQ(run.fills, (std::vector<Fill>{{0, 30, false}, {50, 70, false}}));
  // The search's chain started elsewhere and made a start inside this cell's first match
  // current: that match is painted as current all the same, and nothing paints over it.
  run = Paint("aab xab", {1, 7}, "a+b", vsfoRegex, /*current=*/2);
  EXPECT_EQ(run.fills,
            (std::vector<Fill>{{0, 30, false}, {10, 30, true}, {50, 70, false}}));
  // Empty matches paint nothing and the loop ends.
  EXPECT_TRUE(Paint("abc", {1, 3}, "x*", vsfoRegex).fills.empty());
  // A pattern that does not compile paints nothing.
  EXPECT_TRUE(Paint("a(b", {1, 3}, "(", vsfoRegex).fills.empty());
}

TEST(MatchPainterTest, MatchBeyondTheCutIsOneHighlightOnTheMark) {
  // A cell of 5000 bytes of which the first 3000 are given: 'y' at positions 101, 2501, 2601.
  std::string text(3000, 'x');
  text[100] = text[2500] = text[2600] = 'y';
  const std::vector<int64_t> all = {1, 5000};
  Painted run = Paint(text, all, "y", 0, /*current=*/0, /*length=*/5000);
  // The cell shows 2047 bytes: the mark starts at 20470; the third match is not painted.
  EXPECT_EQ(run.fills, (std::vector<Fill>{{1000, 1010, false}, {20470, 20500, false}}));
  // The current match lies behind the cut (this one or a later one): the mark is current.
  run = Paint(text, all, "y", 0, 2601, 5000);
  EXPECT_EQ(run.fills, (std::vector<Fill>{{1000, 1010, false}, {20470, 20500, true}}));
  run = Paint(text, all, "y", 0, 101, 5000);
  EXPECT_EQ(run.fills, (std::vector<Fill>{{1000, 1010, true}, {20470, 20500, false}}));
}

TEST(MatchPainterTest, MatchesFarBehindTheCutComeFromTheResults) {
  // The given text holds no match behind the cut; the view's results or its current match do.
  std::string text(2100, 'x');
  text[10] = 'y';
  const std::vector<int64_t> all = {1, 1000000};
  EXPECT_EQ(Paint(text, all, "y", 0, 0, 1000000).fills, (std::vector<Fill>{{100, 110, false}}));
  EXPECT_EQ(Paint(text, all, "y", 0, 0, 1000000, /*results_beyond_cut=*/true).fills,
            (std::vector<Fill>{{100, 110, false}, {20470, 20500, false}}));
  EXPECT_EQ(Paint(text, all, "y", 0, /*current=*/900000, 1000000).fills,
            (std::vector<Fill>{{100, 110, false}, {20470, 20500, true}}));
}

TEST(MatchPainterTest, MatchAcrossTheCutIsClippedToTheDrawnText) {
  std::string text(3000, 'x');
  text.replace(2044, 4, "yyyy");  // positions 2045..2048
  RecordingCanvas canvas;
  FindRegexCache cache;
  CellMatchQuery q;
  q.text = text;
  q.length = 3000;
  const std::vector<int64_t> all = {1, 3000};
  q.ranges = all;
  q.pattern = "yyyy";
  q.options = vsfoCaseSensitive;
  PaintCellMatches(canvas, q, cache);
  EXPECT_EQ(canvas.fills, (std::vector<Fill>{{20440, 20470, false}}));
  EXPECT_LE(canvas.max_position, 2047u);
}

TEST(MatchPainterTest, AMatchOnTheLastByteOfAnUncutCellIsPaintedInPlace) {
  std::string text(2048, 'x');
  text[2047] = 'y';
  EXPECT_EQ(Paint(text, {1, 2048}, "y", 0).fills, (std::vector<Fill>{{20470, 20480, false}}));
}

TEST(MatchPainterTest, WindowPastTheCutFitsThePattern) {
  EXPECT_EQ(CellMatchWindow("abc", 0), 3u);
  EXPECT_EQ(CellMatchWindow("abc", vsfoCaseSensitive), 3u);
  EXPECT_GE(CellMatchWindow("a.*b", vsfoRegex), 256u);
}

// Where RE2 turns slow in a cell (a preferred alternative that reads far and then fails, over
// 1800 bytes without '#'), the rest of the cell's chain comes from the linear matcher in one
// pass. It paints what RE2 paints match by match (the same pattern compiled without a linear
// matcher, which keeps it on RE2), also when the painter jumps to a current match that lies
// inside an earlier one.
TEST(MatchPainterTest, LinearChainPaintsWhatRe2Paints) {
  std::string text;
  for (int i = 0; i < 900; ++i) text += "1,";
  const int64_t tail = static_cast<int64_t>(text.size());
  text += "\n,1,1#,1,1\n1,#,1,1#1\n,,#";
  const std::vector<int64_t> all = {1, static_cast<int64_t>(text.size())};
  const char* slow = ",.*#|,";
  ASSERT_NE(base::Regex(slow).linear(), nullptr);
  for (int64_t current : {int64_t{0}, int64_t{2}, tail + 2, tail + 4, tail + 7, tail + 14,
                          tail + 18, tail + 22, tail + 23}) {
    SCOPED_TRACE(current);
    const Painted linear = Paint(text, all, slow, vsfoRegex, current);
    const Painted re2 = Paint(text, all, slow, vsfoRegex, current, 0, false, /*re2_only=*/true);
    EXPECT_EQ(linear.fills, re2.fills);
    EXPECT_EQ(linear.current.has_value(), re2.current.has_value());
    EXPECT_GT(linear.fills.size(), 900u);
  }
}

TEST(MatchPainterTest, RegexIsCompiledOnceIntoTheCache) {
  RecordingCanvas canvas;
  FindRegexCache cache;
  const std::vector<int64_t> all = {1, 3};
  CellMatchQuery q;
  q.text = "abc";
  q.length = 3;
  q.ranges = all;
  q.pattern = "b";
  q.options = vsfoRegex;
  PaintCellMatches(canvas, q, cache);
  ASSERT_NE(cache, nullptr);
  const base::Regex* compiled = cache.get();
  PaintCellMatches(canvas, q, cache);
  EXPECT_EQ(cache.get(), compiled);
  EXPECT_EQ(canvas.fills.size(), 2u);
}

}  // namespace
}  // namespace core
