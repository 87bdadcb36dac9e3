// The service's data file: what it takes and how it refuses the rest.
#include "service/service_data.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "service/json_nesting.h"

namespace service {
namespace {

// Each test gets a fresh temporary folder with a data.json path inside it. Load rewrites that one
// file, so the cases in a loop reuse a single path.
class DataFileTest : public ::testing::Test {
 protected:
  DataFileTest() {
    char folder[] = "/tmp/vantrel-data-XXXXXX";
    EXPECT_NE(mkdtemp(folder), nullptr);
    folder_ = folder;
    path_ = folder_ + "/data.json";
  }
  // Only data.json is removed before the folder. rmdir fails on a folder that is not empty, so any
  // other file left there keeps the folder on disk.
  ~DataFileTest() override {
    std::remove(path_.c_str());
    rmdir(folder_.c_str());
  }

  // The std::ofstream is a temporary that is destroyed at the end of this statement, so the text
  // is flushed and closed before LoadServiceData opens the path.
  std::optional<ServiceData> Load(const std::string& text, std::string* error) {
    std::ofstream(path_, std::ios::trunc) << text;
    return LoadServiceData(path_, error);
  }

  std::string folder_;
  std::string path_;
};

// Requires depth of at least 1. For example, Nested(3) writes two '[' and two ']', giving
// {"update":{},"messages":[[]]}: the object plus two arrays makes three levels.
std::string Nested(int depth) {
  // {"update":{},"messages":[[[...]]]}: the object itself is the first level.
  return R"({"update":{},"messages":)" + std::string(depth - 1, '[') + std::string(depth - 1, ']') +
         "}";
}

TEST_F(DataFileTest, AnswersAreTheMembersAsTheyStand) {
  std::string error;
  // The expected answers are the exact bytes of each member's value as written. The space after
  // the comma in the file is not part of either.
  const auto data = Load(R"({"update":{"version":"3.1"}, "messages":[{"uid":"m1"}]})", &error);
  ASSERT_TRUE(data) << error;
  EXPECT_EQ(*data->update_answer, R"({"version":"3.1"})");
  EXPECT_EQ(*data->messages_answer, R"([{"uid":"m1"}])");
}

TEST_F(DataFileTest, RefusedWithAReason) {
  struct Case {
    std::string text;
    std::string reason;  // a part of the message
  };
  // Each reason is matched as a substring of the error. Every message must also contain the file's
  // path.
  const std::vector<Case> cases = {
      {"not json", "is not a JSON object"},
      {"[]", "is not a JSON object"},
      {R"({"update":[]})", "must be an object"},
      {R"({"messages":{}})", "must be an object"},
      // Deeper files used to crash the service at start, copying the answers recursively.
      {Nested(kMaxJsonDepth + 1), "deeper than 64 levels"},
      {Nested(60000), "deeper than 64 levels"},
  };
  for (const Case& c : cases) {
    std::string error;
    // Only the first 60 characters are printed on failure, so the 60000-level case does not flood
    // the output.
    EXPECT_FALSE(Load(c.text, &error)) << c.text.substr(0, 60);
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_NE(error.find(path_), std::string::npos) << error;
  }
  std::string error;
  // Exactly kMaxJsonDepth levels loads, while kMaxJsonDepth + 1 is refused above, so the bound is
  // inclusive. The error string is reused and may hold an earlier message.
  EXPECT_TRUE(Load(Nested(kMaxJsonDepth), &error)) << error;
  EXPECT_FALSE(LoadServiceData(path_ + ".missing", &error));
}

}  // namespace
}  // namespace service
