// The service's request table: what each request is answered, and which requests are refused.
#include "service/service_router.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace service {
namespace {

// Content types are matched without regard to case and with parameters ignored, as the event2 case
// with "; charset=utf-8" shows.
constexpr char kForm[] = "application/x-www-form-urlencoded";

// Both answers are held in shared const strings; the router hands out the pointer itself rather
// than a copy.
ServiceData Data(std::string update, std::string messages) {
  return {std::make_shared<const std::string>(std::move(update)),
          std::make_shared<const std::string>(std::move(messages))};
}

class RouterTest : public ::testing::Test {
 protected:
  // The store callback records every line it is given, then fails with "disk full" whenever
  // store_ok_ is false. The clock callback returns a fixed time, so stored lines can be compared
  // exactly.
  RouterTest()
      : router_(
            Data(R"({"version":"3.1"})", R"([{"uid":"m1"}])"), StaticFiles(),
            [this](std::string_view line, std::string* error) {
              // The line is recorded before the outcome is decided, so a failed store still
              // appears in reports_.
              reports_.emplace_back(line);
              if (!store_ok_) *error = "disk full";
              return store_ok_;
            },
            [] { return std::string("2026-12-12T22:00:00Z"); }) {}

  ServiceResponse Run(std::string method, std::string path, std::string query,
                      std::string type, std::string body) {
    return router_.Handle({std::move(method), std::move(path), std::move(query), std::move(type),
                           std::move(body)});
  }

  // router_ is constructed before reports_ and store_ok_. This is harmless because its callbacks
  // capture this and read those members only when a request is handled, after construction.
  ServiceRouter router_;
  std::vector<std::string> reports_;
  bool store_ok_ = true;
};

TEST_F(RouterTest, ValidationTable) {
  struct Case {
    const char* method;
    const char* path;
    const char* query;
    const char* type;
    std::string body;
    int status;
  };
  // Traced from the rows: a known path with the wrong method is 405, even for /static/ with no
  // files loaded, and an unknown path is 404. Repeated or unknown fields, empty pairs, a trailing
  // '&' and a key without '=' are 400. So are bad percent escapes, decoded bytes that are not
  // valid UTF-8, and NUL. The 413 body is kMaxBody + 5 bytes. Only the two valid event2 rows reach
  // the store.
  const std::vector<Case> cases = {
      // What the viewer sends.
      {"GET", "/api/update", "device=Linux", "", "", 200},
      {"POST", "/api/message", "", kForm, "app_id=a&uid=b&device_id=c&last_seen_uid=d&os=Linux", 200},
      {"POST", "/api/message", "", kForm, "", 200},  // every field empty, so none sent
      {"POST", "/api/event2", "", kForm, "uid=a&view=Main&event=Open&data=%7B%7D", 200},
      {"POST", "/api/event2", "", "Application/X-WWW-Form-Urlencoded; charset=utf-8", "uid=a", 200},
      // Unknown paths and methods.
      {"GET", "/api/nothing", "", "", "", 404},
      {"GET", "/update", "device=Linux", "", "", 404},
      {"GET", "/api/../etc/passwd", "", "", "", 404},
      {"POST", "/api/update", "device=Linux", kForm, "", 405},
      {"GET", "/api/message", "", "", "", 405},
      {"DELETE", "/api/event2", "", "", "", 405},
      {"POST", "/static/a.png", "", kForm, "", 405},
      // The update query.
      {"GET", "/api/update", "", "", "", 400},
      {"GET", "/api/update", "device=", "", "", 400},
      {"GET", "/api/update", "device=Linux&x=1", "", "", 400},
      {"GET", "/api/update", "device=Linux&device=Linux", "", "", 400},
      {"GET", "/api/update", "device=Linux", "", "body", 400},
      // Form bodies.
      {"POST", "/api/event2", "", "application/json", "uid=a", 415},
      {"POST", "/api/event2", "", "", "uid=a", 415},
      {"POST", "/api/event2", "", kForm, "uid=a&file=/etc/passwd", 400},
      {"POST", "/api/event2", "", kForm, "uid=a&uid=b", 400},
      {"POST", "/api/event2", "", kForm, "uid=a&&view=b", 400},
      {"POST", "/api/event2", "", kForm, "uid", 400},
      {"POST", "/api/event2", "", kForm, "uid=a&", 400},
      {"POST", "/api/event2", "", kForm, "uid=%4", 400},
      {"POST", "/api/event2", "", kForm, "uid=%zz", 400},
      {"POST", "/api/event2", "", kForm, "uid=%C3", 400},     // cut UTF-8 sequence
      {"POST", "/api/event2", "", kForm, "uid=%C0%AF", 400},  // overlong '/'
      {"POST", "/api/event2", "", kForm, "uid=%ED%A0%80", 400},  // surrogate
      {"POST", "/api/event2", "", kForm, "uid=a%00b", 400},
      {"POST", "/api/message", "x=1", kForm, "uid=a", 400},
      {"POST", "/api/message", "", kForm, "uid=a&view=Main", 400},  // event2's field
      {"POST", "/api/event2", "", kForm, "data=" + std::string(ServiceRouter::kMaxBody, 'a'), 413},
  };
  // The body is cut to 60 characters in the failure message because the 413 case is larger than
  // kMaxBody.
  for (const Case& c : cases) {
    const ServiceResponse answer = Run(c.method, c.path, c.query, c.type, c.body);
    EXPECT_EQ(answer.status, c.status)
        << c.method << " " << c.path << "?" << c.query << " [" << c.type << "] "
        << c.body.substr(0, 60);
  }
  // Only the valid event2 requests were stored.
  EXPECT_EQ(reports_.size(), 2u);
}

TEST_F(RouterTest, AnswersComeFromTheDataFileAsTheyStand) {
  // The update answer comes from shared_body, not from body, and is labelled as UTF-8 JSON.
  const ServiceResponse update = Run("GET", "/api/update", "device=Linux", "", "");
  ASSERT_TRUE(update.shared_body);
  EXPECT_EQ(*update.shared_body, R"({"version":"3.1"})");
  EXPECT_EQ(update.content_type, "application/json; charset=utf-8");
  // A second message request is compared by pointer, not by text, to show both answers share one
  // string.
  const ServiceResponse messages = Run("POST", "/api/message", "", kForm, "uid=x");
  ASSERT_TRUE(messages.shared_body);
  EXPECT_EQ(*messages.shared_body, R"([{"uid":"m1"}])");
  // Every answer is the one text, not a copy of it.
  EXPECT_EQ(Run("POST", "/api/message", "", kForm, "uid=y").shared_body, messages.shared_body);
}

// Traced example: %7B, %22, %3A and %2C decode to {, ", : and a comma, and '+' decodes to a space.
// The data field becomes {"ID":"x y","Log":""} and is embedded as JSON. The fields come in the
// order time, uid, view, event, data.
TEST_F(RouterTest, ReportLineHoldsTheDecodedFieldsAndEmbedsJsonData) {
  ASSERT_EQ(Run("POST", "/api/event2", "", kForm,
                "uid=app&view=Main&event=Open&data=%7B%22ID%22%3A%22x+y%22%2C%22Log%22%3A%22%22%7D")
                .status,
            200);
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_EQ(reports_[0],
            R"({"time":"2026-12-12T22:00:00Z","uid":"app","view":"Main","event":"Open",)"
            R"("data":{"ID":"x y","Log":""}})");
}

// Missing fields are written as null. Data that is not JSON, or that nests as deep as the 100
// levels here, is stored as a JSON string instead. Other fields are always strings, with quotes
// and line feeds escaped.
TEST(ReportLineTest, DataThatIsNotModestJsonStaysAString) {
  struct Case {
    FormFields fields;
    std::string line;
  };
  const std::string deep = std::string(100, '[') + std::string(100, ']');
  const std::vector<Case> cases = {
      {{{"data", "not json"}}, R"({"time":"T","uid":null,"view":null,"event":null,"data":"not json"})"},
      {{{"data", "{\"a\":"}}, R"({"time":"T","uid":null,"view":null,"event":null,"data":"{\"a\":"})"},
      {{{"data", deep}}, R"({"time":"T","uid":null,"view":null,"event":null,"data":")" + deep + "\"}"},
      {{{"uid", "\"q\"\n"}}, R"({"time":"T","uid":"\"q\"\n","view":null,"event":null,"data":null})"},
  };
  for (const Case& c : cases) EXPECT_EQ(ServiceRouter::ReportLine(c.fields, "T"), c.line);
}

// Valid data is copied byte for byte: duplicate keys, -0, 1e400, long integers, escapes and spaces
// all stay. Each CR and each LF becomes one space, so ":\r\n1" turns into ":  1" with two spaces.
TEST(ReportLineTest, JsonDataIsStoredAsTheClientSentIt) {
  struct Case {
    std::string data;
    std::string stored;
  };
  const std::vector<Case> cases = {
      {R"({"a":1,"a":2})", R"({"a":1,"a":2})"},  // a parser keeps one of the two
      {"-0", "-0"},
      {"1e400", "1e400"},  // a double would make it null
      {"[1e300,0.10,1E2,12345678901234567890123]", "[1e300,0.10,1E2,12345678901234567890123]"},
      {R"({"s":"\u00e9\/"})", R"({"s":"\u00e9\/"})"},
      {" { \"a\" : [ ] } ", " { \"a\" : [ ] } "},
      // Line breaks stand only between tokens; they would split the report's line.
      {"{\"a\":\r\n1,\n\"b\":2}", "{\"a\":  1, \"b\":2}"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ServiceRouter::ReportLine({{"data", c.data}}, "T"),
              R"({"time":"T","uid":null,"view":null,"event":null,"data":)" + c.stored + "}")
        << c.data;
  }
}

// When the store fails, the status is 500. The cause is "report not stored: " followed by the
// callback's own error, and the body leaves that error out.
TEST_F(RouterTest, AReportThatCannotBeStoredIs500) {
  store_ok_ = false;
  const ServiceResponse answer = Run("POST", "/api/event2", "", kForm, "uid=a");
  EXPECT_EQ(answer.status, 500);
  // The cause is for the operator's log; the client is told only that the report was lost.
  EXPECT_EQ(answer.cause, "report not stored: disk full");
  EXPECT_EQ(answer.body, "report not stored\n");
}

TEST(StaticFilesTest, OnlyPlainNamesOfTheFolderAreServed) {
  char dir_template[] = "/tmp/vantrel-static-XXXXXX";
  ASSERT_NE(mkdtemp(dir_template), nullptr);
  const std::string dir = dir_template;
  // Links are never followed, even to a file of the folder; a FIFO is not waited on.
  ASSERT_EQ(system(("printf PNG > " + dir + "/a.png && printf secret > " + dir +
                    "/.hidden && mkdir " + dir + "/sub && printf x > " + dir + "/sub/b.png" +
                    " && printf root > " + dir + ".outside && ln -s " + dir + ".outside " + dir +
                    "/passwd.txt && ln -s a.png " + dir + "/alias.png && mkfifo " + dir +
                    "/pipe.png")
                       .c_str()),
            0);
  std::string error;
  std::optional<StaticFiles> files = StaticFiles::Load(dir, &error);
  ASSERT_TRUE(files) << error;
  // The store and clock callbacks are never reached by GET /static requests, so they only fill the
  // constructor.
  ServiceRouter router(
      Data("{}", "[]"), std::move(*files), [](std::string_view, std::string*) { return true; },
      [] { return std::string(); });
  struct Case {
    const char* path;
    int status;
  };
  for (const Case& c : std::vector<Case>{{"/static/a.png", 200},
                                         {"/static/.hidden", 404},
                                         {"/static/sub/b.png", 404},
                                         {"/static/sub", 404},
                                         {"/static/../a.png", 404},
                                         {"/static/", 404},
                                         {"/static/missing.png", 404},
                                         {"/static/passwd.txt", 404},
                                         {"/static/alias.png", 404},
                                         {"/static/pipe.png", 404}}) {
    EXPECT_EQ(router.Handle({"GET", c.path, "", "", ""}).status, c.status) << c.path;
  }
  // Sent from the file as it is when asked for: no copy is made ahead.
  ASSERT_EQ(system(("printf PNG2 > " + dir + "/a.png").c_str()), 0);
  // a.png was rewritten to four bytes after Load, yet the answer carries an open file whose size
  // and contents are the new ones.
  const ServiceResponse png = router.Handle({"GET", "/static/a.png", "", "", ""});
  ASSERT_TRUE(png.file);
  ASSERT_EQ(png.file->size(), 4u);
  // The buffer is zeroed, so the four bytes read are followed by NUL and EXPECT_STREQ can compare
  // them.
  char content[8] = {};
  EXPECT_EQ(pread(png.file->fd(), content, sizeof content, 0), 4);
  EXPECT_STREQ(content, "PNG2");
  EXPECT_EQ(png.content_type, "image/png");
  // A link put in place of a listed file is not followed.
  ASSERT_EQ(system(("rm " + dir + "/a.png && ln -s " + dir + ".outside " + dir + "/a.png").c_str()),
            0);
  // a.png is now a link, and it is refused when requested, even though Load listed it as a plain
  // file.
  EXPECT_EQ(router.Handle({"GET", "/static/a.png", "", "", ""}).status, 404);
  // Load fails on a folder that does not exist.
  EXPECT_FALSE(StaticFiles::Load(dir + "/none", &error));
  ASSERT_EQ(system(("rm -rf " + dir + " " + dir + ".outside").c_str()), 0);
}

}  // namespace
}  // namespace service
