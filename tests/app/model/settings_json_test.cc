// Config.json text: the tolerant reader and the writer's round trip.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/model/settings_json.h"
#include "app/model/viewer_settings.h"

namespace app {
namespace {

using List = std::vector<std::string>;

struct ReadCase {
  const char* name;
  std::string text;
  bool well_formed;
  std::function<void(const TVantrelViewerSettings&)> check;
};

void RunReadCases(const std::vector<ReadCase>& cases) {
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    TVantrelViewerSettings settings("/nonexistent/");
    settings.LastSeenID = "held";  // no default: a file without it leaves it
    EXPECT_EQ(ReadSettingsJson(c.text, settings), c.well_formed);
    c.check(settings);
  }
}

TEST(SettingsJsonRead, TolerantForms) {
  RunReadCases({
      {"comments and unknown members",
       "// settings\n{ /* block\n comment */ \"Window\": {\"Left\": 5, \"Extra\": [1, {\"a\": []}]},\n"
       "  \"Unknown\": {\"deep\": {\"deeper\": [null, true, \"x\"]}}, // trailing\n"
       "  \"Logging\": 2 }\n/* end */",
       true,
       [](const TVantrelViewerSettings& s) {
         EXPECT_EQ(s.Window.Left, 5);
         EXPECT_EQ(s.Window.Top, 150);
         EXPECT_EQ(s.Logging, 2);
       }},
      {"numbers and booleans given as strings",
       R"({"Window": {"Left": "42", "Top": "-7"}, "View": {"StatusBar": "false"},
           "Style": {"Crem": "255"}, "CheckForUpdate": "FALSE"})",
       true,
       [](const TVantrelViewerSettings& s) {
         EXPECT_EQ(s.Window.Left, 42);
         EXPECT_EQ(s.Window.Top, -7);
         EXPECT_FALSE(s.View.StatusBar);
         EXPECT_EQ(s.Style.Colors.Get(core::TreeColor::kCrem, false), 255);
         EXPECT_FALSE(s.CheckForUpdate);
       }},
      {"member names in another case",
       R"({"window": {"LEFT": 3}, "logging": 0, "autorefresh": {"instant": true}})", true,
       [](const TVantrelViewerSettings& s) {
         EXPECT_EQ(s.Window.Left, 3);
         EXPECT_EQ(s.Logging, 0);
         EXPECT_TRUE(s.AutoRefresh.Instant);
       }},
      {"values a member cannot take leave it alone",
       R"({"Window": {"Left": "abc", "Top": 1.5, "Width": 99999999999, "Height": null,
                      "WindowState": "wsBogus"},
           "View": {"StatusBar": 0, "NodePathStatusBar": "yes"},
           "Style": {"ContentEven": 0x10, "ContentOdd": " 5"},
           "Recent": {"List": "not a list", "Limit": [3]},
           "ID": 12345, "Version": {"a": 1}, "Logging": true,
           "UpdateInformation": "none", "CheckForUpdate": null})",
       true,
       [](const TVantrelViewerSettings& s) {
         EXPECT_EQ(s.Window.Left, 150);
         EXPECT_EQ(s.Window.Top, 150);
         EXPECT_EQ(s.Window.Width, 600);
         EXPECT_EQ(s.Window.Height, 800);
         EXPECT_EQ(s.Window.WindowState, TWindowState::wsNormal);
         EXPECT_TRUE(s.View.StatusBar);
         EXPECT_TRUE(s.View.NodePathStatusBar);
         EXPECT_EQ(s.Style.Colors.Get(core::TreeColor::kContentEven, false), 0xFAFAFA);
         EXPECT_EQ(s.Style.Colors.Get(core::TreeColor::kContentOdd, false), 0xFFFFFF);
         EXPECT_TRUE(s.Recent.List().empty());
         EXPECT_EQ(s.Recent.Limit(), 10);
         EXPECT_EQ(s.ID, "");
         // Logging takes any value, but only the number 1 turns the log on.
         EXPECT_EQ(s.Logging, 0);
         EXPECT_EQ(s.Logging.OtherJson(), "true");
         EXPECT_TRUE(s.CheckForUpdate);
       }},
      {"int32 bounds",
       R"({"Window": {"Left": -2147483648, "Top": 2147483647, "Width": 2147483648}})", true,
       [](const TVantrelViewerSettings& s) {
         EXPECT_EQ(s.Window.Left, INT32_MIN);
         EXPECT_EQ(s.Window.Top, INT32_MAX);
         EXPECT_EQ(s.Window.Width, 600);
       }},
      {"enumeration by name or ordinal",
       R"({"Window": {"WindowState": "wsMaximized"}})", true,
       [](const TVantrelViewerSettings& s) {
         EXPECT_EQ(s.Window.WindowState, TWindowState::wsMaximized);
       }},
      {"enumeration ordinal", R"({"Window": {"WindowState": 3}})", true,
       [](const TVantrelViewerSettings& s) {
         EXPECT_EQ(s.Window.WindowState, TWindowState::wsFullScreen);
       }},
      {"lenient punctuation",
       "\xEF\xBB\xBF{Window: {'Left': 1,, Top = 2 Width: 3,}, 'LastSkipVersion': '1.2.3.4',}", true,
       [](const TVantrelViewerSettings& s) {
         EXPECT_EQ(s.Window.Left, 1);
         EXPECT_EQ(s.Window.Top, 2);
         EXPECT_EQ(s.Window.Width, 3);
         EXPECT_EQ(s.LastSkipVersion, "1.2.3.4");
       }},
      {"missing members keep what the object holds", R"({"ID": "abc"})", true,
       [](const TVantrelViewerSettings& s) {
         EXPECT_EQ(s.ID, "abc");
         EXPECT_EQ(s.LastSeenID, "held");
       }},
      {"later duplicates win", R"({"Logging": 5, "Logging": 7, "View": {}, "View": {"StatusBar": false}})",
       true,
       [](const TVantrelViewerSettings& s) {
         EXPECT_EQ(s.Logging, 7);
         EXPECT_FALSE(s.View.StatusBar);
       }},
      {"string escapes",
       R"({"UpdateInformation": {"Message": "a\"b\\c\/d\n\u00e9\ud83d\ude00\ud800x\q"}})", true,
       [](const TVantrelViewerSettings& s) {
         EXPECT_EQ(s.UpdateInformation.Message,
                   "a\"b\\c/d\n\xC3\xA9\xF0\x9F\x98\x80\xEF\xBF\xBDxq");
       }},
      {"non-string list items are dropped",
       R"({"Recent": {"List": ["a", 1, null, {"x": "y"}, ["z"], "b"]}})", true,
       [](const TVantrelViewerSettings& s) { EXPECT_EQ(s.Recent.List(), (List{"a", "b"})); }},
  });
}

TEST(SettingsJsonRead, RecentMembersApplyInFileOrder) {
  RunReadCases({
      {"List then a smaller Limit trims the list",
       R"({"Recent": {"List": ["1", "2", "3", "4", "5"], "Limit": 3}})", true,
       [](const TVantrelViewerSettings& s) {
         EXPECT_EQ(s.Recent.List(), (List{"3", "4", "5"}));
         EXPECT_EQ(s.Recent.Limit(), 3);
       }},
      {"Limit before List leaves the list as read",
       R"({"Recent": {"Limit": 3, "List": ["1", "2", "3", "4", "5"]}})", true,
       [](const TVantrelViewerSettings& s) {
         EXPECT_EQ(s.Recent.List().size(), 5u);
         EXPECT_EQ(s.Recent.Limit(), 3);
       }},
      {"a long list with the unchanged limit 10 stays as read",
       R"({"Recent": {"List": ["1","2","3","4","5","6","7","8","9","10","11","12"], "Limit": 10}})",
       true,
       [](const TVantrelViewerSettings& s) { EXPECT_EQ(s.Recent.List().size(), 12u); }},
      {"credentials are dropped from listed URLs",
       R"({"Recent": {"List": ["https://u:p@example.org/a.json", "/tmp/b.json"]}})", true,
       [](const TVantrelViewerSettings& s) {
         EXPECT_EQ(s.Recent.List(), (List{"https://example.org/a.json", "/tmp/b.json"}));
       }},
  });
}

TEST(SettingsJsonRead, BrokenTextKeepsWhatWasReadBeforeTheFault) {
  std::string deep_unknown = R"({"Logging": 4, "Junk": )";
  deep_unknown += std::string(100000, '[');
  std::string nested_ok = R"({"Junk": )" + std::string(300, '[') + std::string(300, ']') + "}";
  RunReadCases({
      {"truncated", R"({"Window": {"Left": 5}, "Logging": 3, "View": {"StatusBar": false, )", false,
       [](const TVantrelViewerSettings& s) {
         EXPECT_EQ(s.Window.Left, 5);
         EXPECT_EQ(s.Logging, 3);
         EXPECT_FALSE(s.View.StatusBar);
         EXPECT_TRUE(s.View.NodePathStatusBar);
       }},
      {"empty", "", false, [](const TVantrelViewerSettings& s) { EXPECT_EQ(s.Logging, 1); }},
      {"an array", "[1, 2]", false,
       [](const TVantrelViewerSettings& s) { EXPECT_EQ(s.Logging, 1); }},
      {"INI text", "[Main]\nLogging=0\n", false,
       [](const TVantrelViewerSettings& s) { EXPECT_EQ(s.Logging, 1); }},
      {"garbage after the object", R"({"Logging": 2} trailing)", false,
       [](const TVantrelViewerSettings& s) { EXPECT_EQ(s.Logging, 2); }},
      {"zero byte", std::string(R"({"Logging": 2} )") + '\0' + "x", false,
       [](const TVantrelViewerSettings& s) { EXPECT_EQ(s.Logging, 2); }},
      {"unterminated string", R"({"ID": "abc)", false,
       [](const TVantrelViewerSettings& s) { EXPECT_EQ(s.ID, ""); }},
      {"unterminated comment", R"({"Logging": 6} /* )", false,
       [](const TVantrelViewerSettings& s) { EXPECT_EQ(s.Logging, 6); }},
      {"missing value", R"({"Logging": })", false,
       [](const TVantrelViewerSettings& s) { EXPECT_EQ(s.Logging, 1); }},
      {"nesting too deep", deep_unknown, false,
       [](const TVantrelViewerSettings& s) { EXPECT_EQ(s.Logging, 4); }},
      {"deep but bounded nesting", nested_ok, true, [](const TVantrelViewerSettings&) {}},
      {"a list cut short keeps its entries, without credentials",
       R"({"Recent": {"List": ["/a.json", "https://u:p@example.org/b.json", )", false,
       [](const TVantrelViewerSettings& s) {
         EXPECT_EQ(s.Recent.List(), (List{"/a.json", "https://example.org/b.json"}));
       }},
  });
}

// Logging is on for the number 1 alone (also given as a string, as every number may be). Any
// other value is off and is written back as it stood, never turned into a number.
TEST(SettingsJsonRead, LoggingKeepsAnyValueButTheNumberOneAsWritten) {
  const struct {
    const char* stored;
    bool on;
    const char* written;
  } cases[] = {
      {"false", false, "false"},
      {"0.0", false, "0.0"},
      {"\"off\"", false, "\"off\""},
      {"null", false, "null"},
      {"true", false, "true"},
      {"1.0", false, "1.0"},
      {"'on'", false, "'on'"},
      {"[1, /* one */ 2]", false, "[1, /* one */ 2]"},
      {"{\"a\": 1}", false, "{\"a\": 1}"},
      {"1", true, "1"},
      {"\"1\"", true, "1"},
      {"0", false, "0"},
      {"2", false, "2"},
      {"-1", false, "-1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    TVantrelViewerSettings settings("/nonexistent/");
    ASSERT_TRUE(ReadSettingsJson(std::string(R"({"Logging": )") + c.stored + "}", settings));
    EXPECT_EQ(settings.Logging == 1, c.on);
    const std::string text = settings.ToJson();
    EXPECT_NE(text.find(std::string("\n\t\"Logging\": ") + c.written + ",\n"), std::string::npos)
        << text;
    // Read back, it stays what it was.
    TVantrelViewerSettings again("/nonexistent/");
    ASSERT_TRUE(ReadSettingsJson(text, again));
    EXPECT_EQ(again.ToJson(), text);
    EXPECT_EQ(again.Logging == 1, c.on);
  }
  // A number set by the program replaces a kept value; the defaults give 1.
  TVantrelViewerSettings settings("/nonexistent/");
  ASSERT_TRUE(ReadSettingsJson(R"({"Logging": "off"})", settings));
  settings.Logging = 2;
  EXPECT_NE(settings.ToJson().find("\"Logging\": 2,"), std::string::npos);
  ASSERT_TRUE(ReadSettingsJson(R"({"Logging": null})", settings));
  settings.SetDefaults();
  EXPECT_EQ(settings.Logging, 1);
  EXPECT_EQ(settings.Logging.OtherJson(), "");
}

TEST(SettingsJsonWrite, EveryMemberSurvivesARoundTrip) {
  TVantrelViewerSettings written("/nonexistent/");
  written.Version = "9.8.7.6";
  written.ID = std::string(64, 'f');
  written.LastSkipVersion = "1.0.0.0";
  written.LastSeenID = "msg \"42\"\t\x01\\";
  written.Window.Left = -20;
  written.Window.Top = INT32_MAX;
  written.Window.Width = 1024;
  written.Window.Height = INT32_MIN;
  written.Window.WindowState = TWindowState::wsMinimized;
  written.View.StatusBar = false;
  written.View.NodePathStatusBar = false;
  written.Style.Colors.At(core::TreeColor::kContentEven, false) = 1;
  written.Style.Colors.At(core::TreeColor::kCrem, true) = 0x7FFFFFFF;
  written.Style.BrandSecondary = -1;
  written.AutoRefresh.Active = false;
  written.AutoRefresh.Instant = true;
  written.Recent.SetLimit(4);
  for (const char* entry : {"/a b/\xC3\xA9.json", "C:\\x\\y.json", "https://e.org/\"q\""})
    written.Recent.Add(entry);
  written.Logging = 0;
  written.UpdateInformation.MinVersion = "0.0.0.1";
  written.UpdateInformation.Version = "2.0.0.0";
  written.UpdateInformation.Message = "line 1\r\nline 2 \xE2\x80\xA6";
  written.UpdateInformation.URL = "https://e.org/update";
  written.CheckForUpdate = false;
  const std::string text = written.ToJson();

  TVantrelViewerSettings read("/nonexistent/");
  ASSERT_TRUE(ReadSettingsJson(text, read));
  EXPECT_EQ(read.ToJson(), text);
  EXPECT_EQ(read.LastSeenID, written.LastSeenID);
  EXPECT_EQ(read.Recent.List(), written.Recent.List());
  EXPECT_EQ(read.Window.WindowState, TWindowState::wsMinimized);
  EXPECT_EQ(read.Style.BrandSecondary, -1);
}

TEST(SettingsJsonWrite, ListsOneItemPerLine) {
  TVantrelViewerSettings settings("/nonexistent/");
  settings.Recent.Add("/a.json");
  settings.Recent.Add("/b.json");
  EXPECT_NE(settings.ToJson().find("\t\"Recent\": {\n"
                                   "\t\t\"List\": [\n"
                                   "\t\t\t\"/a.json\",\n"
                                   "\t\t\t\"/b.json\"\n"
                                   "\t\t],\n"
                                   "\t\t\"Limit\": 10\n"
                                   "\t},\n"),
            std::string::npos)
      << settings.ToJson();
}

}  // namespace
}  // namespace app
