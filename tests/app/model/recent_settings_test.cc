// The Open Recent list: order, limit, and URLs without credentials.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "app/model/settings_sections.h"

namespace app {
namespace {

using List = std::vector<std::string>;

TVantrelViewerRecentSettings Recent(std::int32_t limit, const List& adds) {
  TVantrelViewerRecentSettings recent;
  recent.SetDefaults();
  recent.SetLimit(limit);
  for (const std::string& entry : adds) recent.Add(entry);
  return recent;
}

TEST(RecentSettings, DefaultsAreAnEmptyListOfTen) {
  TVantrelViewerRecentSettings recent;
  recent.SetDefaults();
  EXPECT_TRUE(recent.List().empty());
  EXPECT_EQ(recent.Limit(), 10);
}

TEST(RecentSettings, AddKeepsOldestFirstWithinTheLimit) {
  struct Case {
    std::int32_t limit;
    List adds;
    List expected;
  };
  const Case cases[] = {
      {3, {"a", "b", "c", "d"}, {"b", "c", "d"}},
      {3, {"a", "b", "c", "d", "b"}, {"c", "d", "b"}},
      // The same file opened twice is listed once, as the newest entry.
      {10, {"/x.json", "/y.json", "/x.json"}, {"/y.json", "/x.json"}},
      {10, {"a", "a", "a"}, {"a"}},
      // Comparison is exact: case differs, so both stay.
      {10, {"/A.json", "/a.json"}, {"/A.json", "/a.json"}},
      {1, {"a", "b"}, {"b"}},
      // A limit of zero or less still keeps the entry just added.
      {0, {"a", "b"}, {"b"}},
      {-5, {"a"}, {"a"}},
      {INT32_MIN, {"a", "b"}, {"b"}},
      {INT32_MAX, {"a", "b"}, {"a", "b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.adds) + " limit " + std::to_string(c.limit));
    EXPECT_EQ(Recent(c.limit, c.adds).List(), c.expected);
  }
}

TEST(RecentSettings, SetLimitTrimsOnlyWhenTheLimitChanges) {
  TVantrelViewerRecentSettings recent = Recent(10, {"1", "2", "3", "4", "5"});
  recent.SetLimit(2);
  EXPECT_EQ(recent.List(), (List{"4", "5"}));
  EXPECT_EQ(recent.Limit(), 2);

  recent = Recent(10, {"1", "2", "3"});
  recent.SetLimit(0);
  EXPECT_TRUE(recent.List().empty());

  recent = Recent(10, {"1", "2", "3"});
  recent.SetLimit(-1);
  EXPECT_TRUE(recent.List().empty());

  recent = Recent(2, {"1", "2"});
  recent.SetLimit(5);
  EXPECT_EQ(recent.List(), (List{"1", "2"}));
}

// The menu shows the newest Limit entries, and at most a hundred of a list that keeps more.
TEST(RecentSettings, TheMenuShowsTheNewestEntriesUpToAHundred) {
  const struct {
    std::int32_t limit;
    size_t stored;
    size_t first_shown;
  } cases[] = {{10, 5, 0},         {10, 12, 0},        {100, 150, 0},       {101, 150, 1},
               {1000000, 150, 50}, {INT32_MAX, 99, 0}, {1000000, 1000, 900}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.limit) + " " + std::to_string(c.stored));
    TVantrelViewerRecentSettings recent = Recent(INT32_MAX, {});
    for (size_t i = 0; i < c.stored; ++i) recent.Add(std::to_string(i));
    recent.SetLimit(c.limit);
    EXPECT_EQ(recent.FirstShown(), c.first_shown);
    EXPECT_EQ(recent.List().back(), std::to_string(c.stored - 1));
  }
}

TEST(RecentSettings, UrlEntriesNeverKeepCredentials) {
  const std::pair<const char*, const char*> cases[] = {
      {"https://user:secret@example.org/data.json", "https://example.org/data.json"},
      {"http://user@example.org", "http://example.org"},
      {"HTTPS://u:p@Example.org:8443/a?b=c", "HTTPS://Example.org:8443/a?b=c"},
      // A password may hold '@'; the host follows the last one before the path.
      {"https://u:p@ss@example.org/x", "https://example.org/x"},
      // '@' after the authority belongs to the path, query or fragment.
      {"https://example.org/users/@me.json", "https://example.org/users/@me.json"},
      {"https://example.org?mail=a@b", "https://example.org?mail=a@b"},
      {"https://example.org#a@b", "https://example.org#a@b"},
      {"ftp://a:b@files.example.org/x", "ftp://files.example.org/x"},
      // Local paths are not URLs, whatever they hold.
      {"/home/u@host/data.json", "/home/u@host/data.json"},
      {"relative/a:b@c", "relative/a:b@c"},
      {"", ""},
  };
  for (const auto& [in, out] : cases) {
    SCOPED_TRACE(in);
    EXPECT_EQ(WithoutUrlCredentials(in), out);
    EXPECT_EQ(Recent(10, {in}).List(), List{out});
  }
}

TEST(RecentSettings, AddMatchesTheEntryWithoutItsCredentials) {
  EXPECT_EQ(Recent(10, {"https://example.org/a", "/b", "https://u:p@example.org/a"}).List(),
            (List{"/b", "https://example.org/a"}));
}

}  // namespace
}  // namespace app
