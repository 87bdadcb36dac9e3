// Pictures of the in-app messages fetched from a server the test starts on 127.0.0.1: what
// loads (PNG, JPEG, over verified TLS), what is refused and why (404, empty, HTML, other image
// formats, over the size cap, a stalled body, a picture that claims a huge size, a broken
// one), the fallback from one address to the next, and no delivery after the owner detached;
// and the same cases as the project's own vantrel-service serves its static files.
#include "online/image_download.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "base/file_util.h"
#include "base/main_loop.h"
#include "base/thread.h"
#include "main_loop_test_util.h"
#include "net_test_util.h"
#include "online/encoded_picture.h"
#include "online/service_process.h"

namespace online {
namespace {

using namespace std::chrono_literals;

class ImageDownloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base::MarkMainThread();
    png_ = test_util::EncodePicture("png", 64, 32);
    jpeg_ = test_util::EncodePicture("jpeg", 40, 20);
    httplib::Server& s = server_.server();
    const auto serve = [&s](const char* path, std::string body, const char* type, int status) {
      s.Get(path, [body, type, status](const httplib::Request&, httplib::Response& res) {
        res.status = status;
        res.set_content(body, type);
      });
    };
    serve("/a.png", png_, "image/png", 200);
    // The server's word on the type is not taken: the bytes decide.
    serve("/a.jpg", jpeg_, "image/png", 200);
    serve("/missing.png", png_, "image/png", 404);
    serve("/empty.png", "", "image/png", 200);
    serve("/page.png", "<!DOCTYPE html><html><body>Not found</body></html>", "text/html", 200);
    serve("/anim.gif", "GIF89a\x01\x00\x01\x00\x80\x00\x00", "image/gif", 200);
    serve("/big.png", png_ + std::string(10 * 1024 * 1024, '\0'), "image/png", 200);
    // A sound header followed by bytes that are no PNG chunk.
    serve("/broken.png", png_.substr(0, 33) + std::string(200, 'x'), "image/png", 200);
    // A picture whose header claims 60000 x 60000 pixels.
    std::string huge = png_;
    huge.replace(16, 8, std::string("\x00\x00\xea\x60\x00\x00\xea\x60", 8));
    serve("/huge.png", huge, "image/png", 200);
    s.Get("/stall.png", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content_provider(png_.size(), "image/png",
                               [this](size_t offset, size_t, httplib::DataSink& sink) {
                                 if (offset == 0) return sink.write(png_.data(), 16);
                                 // Nothing more until the test ends.
                                 while (!stopping_) std::this_thread::sleep_for(20ms);
                                 return false;
                               });
    });
    // Answers only once the test lets it, so the test knows the worker is mid-request.
    s.Get("/held.png", [this](const httplib::Request&, httplib::Response& res) {
      ++held_;
      while (!released_ && !stopping_) std::this_thread::sleep_for(10ms);
      res.set_content(png_, "image/png");
    });
    server_.Start();
  }
  void TearDown() override {
    stopping_ = true;
    server_.Stop();
  }

  std::string png_, jpeg_;
  std::atomic<bool> stopping_{false};
  std::atomic<int> held_{0};
  std::atomic<bool> released_{false};
  test_util::TestServer server_;
};

TEST_F(ImageDownloadTest, LoadsPngAndJpegAndRefusesEverythingElse) {
  ImageDownloadOptions options;
  options.total_timeout = 2000ms;  // for the stalled body; everything else answers at once
  struct Row {
    std::string url;
    ImageFailure failure;
    int width;
  };
  const Row rows[] = {
      {server_.Url("/a.png"), ImageFailure::kNone, 64},
      {server_.Url("/a.jpg"), ImageFailure::kNone, 40},
      {server_.Url("/missing.png"), ImageFailure::kHttpStatus, 0},
      {server_.Url("/empty.png"), ImageFailure::kEmpty, 0},
      {server_.Url("/page.png"), ImageFailure::kNotAnImage, 0},
      {server_.Url("/anim.gif"), ImageFailure::kNotAnImage, 0},
      {server_.Url("/big.png"), ImageFailure::kNetwork, 0},
      {server_.Url("/stall.png"), ImageFailure::kNetwork, 0},
      {server_.Url("/huge.png"), ImageFailure::kNotAnImage, 0},
      {server_.Url("/broken.png"), ImageFailure::kUndecodable, 0},
      {"", ImageFailure::kNoAddress, 0},
      {"file:///etc/passwd", ImageFailure::kNoAddress, 0},
      {"ftp://127.0.0.1/a.png", ImageFailure::kNoAddress, 0},
      {server_.Url("/a.png\r\nX-Injected: 1"), ImageFailure::kNoAddress, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.url);
    const auto started = std::chrono::steady_clock::now();
    const ImageDownloadResult result = DownloadImage(row.url, options);
    EXPECT_EQ(result.failure, row.failure);
    EXPECT_EQ(result.picture != nullptr, row.failure == ImageFailure::kNone);
    if (result.picture) {
      EXPECT_EQ(gdk_pixbuf_get_width(result.picture.get()), row.width);
    }
    // The stall ends with the total limit, not with the server.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 20s);
  }
}

TEST_F(ImageDownloadTest, PicturesServedByVantrelService) {
  std::string folder;
  ASSERT_TRUE(base::MakeTempDirectory("image-static-", &folder).ok());
  const std::pair<const char*, std::string> files[] = {
      {"a.png", png_},
      {"a.jpg", jpeg_},
      {"empty.png", ""},
      {"page.html", "<!DOCTYPE html><html><body>Hello</body></html>"},
      {"big.png", png_ + std::string(10 * 1024 * 1024, '\0')},
  };
  for (const auto& [name, content] : files)
    ASSERT_TRUE(base::WriteFileAtomically(folder + "/" + name, content).ok());
  test_util::ServiceProcess service(R"({"update":{},"messages":[]})", {"--static", folder});
  // The service's base address ends in "/api/"; its files are under "/static/".
  const std::string root = service.BaseUrl().substr(0, service.BaseUrl().size() - 4);
  const std::pair<std::string, ImageFailure> rows[] = {
      {"static/a.png", ImageFailure::kNone},
      {"static/a.jpg", ImageFailure::kNone},
      {"static/missing.png", ImageFailure::kHttpStatus},
      {"static/empty.png", ImageFailure::kEmpty},
      {"static/page.html", ImageFailure::kNotAnImage},
      {"static/big.png", ImageFailure::kNetwork},
  };
  for (const auto& [path, failure] : rows) {
    SCOPED_TRACE(path);
    EXPECT_EQ(DownloadImage(root + path, {}).failure, failure);
  }
  base::RemoveRecursively(folder);
}

TEST_F(ImageDownloadTest, TlsIsVerified) {
  std::string folder;
  ASSERT_TRUE(base::MakeTempDirectory("image-tls-", &folder).ok());
  const test_util::TestCertificates certificates = test_util::MakeTestCertificates(folder);
  test_util::TestServer tls(certificates.cert_file, certificates.key_file);
  const std::string png = png_;
  tls.server().Get("/a.png", [png](const httplib::Request&, httplib::Response& res) {
    res.set_content(png, "image/png");
  });
  tls.Start();
  ImageDownloadOptions options;
  EXPECT_EQ(DownloadImage(tls.Url("/a.png"), options).failure, ImageFailure::kNetwork);
  options.ca_file = certificates.ca_file;
  EXPECT_EQ(DownloadImage(tls.Url("/a.png"), options).failure, ImageFailure::kNone);
  tls.Stop();
  base::RemoveRecursively(folder);
}

TEST_F(ImageDownloadTest, WorkerFallsBackToTheNextAddressAndDeliversOnTheMainLoop) {
  auto sink = base::ThreadSink::Create();
  bool delivered = false;
  Picture picture;
  std::thread::id delivered_on;
  StartImageDownload({server_.Url("/missing.png"), server_.Url("/a.jpg")}, {}, sink,
                     [&](Picture p) {
                       delivered = true;
                       picture = p;
                       delivered_on = std::this_thread::get_id();
                     });
  ASSERT_TRUE(test_util::RunLoopUntil([&] { return delivered; }));
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(gdk_pixbuf_get_width(picture.get()), 40);
  EXPECT_EQ(delivered_on, std::this_thread::get_id());

  delivered = false;
  picture = nullptr;
  StartImageDownload({server_.Url("/page.png"), ""}, {}, sink, [&](Picture p) {
    delivered = true;
    picture = p;
  });
  ASSERT_TRUE(test_util::RunLoopUntil([&] { return delivered; }));
  EXPECT_EQ(picture, nullptr);
}

TEST_F(ImageDownloadTest, NothingIsDeliveredAfterTheOwnerDetached) {
  auto sink = base::ThreadSink::Create();
  bool delivered = false;
  StartImageDownload({server_.Url("/held.png")}, {}, sink, [&](Picture) { delivered = true; });
  // The owner goes away while the request runs; the answer then arrives and must not come.
  ASSERT_TRUE(test_util::RunLoopUntil([&] { return held_ > 0; }));
  sink->Detach();
  released_ = true;
  test_util::RunLoopFor(500ms);
  EXPECT_FALSE(delivered);
}

}  // namespace
}  // namespace online
