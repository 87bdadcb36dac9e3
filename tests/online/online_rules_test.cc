// The web service's rules without a network: form bodies, version order, the update answer, the
// update decision and the usage data.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "online/form_body.h"
#include "online/update_decision.h"
#include "online/update_response.h"
#include "online/usage_data.h"
#include "online/version_compare.h"

namespace online {
namespace {

// EncodeFormBody pairs names with values by position. A pair whose value is empty is left out, so
// the "b" entry disappears. Lists of unequal length give an empty body. Only letters, digits and
// "-._" pass through unchanged, a space becomes "+", and every other byte becomes uppercase %XX,
// including "~" and the bytes of UTF-8 text.
TEST(EncodeFormBodyTest, Table) {
  struct Case {
    std::vector<std::string> names;
    std::vector<std::string> values;
    std::string body;
  };
  const std::vector<Case> cases = {
      {{"a", "b", "c"}, {"1", "", "x y"}, "a=1&c=x+y"},
      {{"a", "b", "c"}, {"1", "2"}, ""},  // lists of different lengths
      {{"v"}, {"\xc3\xa9"}, "v=%C3%A9"},
      {{"v"}, {"a/b~c"}, "v=a%2Fb%7Ec"},
      {{"v"}, {"AZaz09-._"}, "v=AZaz09-._"},
      {{"v"}, {"&=+%?#\"\n"}, "v=%26%3D%2B%25%3F%23%22%0A"},
      {{"v"}, {std::string("ab\0cd", 5)}, "v=ab"},  // a zero byte ends the value
      {{"a", "b"}, {"", ""}, ""},
      {{}, {}, ""},
      {{"a", "b"}, {"", "2"}, "b=2"},
      {{"data"}, {R"({"ID":"x"})"}, "data=%7B%22ID%22%3A%22x%22%7D"},
  };
  // Streaming the expected body lets a failure show which row broke.
  for (const Case& c : cases) EXPECT_EQ(EncodeFormBody(c.names, c.values), c.body) << c.body;
}

TEST(CompareVersionsTest, NumericOrderComponentByComponent) {
  struct Case {
    const char* left;
    const char* right;
    int order;
  };
  const std::vector<Case> cases = {
      {"3.10.0.1", "3.3.0.604", 1},  // the case a text order gets wrong
      {"3.3.0.604", "3.3.0.604", 0},
      {"3.3.0.700", "3.3.0.604", 1},
      {"3.3", "3.3.0.0", 0},
      {"3.3.0.1", "3.3", 1},
      {"", "0", 0},
      {"", "0.0.0.1", -1},
      {"010.2", "10.2", 0},
      {"99999999999999999999999.1", "99999999999999999999998.9", 1},  // longer than any integer
      {"4", "3.99.99.99", 1},
      {"3.3beta", "3.3", 1},
      {"3.3BETA", "3.3beta", 0},
      {"3.3alpha", "3.3beta", -1},
      {"x", "", 1},
      {"1..2", "1.0.2", 0},
      {"1.", "1", 0},
  };
  // Each row is checked in both directions, so swapping the arguments must negate the result.
  for (const Case& c : cases) {
    EXPECT_EQ(CompareVersions(c.left, c.right), c.order) << c.left << " vs " << c.right;
    EXPECT_EQ(CompareVersions(c.right, c.left), -c.order) << c.right << " vs " << c.left;
  }
}

TEST(DecideUpdateTest, Table) {
  using enum UpdateOutcome;
  struct Case {
    const char* running;
    const char* latest;
    const char* minimum;
    UpdateOutcome outcome;
  };
  const std::vector<Case> cases = {
      {"3.3.0.604", "", "", kNoUpdate},  // no answer yet
      {"3.3.0.604", "", "9.0", kNoUpdate},
      {"3.3.0.604", "3.3.0.604", "3.0", kNoUpdate},
      {"3.3.0.604", "3.3.0.1", "3.0", kNoUpdate},
      {"3.3.0.604", "3.3.0.700", "3.0", kOptionalUpdate},
      {"3.3.0.604", "3.3.0.700", "", kOptionalUpdate},
      {"3.3.0.604", "3.3.0.700", "3.3.0.604", kOptionalUpdate},
      {"3.3.0.604", "3.10.0.1", "3.0", kOptionalUpdate},  // numeric, not text order
      {"3.3.0.604", "3.10.0.1", "3.4", kForcedUpdate},
      {"3.3.0.604", "4.0", "3.3.0.605", kForcedUpdate},
      {"3.3.0.604", "3.3.0.604", "4.0", kNoUpdate},  // a minimum above the latest forces nothing
  };
  for (const Case& c : cases)
    EXPECT_EQ(DecideUpdate(c.running, c.latest, c.minimum), c.outcome)
        << c.running << " " << c.latest << " " << c.minimum;
}

TEST(ReadUpdateResponseTest, Table) {
  struct Case {
    std::string text;
    bool ok;
    TVantrelUpdateResponse answer;
  };
  // Fed whole, this 100000-deep array must be rejected like any non-object. As the value of an
  // unknown member it must be skipped.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  // Only a single top-level object is accepted. Known members must be strings, and unknown members
  // of any type are ignored. A repeated key keeps its last value, escapes are decoded, and
  // trailing text, a trailing comma, invalid UTF-8 or an unclosed object reject the whole answer.
  const std::vector<Case> cases = {
      {R"({"min_version":"3.0","version":"3.3.0.700","message":"New","url":"https://v.example/d","device":"Linux"})",
       true, {"3.0", "3.3.0.700", "New", "https://v.example/d", "Linux"}},
      {R"({"version":"3.3"})", true, {"", "3.3", "", "", ""}},
      {"{}", true, {}},
      {R"( {"version":"1","extra":{"version":"9","a":[1,{"url":2}]},"n":null,"b":true} )", true,
       {"", "1", "", "", ""}},
      {R"({"version":"1","version":"2"})", true, {"", "2", "", "", ""}},
      {R"({"message":"caf\u00e9 \"x\""})", true, {"", "", "caf\xc3\xa9 \"x\"", "", ""}},
      {R"({"extra":)" + deep + "}", true, {}},
      // Unusable answers.
      {"", false, {}},
      {"[]", false, {}},
      {R"("3.3")", false, {}},
      {"null", false, {}},
      {R"({"version":3.3})", false, {}},
      {R"({"version":null})", false, {}},
      {R"({"url":["https://x"]})", false, {}},
      {R"({"url":{"href":"https://x"}})", false, {}},
      {R"({"version":"1"} {})", false, {}},
      {R"({"version":"1",})", false, {}},
      {"{\"version\":\"\xff\"}", false, {}},
      {R"({"version":"1")", false, {}},
      {deep, false, {}},
  };
  for (const Case& c : cases) {
    const auto answer = ReadUpdateResponse(c.text);
    // ASSERT stops the row before answer is dereferenced, and the substring keeps the deep text
    // out of the failure message.
    ASSERT_EQ(answer.has_value(), c.ok) << c.text.substr(0, 80);
    if (!c.ok) continue;
    EXPECT_EQ(answer->min_version, c.answer.min_version) << c.text;
    EXPECT_EQ(answer->version, c.answer.version) << c.text;
    EXPECT_EQ(answer->message, c.answer.message) << c.text;
    EXPECT_EQ(answer->url, c.answer.url) << c.text;
    EXPECT_EQ(answer->device, c.answer.device) << c.text;
  }
}

// The members come out in a fixed order, all as JSON strings. Log is embedded as escaped text, not
// as a nested array.
TEST(UsageDataTest, MembersInOrderAsCompactJsonStrings) {
  UsageData data{"id1", "dev", "Linux", "Debian 12, Linux 6.1", "0.1.0.1", "8 x CPU \"Z\"",
                 R"([{"Task":"Load","Time":15}])"};
  const std::string json = UsageDataJson(data);
  EXPECT_EQ(json,
            R"({"ID":"id1","DeviceID":"dev","OS":"Linux","OSVersion":"Debian 12, Linux 6.1",)"
            R"("Version":"0.1.0.1","CPU":"8 x CPU \"Z\"",)"
            R"("Log":"[{\"Task\":\"Load\",\"Time\":15}]"})");
  // Whatever a member holds, the text stays valid JSON.
  data.Log = "\xff\x01\n";
  // The exact replacement for the 0xff byte and the control character is not pinned, only that the
  // result parses.
  EXPECT_TRUE(nlohmann::json::accept(UsageDataJson(data)));
  EXPECT_EQ(UsageDataJson(UsageData{}),
            R"({"ID":"","DeviceID":"","OS":"","OSVersion":"","Version":"","CPU":"","Log":""})");
}

TEST(UsageDataTest, MachineDescriptionsAreFilled) {
  EXPECT_NE(OperatingSystemDescription().find("Linux"), std::string::npos);
  const std::string cpu = ProcessorDescription();
  EXPECT_NE(cpu.find(" x "), std::string::npos);
  // This rejects a description whose count begins with zero.
  EXPECT_NE(cpu.front(), '0');
}

// The log text is returned only when Logging is exactly 1. The file is deleted in every case, and
// a missing file yields an empty string.
TEST(TakeTimingLogTest, ReadOnlyWhileLoggingIsOneAndDeletedAlways) {
  char dir_template[] = "/tmp/vantrel-log-XXXXXX";
  ASSERT_NE(mkdtemp(dir_template), nullptr);
  const std::string path = std::string(dir_template) + "/Log.json";
  const std::string log = R"([{"Task":"Load","Time":15}])";
  struct Case {
    int logging;
    bool file;
    std::string taken;
  };
  for (const Case& c : std::vector<Case>{{1, true, log}, {0, true, ""}, {2, true, ""},
                                         {1, false, ""}}) {
    // The file is rewritten each round because the previous call deleted it.
    if (c.file) std::ofstream(path) << log;
    EXPECT_EQ(TakeTimingLog(path, c.logging), c.taken) << c.logging;
    EXPECT_FALSE(std::ifstream(path).good()) << "Log.json left behind with Logging " << c.logging;
  }
  // rmdir can succeed because every round leaves the directory empty.
  rmdir(dir_template);
}

}  // namespace
}  // namespace online
