/*
 * Drives TVantrelURLAPI against a local HTTP server whose routes each provoke one outcome: a
 * chosen status, redirects, large headers or bodies, slow chunked bodies, and credential checks.
 * The fixture creates a temporary root and registers the routes, leaving the downloads folder
 * under the root uncreated. NewClient wires OnDone and OnProgress into done_ and reports_, and Run
 * clears both, starts one OpenURL and runs the main loop until the completion arrives. In these
 * tests check_only sends just a HEAD request, while a download sends a HEAD check and then a GET,
 * writing the body into the folder. The tests then inspect the error kind, status, ErrorCause, the
 * files left behind and the timing of progress reports.
 */
#include "online/vantrel_url_api.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/file_util.h"
#include "base/http_client.h"
#include "base/main_loop.h"
#include "disk_full_test_util.h"
#include "file_listing_test_util.h"
#include "main_loop_test_util.h"
#include "net_test_util.h"
#include "online/url_texts.h"

namespace online {
namespace {

using namespace std::chrono_literals;
using test_util::TestServer;

// The .invalid domain is reserved and never resolves; the check pass reports it as kind 4.
const std::string kUnresolvable = "http://" + std::string(70, 'a') + ".invalid/";

// Builds "[1,1,...,1]" no longer than size. For example, size 5000: the loop stops once the length
// reaches 4997 (the length stays odd), and the closing "1]" makes 4999 bytes; 200000 gives 199999.
std::string JsonDocument(size_t size) {
  std::string text = "[";
  while (text.size() + 3 < size) text += "1,";
  text += "1]";
  return text;
}

// One OnProgress call, time-stamped so the interval between reports can be checked.
struct Report {
  std::chrono::steady_clock::time_point at;
  int32_t percent;
  int64_t bytes;
};

// kind starts at -1 and done at false until OnDone fills the whole record.
struct Done {
  bool done = false;
  std::string url;
  int32_t status = 0, kind = -1;
};

class VantrelURLAPITest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { base::InitHttp(); }

  void SetUp() override {
    base::MarkMainThread();
    ASSERT_TRUE(base::MakeTempDirectory("url-api-", &root_).ok());
    // The trailing slash matters to the tests that build file paths by appending names. The folder
    // itself is not created here.
    folder_ = root_ + "/downloads/";
    httplib::Server& s = server_.server();
    // HEAD requests reach these Get handlers too, which is why some of them look at req.method.
    s.Get(R"(/status/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
      res.status = std::stoi(req.matches[1]);
    });
    s.Get("/doc.json", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(JsonDocument(5000), "application/json");
    });
    s.Get("/page.html", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("<!doctype html><html>" + std::string(3000, ' ') + "</html>", "text/html");
    });
    // Records the method and both connection headers of each request, under the mutex because
    // handlers run on server threads.
    s.Get("/headers.json", [this](const httplib::Request& req, httplib::Response& res) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        requests_.push_back(req.method + " Connection: " + req.get_header_value("Connection") +
                            " Keep-Alive: " + req.get_header_value("Keep-Alive"));
      }
      res.set_content("[]", "application/json");
    });
    // The check passes; the download's answer brings 1 MB of headers.
    s.Get("/big-header.json", [](const httplib::Request& req, httplib::Response& res) {
      if (req.method == "GET") res.set_header("X-Big", std::string(1 << 20, 'h'));
      res.set_content("[]", "application/json");
    });
    s.Get("/large.json", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(JsonDocument(200000), "application/json");
    });
    // The HEAD check succeeds, but the GET is refused with 404.
    s.Get("/get-missing", [](const httplib::Request& req, httplib::Response& res) {
      res.status = req.method == "HEAD" ? 200 : 404;
    });
    s.Get("/private", [this](const httplib::Request& req, httplib::Response& res) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        authorizations_.push_back(req.get_header_value("Authorization"));
      }
      // Only one exact Basic header is accepted; every Authorization value received is recorded,
      // empty when absent.
      res.status = req.get_header_value("Authorization") == "Basic dTpw" ? 200 : 401;
      res.set_content("{}", "application/json");
    });
    // /hop/N makes N redirects before answering. /hop/10 still succeeds, but /hop/11 ends as kind
    // 1 with status 302, so ten redirects are followed and no more.
    s.Get(R"(/hop/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
      const int left = std::stoi(req.matches[1]);
      if (left == 0) res.set_content("[]", "application/json");
      else res.set_redirect("/hop/" + std::to_string(left - 1), 302);
    });
    // `count` chunks of 100 bytes of a JSON array, `gap_ms` apart.
    s.Get("/slow.json", [](const httplib::Request& req, httplib::Response& res) {
      const int count = std::stoi(req.get_param_value("count"));
      const int gap = std::stoi(req.get_param_value("gap_ms"));
      // The declared length is count*100. Only the first chunk holds '[', and the gap is slept
      // before every later chunk, so count=3 with gap_ms=3000 stalls twice for 3 s.
      res.set_content_provider(
          static_cast<size_t>(count) * 100, "application/json",
          [gap](size_t offset, size_t, httplib::DataSink& sink) {
            if (offset != 0) std::this_thread::sleep_for(std::chrono::milliseconds(gap));
            std::string chunk(100, ' ');
            if (offset == 0) chunk[0] = '[';
            return sink.write(chunk.data(), chunk.size());
          });
    });
    server_.Start();
  }

  void TearDown() override {
    // The server is stopped before the folder is removed, so no handler runs while files
    // disappear.
    server_.Stop();
    base::RemoveRecursively(root_);
  }

  std::unique_ptr<TVantrelURLAPI> NewClient() {
    auto api = std::make_unique<TVantrelURLAPI>(folder_);
    // Only the last completion is kept, and Run resets it before each transfer.
    api->OnDone = [this](const std::string& url, int32_t status, int32_t kind) {
      done_ = {true, url, status, kind};
    };
    api->OnProgress = [this](const DownloadBody*, int32_t percent, int64_t bytes) {
      reports_.push_back({std::chrono::steady_clock::now(), percent, bytes});
    };
    return api;
  }

  Done Run(TVantrelURLAPI& api, const std::string& url, bool check_only) {
    done_ = {};
    reports_.clear();
    api.OpenURL(url, check_only);
    // The main loop must run for the completion to arrive, and the client must no longer be
    // running once it has.
    EXPECT_TRUE(test_util::RunLoopUntil([this] { return done_.done; })) << url;
    EXPECT_FALSE(api.Running());
    return done_;
  }

  std::vector<std::string> FilesInFolder() { return test_util::FolderEntries(folder_); }

  std::string root_, folder_;
  TestServer server_;
  Done done_;
  std::vector<Report> reports_;
  std::mutex mutex_;
  std::vector<std::string> authorizations_;
  std::vector<std::string> requests_;
};

TEST_F(VantrelURLAPITest, CheckPassReportsEveryKind) {
  auto api = NewClient();
  const std::string port = std::to_string(server_.port());
  struct Case {
    std::string url;
    int32_t kind, status;
  } cases[] = {
      {server_.Url("/status/200"), 0, 200},
      {server_.Url("/status/204"), 0, 204},
      {server_.Url("/status/401"), 1, 401},
      {server_.Url("/status/404"), 1, 404},
      {server_.Url("/status/405"), 1, 405},
      {server_.Url("/status/408"), 1, 408},
      {server_.Url("/status/500"), 1, 500},
      {server_.Url("/hop/10"), 0, 200},
      {server_.Url("/hop/11"), 1, 302},
      {"HTTPS://127.0.0.1:" + port + "/status/200", 2, 0},
      {"Http://127.0.0.1:" + port + "/status/200", 2, 0},
      {"127.0.0.1:" + port + "/status/200", 2, 0},
      {"ftp://127.0.0.1/x", 2, 0},
      {"", 2, 0},
      {"http://127.0.0.1:" + port + "/a\nb", 2, 0},
      {"http://127.0.0.1:" + port + "/a b", 2, 0},
      // The host that credentials are looked up by must be the host the request goes to.
      {"http://localhost:" + port + "?@127.0.0.1/status/200", 2, 0},
      {"  " + server_.Url("/status/200") + "\n", 0, 200},
      {kUnresolvable, 4, 0},
      {"http://127.0.0.1:" + std::to_string(test_util::ClosedPort()) + "/", 5, 0},
  };
  for (const Case& c : cases) {
    Done done = Run(*api, c.url, true);
    EXPECT_EQ(done.kind, c.kind) << c.url;
    EXPECT_EQ(done.status, c.status) << c.url;
    EXPECT_EQ(api->ErrorKind, c.kind) << c.url;
    EXPECT_EQ(api->Status, c.status) << c.url;
    EXPECT_EQ(done.url, c.url);
  }
  {
    // A reply that is not HTTP counts as kind 5, the same as a refused connection.
    test_util::RawServer garbage("no http here\r\n\r\n");
    Done done = Run(*api, "http://127.0.0.1:" + std::to_string(garbage.port()) + "/", true);
    EXPECT_EQ(done.kind, 5);
    EXPECT_EQ(URLErrorText(done.kind, done.status), "Cannot connect.");
  }
  // A check pass reports no progress and leaves no file.
  EXPECT_TRUE(reports_.empty());
  EXPECT_TRUE(FilesInFolder().empty());
}

TEST_F(VantrelURLAPITest, SendsTheCredentialsItHolds) {
  auto api = NewClient();
  api->AuthType = vuaBasic;
  api->Username = "u";
  api->Password = "p";
  EXPECT_EQ(Run(*api, server_.Url("/private"), true).kind, 0);
  api->Password = "wrong";
  Done denied = Run(*api, server_.Url("/private"), true);
  EXPECT_EQ(denied.kind, 1);
  EXPECT_EQ(URLErrorText(denied.kind, denied.status), "Access denied. (Error 401)");
  api->AuthType = vuaBearer;
  api->Bearer = "tok";
  Run(*api, server_.Url("/private"), true);
  api->AuthType = vuaNone;
  // With vuaNone no Authorization header is sent, which is recorded as "".
  Run(*api, server_.Url("/private"), true);
  // A secret holding a line break never reaches a header.
  api->AuthType = vuaBearer;
  api->Bearer = "tok\r\nX-Evil: 1";
  // A Bearer value containing CR/LF is rejected as kind 2 before any request is made, so only four
  // Authorization values were recorded.
  EXPECT_EQ(Run(*api, server_.Url("/private"), true).kind, 2);
  std::lock_guard<std::mutex> lock(mutex_);
  // One entry for each request that reached the server, in order.
  EXPECT_EQ(authorizations_,
            (std::vector<std::string>{"Basic dTpw", "Basic dTp3cm9uZw==", "Bearer tok", ""}));
}

// The check's connection is closed after it; the download asks to keep its own.
TEST_F(VantrelURLAPITest, EachRequestSaysWhatBecomesOfItsConnection) {
  auto api = NewClient();
  // Only the download (false) sends two requests, a HEAD check and then the GET, so both
  // connection behaviours are logged.
  ASSERT_EQ(Run(*api, server_.Url("/headers.json"), false).kind, 0);
  std::lock_guard<std::mutex> lock(mutex_);
  EXPECT_EQ(requests_,
            (std::vector<std::string>{"HEAD Connection: Close Keep-Alive: ",
                                      "GET Connection: Keep-Alive Keep-Alive: timeout=30"}));
}

// A failure the error kind does not explain names its cause: an oversized answer, a full disk.
TEST_F(VantrelURLAPITest, FailuresNameTheirCause) {
  auto api = NewClient();
  {
    test_util::RawServer big("HTTP/1.1 200 OK\r\nX-Big: " + std::string(1 << 20, 'h') +
                             "\r\nContent-Length: 2\r\n\r\n[]");
    // A 1 MB header line in an otherwise valid 200 answer yields kURLHttpStatus with status 200,
    // and the cause names the oversized headers, which are not local.
    Done check = Run(*api, "http://127.0.0.1:" + std::to_string(big.port()) + "/d.json", true);
    EXPECT_EQ(check.kind, kURLHttpStatus);
    EXPECT_EQ(check.status, 200);
    EXPECT_EQ(api->ErrorCause, kHeadersTooLargeCause);
    EXPECT_FALSE(api->ErrorCauseIsLocal);
  }
  // Here the HEAD check passes and only the GET's answer brings the 1 MB header.
  EXPECT_EQ(Run(*api, server_.Url("/big-header.json"), false).kind, kURLHttpStatus);
  EXPECT_EQ(api->ErrorCause, kHeadersTooLargeCause);
  EXPECT_FALSE(api->ErrorCauseIsLocal);

  {
    // The body does not fit: a tiny file system where the test may mount one, else a file-size
    // limit of the process.
    testing_util::TinyTmpfs tmpfs(folder_.substr(0, folder_.size() - 1));
    {
      std::optional<testing_util::FileSizeLimit> limit;
      // 64 KiB is far below the 199999 bytes of large.json, so the write fails partway.
      if (!tmpfs.mounted()) limit.emplace(64 * 1024);
      EXPECT_EQ(Run(*api, server_.Url("/large.json"), false).kind, kURLHttpStatus);
    }
    // The cause ends with the system's error text for whichever limit applied.
    const std::string reason = tmpfs.mounted() ? "No space left on device" : "File too large";
    EXPECT_EQ(api->ErrorCause, "cannot write " + folder_ + "large.json: " + reason);
    EXPECT_TRUE(api->ErrorCauseIsLocal);
    // The failed write leaves no partial file.
    EXPECT_TRUE(FilesInFolder().empty());
  }
  // A successful run clears the previous cause and its local flag.
  EXPECT_EQ(Run(*api, server_.Url("/doc.json"), false).kind, 0);
  EXPECT_EQ(api->ErrorCause, "");
  EXPECT_FALSE(api->ErrorCauseIsLocal);
}

TEST_F(VantrelURLAPITest, DownloadWritesAPrivateFileAndReportsTheEnd) {
  auto api = NewClient();
  Done done = Run(*api, server_.Url("/doc.json"), false);
  EXPECT_EQ(done.kind, 0);
  EXPECT_EQ(done.status, 200);
  EXPECT_EQ(api->FileName, folder_ + "doc.json");
  std::string content;
  ASSERT_TRUE(base::ReadFileToString(api->FileName, &content).ok());
  EXPECT_EQ(content, JsonDocument(5000));
  struct stat info {};
  ASSERT_EQ(stat(api->FileName.c_str(), &info), 0);
  // The file is written with mode 0600 and the folder it creates has mode 0700.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  ASSERT_EQ(stat(folder_.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_EQ(FilesInFolder(), std::vector<std::string>{"doc.json"});
  ASSERT_FALSE(reports_.empty());
  // The final progress report is 100 percent with the full 4999 bytes.
  EXPECT_EQ(reports_.back().percent, 100);
  EXPECT_EQ(reports_.back().bytes, static_cast<int64_t>(content.size()));
}

TEST_F(VantrelURLAPITest, TheDownloadFolderIsMadePrivateAndNeverALink) {
  auto api = NewClient();
  ASSERT_TRUE(base::CreateDirectories(folder_).ok());
  // A folder that already exists with mode 0755 is tightened to 0700 by the download.
  ASSERT_EQ(chmod(folder_.c_str(), 0755), 0);
  ASSERT_EQ(Run(*api, server_.Url("/doc.json"), false).kind, 0);
  struct stat info {};
  ASSERT_EQ(stat(folder_.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  // A link planted in its place is not written through.
  const std::string elsewhere = root_ + "/elsewhere";
  ASSERT_TRUE(base::CreateDirectories(elsewhere).ok());
  ASSERT_TRUE(base::RemoveRecursively(folder_).ok());
  // The downloads path is now a symbolic link to another directory, which the client refuses to
  // use.
  ASSERT_EQ(symlink(elsewhere.c_str(), (root_ + "/downloads").c_str()), 0);
  EXPECT_NE(Run(*api, server_.Url("/doc.json"), false).kind, 0);
  EXPECT_EQ(api->ErrorCause, "cannot use folder " + folder_ + ": Not a directory");
  EXPECT_TRUE(api->ErrorCauseIsLocal);
  EXPECT_TRUE(FilesInFolder().empty());
}

TEST_F(VantrelURLAPITest, FailedDownloadSaysSoAndKeepsThePreviousCopy) {
  auto api = NewClient();
  // HEAD passes, GET is refused: no file at all.
  Done done = Run(*api, server_.Url("/get-missing"), false);
  EXPECT_NE(done.kind, 0);
  EXPECT_TRUE(FilesInFolder().empty());

  // Three chunks 1 ms apart succeed, leaving a 300-byte slow.json as the previous copy.
  ASSERT_EQ(Run(*api, server_.Url("/slow.json?count=3&gap_ms=1"), false).kind, 0);
  std::string previous;
  ASSERT_TRUE(base::ReadFileToString(folder_ + "slow.json", &previous).ok());
  // The same URL again, stalling longer than the idle limit.
  api->TransferLimits.idle = 1000ms;
  // Each 3000 ms gap exceeds the 1000 ms idle limit. The stall is reported as kind 1 with the 200
  // already received, and the old file stays untouched.
  done = Run(*api, server_.Url("/slow.json?count=3&gap_ms=3000"), false);
  EXPECT_EQ(done.kind, 1);
  EXPECT_EQ(done.status, 200);
  std::string after;
  ASSERT_TRUE(base::ReadFileToString(folder_ + "slow.json", &after).ok());
  EXPECT_EQ(after, previous);
  EXPECT_EQ(FilesInFolder(), std::vector<std::string>{"slow.json"});
  // Slow but flowing: longer in all than the idle limit, never idle that long.
  done = Run(*api, server_.Url("/slow.json?count=8&gap_ms=300"), false);
  EXPECT_EQ(done.kind, 0);
  EXPECT_EQ(*base::FileSize(folder_ + "slow.json"), 800u);
}

TEST_F(VantrelURLAPITest, ProgressComesAtMostOnceASecondAndEndsAtAHundred) {
  auto api = NewClient();
  // Thirteen chunks give 1300 bytes over about 3 s (twelve gaps of 250 ms).
  Done done = Run(*api, server_.Url("/slow.json?count=13&gap_ms=250"), false);
  ASSERT_EQ(done.kind, 0);
  ASSERT_GE(reports_.size(), 2u);
  // The last report is skipped because the final 100-percent report need not wait a full interval.
  // Percent is integer math, so 500 bytes gives 500*100/1300 = 38.
  for (size_t i = 1; i + 1 < reports_.size(); ++i) {
    EXPECT_GE(reports_[i].at - reports_[i - 1].at, 950ms) << i;
    EXPECT_GE(reports_[i].bytes, reports_[i - 1].bytes);
    EXPECT_EQ(reports_[i].percent, reports_[i].bytes * 100 / 1300);
  }
  EXPECT_EQ(reports_.back().percent, 100);
  EXPECT_EQ(reports_.back().bytes, 1300);
}

TEST_F(VantrelURLAPITest, CancelAbortsAndRemovesThePartialFile) {
  auto api = NewClient();
  bool cancelled = false;
  api->OnCancel = [&] { cancelled = true; };
  // Reports every 100 ms, so one arrives long before the roughly 5 s body ends.
  api->TransferLimits.progress_interval = 100ms;
  done_ = {};
  api->OpenURL(server_.Url("/slow.json?count=100&gap_ms=50"), false);
  ASSERT_TRUE(test_util::RunLoopUntil([this] { return !reports_.empty(); }));
  // Under way: the body goes to a private ".part" file beside the final name.
  const std::vector<std::string> partial = FilesInFolder();
  ASSERT_EQ(partial.size(), 1u);
  EXPECT_EQ(partial[0].rfind("slow.json.", 0), 0u) << partial[0];
  EXPECT_EQ(partial[0].substr(partial[0].size() - 5), ".part");
  struct stat info {};
  // lstat confirms the partial file is a regular file, not a link, with mode 0600.
  ASSERT_EQ(lstat((folder_ + partial[0]).c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  // Cancel calls OnCancel and clears Running at once, without waiting for the worker.
  api->Cancel();
  EXPECT_TRUE(cancelled);
  EXPECT_FALSE(api->Running());
  const size_t reports = reports_.size();
  // The worker ends on its own and takes its partial file with it; its completion is dropped.
  ASSERT_TRUE(test_util::RunLoopUntil([this] { return FilesInFolder().empty(); }));
  test_util::RunLoopFor(300ms);
  EXPECT_FALSE(done_.done);
  EXPECT_EQ(reports_.size(), reports);
  // The client is free for the next transfer at once.
  EXPECT_EQ(Run(*api, server_.Url("/doc.json"), true).kind, 0);
}

TEST_F(VantrelURLAPITest, AClientDestroyedMidTransferHearsNothingMore) {
  auto api = NewClient();
  api->TransferLimits.progress_interval = 100ms;
  done_ = {};
  api->OpenURL(server_.Url("/slow.json?count=100&gap_ms=50"), false);
  ASSERT_TRUE(test_util::RunLoopUntil([this] { return !reports_.empty(); }));
  // Destroying the client mid-transfer must stop all further OnDone and OnProgress calls, checked
  // below after the worker has removed its partial file.
  api.reset();
  const size_t reports = reports_.size();
  // The worker ends on its own and takes its partial file with it.
  ASSERT_TRUE(test_util::RunLoopUntil([this] { return FilesInFolder().empty(); }));
  test_util::RunLoopFor(300ms);
  EXPECT_FALSE(done_.done);
  EXPECT_EQ(reports_.size(), reports);
}

TEST_F(VantrelURLAPITest, StoppingAllTransfersWaitsForTheirPartialFilesToGo) {
  auto api = NewClient();
  api->TransferLimits.progress_interval = 100ms;
  done_ = {};
  api->OpenURL(server_.Url("/slow.json?count=100&gap_ms=50"), false);
  ASSERT_TRUE(test_util::RunLoopUntil([this] { return !reports_.empty() && !FilesInFolder().empty(); }));
  // The way out runs no main loop: a worker waiting for its progress handler is let go too.
  EXPECT_TRUE(StopURLTransfers(10s));
  EXPECT_TRUE(FilesInFolder().empty());
  test_util::RunLoopFor(300ms);
  EXPECT_FALSE(done_.done);
  // Nothing left to wait for.
  EXPECT_TRUE(StopURLTransfers(0ms));
}

TEST_F(VantrelURLAPITest, ANewTransferSupersedesARunningOne) {
  auto api = NewClient();
  std::vector<std::string> completions;
  api->OnDone = [&](const std::string& url, int32_t, int32_t kind) {
    completions.push_back(url + " " + std::to_string(kind));
  };
  api->OpenURL(server_.Url("/slow.json?count=100&gap_ms=50"), false);
  // The second OpenURL supersedes the first, so only doc.json completes and the slow transfer
  // reports nothing.
  api->OpenURL(server_.Url("/doc.json"), false);
  ASSERT_TRUE(test_util::RunLoopUntil([&] { return !completions.empty(); }));
  test_util::RunLoopFor(300ms);
  EXPECT_EQ(completions, std::vector<std::string>{server_.Url("/doc.json") + " 0"});
  // The superseded worker removes its partial file on its own, so the folder is waited on until
  // only doc.json is left.
  ASSERT_TRUE(test_util::RunLoopUntil([this] { return FilesInFolder().size() == 1; }));
  EXPECT_EQ(FilesInFolder(), std::vector<std::string>{"doc.json"});
}

TEST_F(VantrelURLAPITest, ARefusedSniffStopsTheDownloadAndKeepsItsVerdict) {
  auto api = NewClient();
  TVantrelURLAPI* client = api.get();
  std::vector<SniffVerdict> verdicts;
  api->OnProgress = [&](const DownloadBody* body, int32_t, int64_t) {
    // The sniff runs on the first progress report. On kNotJSON the handler sets the kind and
    // aborts from inside the callback, so exactly one verdict is recorded.
    verdicts.push_back(SniffJSON(*body));
    if (verdicts.back() == SniffVerdict::kNotJSON) {
      client->ErrorKind = kURLInvalidJSON;
      client->AbortFromProgress();
    }
  };
  Done done = Run(*api, server_.Url("/page.html"), false);
  EXPECT_EQ(verdicts, std::vector<SniffVerdict>{SniffVerdict::kNotJSON});
  // The kind set by the handler survives the abort instead of being overwritten.
  EXPECT_EQ(api->ErrorKind, kURLInvalidJSON);
  EXPECT_NE(done.kind, 0);
  EXPECT_TRUE(FilesInFolder().empty());
}

TEST(SniffJSONTest, Table) {
  // Received is the full length, but Head keeps only the first 1024 bytes, as a download would.
  auto body = [](std::string text) {
    DownloadBody b;
    b.Received = static_cast<int64_t>(text.size());
    b.Head = text.substr(0, 1024);
    return b;
  };
  const std::string pad(2000, 'x');
  struct Case {
    std::string text;
    SniffVerdict verdict;
  } cases[] = {
      {"[1]", SniffVerdict::kLater},
      {std::string(1023, ' '), SniffVerdict::kLater},
      {"[" + pad, SniffVerdict::kJSON},
      {"{" + pad, SniffVerdict::kJSON},
      {" \t\r\n[" + pad, SniffVerdict::kJSON},
      {"\x01\x1f{" + pad, SniffVerdict::kJSON},
      {"\xEF\xBB\xBF[" + pad, SniffVerdict::kJSON},
      {"\xEF\xBB\xBF  {" + pad, SniffVerdict::kJSON},
      {"<html>" + pad, SniffVerdict::kNotJSON},
      {std::string("\0[", 2) + pad, SniffVerdict::kNotJSON},
      {"\"text\"" + pad, SniffVerdict::kNotJSON},
      {std::string(1024, ' ') + "[" + pad, SniffVerdict::kNotJSON},
  };
  for (const Case& c : cases) EXPECT_EQ(SniffJSON(body(c.text)), c.verdict) << c.text.substr(0, 8);
  EXPECT_EQ(StreamHeadText(body("0123456789")), "0123456789");
  // StreamHeadText never returns more than the 1024-byte head.
  EXPECT_EQ(StreamHeadText(body(std::string(5000, 'a'))).size(), 1024u);
}

TEST(VantrelURLAPISetURLTest, TrimsBlanksAndControlBytes) {
  TVantrelURLAPI api("/unused/");
  // Blanks and control bytes are trimmed from both ends; the folder given to the constructor is
  // not touched here.
  api.SetURL("  http://a/b \t\n");
  EXPECT_EQ(api.URL, "http://a/b");
  api.SetURL("\x01http://c\x1f");
  EXPECT_EQ(api.URL, "http://c");
}

TEST(VantrelURLAPITlsTest, CertificatesAreVerified) {
  base::InitHttp();
  base::MarkMainThread();
  std::string root;
  ASSERT_TRUE(base::MakeTempDirectory("url-tls-", &root).ok());
  const auto certs = test_util::MakeTestCertificates(root);
  TestServer tls(certs.cert_file, certs.key_file);
  tls.server().Get("/doc.json", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("[1]", "application/json");
  });
  tls.Start();
  TVantrelURLAPI api(root + "/d/");
  Done done;
  api.OnDone = [&](const std::string&, int32_t status, int32_t kind) { done = {true, "", status, kind}; };
  // Without ca_file the test certificate is not trusted, and the check fails as kind 5, "Cannot
  // connect.".
  api.OpenURL(tls.Url("/doc.json"), true);
  ASSERT_TRUE(test_util::RunLoopUntil([&] { return done.done; }));
  EXPECT_EQ(done.kind, 5);
  EXPECT_EQ(URLErrorText(done.kind, done.status), "Cannot connect.");
  // Once the test CA is trusted, a full download succeeds and creates the "d" folder under root.
  api.TransferLimits.ca_file = certs.ca_file;
  done = {};
  api.OpenURL(tls.Url("/doc.json"), false);
  ASSERT_TRUE(test_util::RunLoopUntil([&] { return done.done; }));
  EXPECT_EQ(done.kind, 0);
  EXPECT_TRUE(base::PathExists(root + "/d/doc.json"));
  tls.Stop();
  base::RemoveRecursively(root);
}

}  // namespace
}  // namespace online
