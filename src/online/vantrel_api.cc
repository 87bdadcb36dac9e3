#include "online/vantrel_api.h"

#include <atomic>
#include <cctype>
#include <condition_variable>
#include <cstdlib>
#include <mutex>

#include "base/http_client.h"
#include "base/url.h"
#include "online/form_body.h"

namespace online {

// What the client and its request threads share: the thread count that ShutDown waits on and
// the flag that cancels every request.
struct TVantrelAPI::Requests {
  std::atomic<bool> cancel{false};
  mutable std::mutex mutex;
  std::condition_variable ended;
  int running = 0;  // guarded by mutex
};

// One request. Everything it uses is its own copy or shared ownership; the client pointer is
// used only by the termination event, on the main loop, which the client's detached sink drops
// once the client is shutting down.
class TVantrelAPI::TExecutor final : public base::Thread {
 public:
  TExecutor(std::shared_ptr<base::ThreadSink> sink, TVantrelAPI* api,
            std::shared_ptr<Requests> requests, base::HttpRequest request, std::string path,
            const void* requester)
      : Thread(std::move(sink)),
        API(api),
        Path(std::move(path)),
        Requester(requester),
        requests_(std::move(requests)),
        request_(std::move(request)) {
    request_.cancel = &requests_->cancel;
  }

  TVantrelAPI* const API;
  const std::string Path;
  const void* const Requester;
  std::string ResponseText;  // set by the thread
  int Status = 0;            // set by the thread; 0 when no answer came

 protected:
  void Execute() override {
    base::HttpResponse response = base::HttpPerform(request_);
    if (response.ok()) {
      ResponseText = std::move(response.body);
      Status = response.status;
    }
    std::lock_guard<std::mutex> lock(requests_->mutex);
    --requests_->running;
    requests_->ended.notify_all();
  }

  void OnTerminate() override {
    if (Requester) API->ExecutorTerminate(*this);
  }

 private:
  const std::shared_ptr<Requests> requests_;
  base::HttpRequest request_;
};

std::string CheckedApiBaseUrl(const std::string& url) {
  const std::string host = base::HttpUrlHost(url);
  if (host.empty()) return {};
  std::string scheme = url.substr(0, url.find(':'));
  for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (scheme != "https" && !(scheme == "http" && base::IsLoopbackHost(host))) return {};
  return url.back() == '/' ? url : url + "/";
}

std::string ApiBaseUrl() {
  const char* override = std::getenv("VANTREL_API_URL");
  if (!override || !*override) return kDefaultApiUrl;
  return CheckedApiBaseUrl(override);
}

std::string OSName() { return "Linux"; }

TVantrelAPI::TVantrelAPI(VantrelApiOptions options)
    : options_(std::move(options)),
      sink_(base::ThreadSink::Create()),
      requests_(std::make_shared<Requests>()) {}

TVantrelAPI::~TVantrelAPI() { ShutDown(); }

void TVantrelAPI::CheckUpdate(const void* requester) {
  GetAsync("update?device=" + OSName(), requester);
}

void TVantrelAPI::GetMessages(const std::string& app_id, const std::string& uid,
                              const std::string& device_id, const std::string& last_seen_uid,
                              const std::string& os, const void* requester) {
  PostAsync("message",
            EncodeFormBody({"app_id", "uid", "device_id", "last_seen_uid", "os"},
                           {app_id, uid, device_id, last_seen_uid, os}),
            requester);
}

void TVantrelAPI::SendEvent(const std::string& uid, const std::string& view,
                            const std::string& event, const std::string& data,
                            const void* requester) {
  PostAsync("event2", EncodeFormBody({"uid", "view", "event", "data"}, {uid, view, event, data}),
            requester);
}

void TVantrelAPI::GetAsync(const std::string& path, const void* requester) {
  Execute(path, "", "GET", requester);
}

void TVantrelAPI::PostAsync(const std::string& path, const std::string& body,
                            const void* requester) {
  Execute(path, body, "POST", requester);
}

void TVantrelAPI::Execute(const std::string& path, const std::string& body,
                          const std::string& method, const void* requester) {
  if (shut_down_) return;
  base::HttpRequest request;
  request.method = method == "POST" ? base::HttpRequest::Method::kPost
                                    : base::HttpRequest::Method::kGet;
  // An empty base address (refused at start-up) must not turn the path into an address.
  request.url = options_.base_url.empty() ? std::string() : options_.base_url + path;
  request.body = body;
  request.connect_timeout = options_.timeout;
  request.header_timeout = options_.timeout;
  request.idle_timeout = options_.timeout;
  request.max_body = options_.max_response;
  request.max_redirects = 0;
  request.ca_file = options_.ca_file;
  {
    std::lock_guard<std::mutex> lock(requests_->mutex);
    ++requests_->running;
  }
  auto executor = std::make_shared<TExecutor>(sink_, this, requests_, std::move(request), path,
                                              requester);
  if (!executor->Start()) {
    {
      std::lock_guard<std::mutex> lock(requests_->mutex);
      --requests_->running;
    }
    // No thread: the request failed before it began, and says so like any other failure.
    if (requester) sink_->Queue([this, executor] { ExecutorTerminate(*executor); });
  }
}

void TVantrelAPI::ExecutorTerminate(const TExecutor& executor) {
  if (OnDone) OnDone(executor.Path, executor.ResponseText, executor.Status, executor.Requester);
}

bool TVantrelAPI::ShutDown() {
  shut_down_ = true;
  requests_->cancel.store(true);
  sink_->Detach();
  std::unique_lock<std::mutex> lock(requests_->mutex);
  return requests_->ended.wait_for(lock, options_.shutdown_wait,
                                   [this] { return requests_->running == 0; });
}

int TVantrelAPI::RunningRequests() const {
  std::lock_guard<std::mutex> lock(requests_->mutex);
  return requests_->running;
}

}  // namespace online
