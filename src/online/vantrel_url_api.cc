#include "online/vantrel_url_api.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>

#include "base/crypto.h"
#include "base/file_util.h"
#include "base/http_client.h"
#include "base/thread.h"
#include "base/url.h"
#include "online/local_file_name.h"
#include "online/url_texts.h"

namespace online {
namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kSniffBytes = 1024;
// What the GET asks the server to keep its connection for.
constexpr const char* kKeepAliveTimeout = "timeout=30";

std::string AsciiLower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// The error kind of a request that failed before or while its headers arrived.
int32_t KindOfFailure(const base::HttpResponse& response) {
  if (response.error == base::HttpError::kMalformedUrl || response.error == base::HttpError::kBadHeader)
    return kURLInvalid;
  if (response.status != 0) return kURLHttpStatus;
  if (response.error == base::HttpError::kResolveFailed) return kURLNetworkError;
  return kURLCannotConnect;
}

// The transfers of the whole process that have not ended yet, so that the program can stop them
// all on its way out and wait until each has removed its partial file. Never destroyed: a worker
// may still leave it after main has returned.
struct LiveTransfers {
  struct Entry {
    std::shared_ptr<std::atomic<bool>> cancel;
    std::shared_ptr<base::ThreadSink> sink;
  };
  std::mutex mutex;
  std::condition_variable ended;
  std::map<const void*, Entry> running;
};

LiveTransfers& Live() {
  static auto* live = new LiveTransfers;
  return *live;
}

void Enter(const void* transfer, LiveTransfers::Entry entry) {
  std::lock_guard<std::mutex> lock(Live().mutex);
  Live().running.emplace(transfer, std::move(entry));
}

void Leave(const void* transfer) {
  {
    std::lock_guard<std::mutex> lock(Live().mutex);
    Live().running.erase(transfer);
  }
  Live().ended.notify_all();
}

// What a failed request's kind does not tell; empty for the failures the kinds name.
std::string CauseOf(const base::HttpResponse& response) {
  return response.error == base::HttpError::kHeadersTooLarge ? kHeadersTooLargeCause : "";
}

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t written = write(fd, data.data(), data.size());
    if (written < 0 && errno == EINTR) continue;
    if (written == 0) errno = EIO;
    if (written <= 0) return false;
    data.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

}  // namespace

std::string StreamHeadText(const DownloadBody& body) { return body.Head.substr(0, kSniffBytes); }

SniffVerdict SniffJSON(const DownloadBody& body) {
  if (body.Received < static_cast<int64_t>(kSniffBytes) || body.Head.size() < kSniffBytes)
    return SniffVerdict::kLater;
  const std::string text = StreamHeadText(body);
  std::string_view head(text);
  if (head.substr(0, 3) == "\xEF\xBB\xBF") head.remove_prefix(3);
  while (!head.empty() && head.front() >= 1 && head.front() <= 32) head.remove_prefix(1);
  return !head.empty() && (head.front() == '{' || head.front() == '[') ? SniffVerdict::kJSON
                                                                       : SniffVerdict::kNotJSON;
}

// One transfer. Everything it touches on its own thread is its own copy; the client is reached
// only through closures that run on the main loop while the client is attached.
class TVantrelURLAPI::TOpenURLExecutor : public base::Thread {
 public:
  TOpenURLExecutor(std::shared_ptr<base::ThreadSink> sink, TVantrelURLAPI* client, uint64_t generation)
      : base::Thread(std::move(sink)), client_(client), generation_(generation) {}

  // Copied in on the main thread before Start.
  std::string URL;
  bool CheckOnly = false;
  base::HttpRequest Request;  // auth, limits, CA file, cancel flag
  std::string FileName;
  std::string Folder;
  std::chrono::milliseconds ProgressInterval{1000};
  std::shared_ptr<std::atomic<bool>> CancelFlag;

  // Results, read on the main thread after the body ended.
  int32_t Status = 0;
  int32_t ErrorKind = 0;
  std::string Cause;
  bool CauseIsLocal = false;
  uint64_t generation() const { return generation_; }

 protected:
  void Execute() override {
    struct Leaving {
      const void* transfer;
      ~Leaving() { Leave(transfer); }
    } leaving{this};
    Download();
  }
  void OnTerminate() override { client_->ExecutorTerminate(*this); }

 private:
  void Download();
  bool FetchBody(int fd);
  void SetLocalCause(const base::FileStatus& failure) {
    Cause = failure.message;
    CauseIsLocal = true;
  }
  // Hands the body so far to the client's OnProgress and waits for it; false when the transfer
  // must stop (cancelled, refused by the sniff, or the client has gone).
  bool Report(int64_t announced, bool complete);

  TVantrelURLAPI* const client_;  // dereferenced on the main loop only
  const uint64_t generation_;
  DownloadBody body_;
  Clock::time_point last_report_;
};

void TVantrelURLAPI::TOpenURLExecutor::Download() {
  auto parts = base::ParseUrl(URL);
  if (!parts || (parts->scheme != "http" && parts->scheme != "https") ||
      // Credentials are looked up by this parser's host: the request must go to that same host.
      base::HttpUrlHost(base::TrimUrl(URL)) != AsciiLower(parts->host)) {
    ErrorKind = kURLInvalid;
    return;
  }
  Request.url = base::TrimUrl(URL);
  Request.method = base::HttpRequest::Method::kHead;
  // The check's connection is not kept: the download opens its own.
  Request.headers = {{"Connection", "Close"}};
  const base::HttpResponse head = base::HttpPerform(Request);
  Status = head.status;
  if (!head.ok()) {
    ErrorKind = KindOfFailure(head);
    Cause = CauseOf(head);
    return;
  }
  if (head.status < 200 || head.status > 299) {
    ErrorKind = kURLHttpStatus;
    return;
  }
  if (CheckOnly) return;

  // The body goes to a new private file beside the final one; the previous download stays until
  // this one is complete.
  // A local failure is named by its step, the path the user knows and the system's reason.
  if (const base::FileStatus made = base::CreatePrivateDirectory(Folder); !made.ok()) {
    ErrorKind = kURLHttpStatus;
    SetLocalCause(made);
    return;
  }
  const auto suffix = base::RandomBytes(6);
  const std::string part = FileName + "." + base::HexEncode(suffix.value_or("")) + ".part";
  const int fd = open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    ErrorKind = kURLHttpStatus;
    SetLocalCause(base::FileStatus::FromErrno(errno, "cannot create", FileName));
    return;
  }
  bool done = FetchBody(fd);
  if (close(fd) != 0 && done) {
    done = false;
    SetLocalCause(base::FileStatus::FromErrno(errno, "cannot write", FileName));
  }
  if (done) {
    if (std::rename(part.c_str(), FileName.c_str()) == 0) return;
    SetLocalCause(base::FileStatus::FromErrno(errno, "cannot replace", FileName));
  }
  unlink(part.c_str());
  // A failed download pass always says so: the previous copy still on disk must not pass for it.
  ErrorKind = kURLHttpStatus;
}

bool TVantrelURLAPI::TOpenURLExecutor::FetchBody(int fd) {
  Request.method = base::HttpRequest::Method::kGet;
  Request.headers = {{"Connection", "Keep-Alive"}, {"Keep-Alive", kKeepAliveTimeout}};
  last_report_ = Clock::now();
  int64_t announced = -1;
  Request.on_body = [&](std::string_view chunk) {
    if (body_.Head.size() < kSniffBytes)
      body_.Head.append(chunk.substr(0, kSniffBytes - body_.Head.size()));
    if (!WriteAll(fd, chunk)) {
      SetLocalCause(base::FileStatus::FromErrno(errno, "cannot write", FileName));
      return false;
    }
    body_.Received += static_cast<int64_t>(chunk.size());
    return true;
  };
  Request.on_progress = [&](int64_t, int64_t length) {
    announced = length;
    if (Clock::now() - last_report_ < ProgressInterval) return true;
    return Report(announced, false);
  };
  const base::HttpResponse get = base::HttpPerform(Request);
  if (get.status != 0) Status = get.status;
  if (!get.ok() && Cause.empty()) Cause = CauseOf(get);
  if (!get.ok() || (get.status != 200 && get.status != 204 && get.status != 206)) return false;
  const std::string length = get.Header("content-length");
  if (!length.empty()) announced = std::strtoll(length.c_str(), nullptr, 10);
  return Report(announced, true);
}

bool TVantrelURLAPI::TOpenURLExecutor::Report(int64_t announced, bool complete) {
  int32_t percent = 0;
  if (complete) {
    percent = 100;
  } else if (announced > 0) {
    percent = body_.Received >= announced ? 100 : static_cast<int32_t>(body_.Received * 100 / announced);
  }
  bool go_on = false;
  const bool ran = Synchronize([&] {
    TVantrelURLAPI& client = *client_;
    if (client.generation_ != generation_) return;
    if (client.OnProgress) client.OnProgress(&body_, percent, body_.Received);
    go_on = !client.abort_requested_;
  });
  // Counted from the end of the handler, so handlers never run less than the interval apart.
  last_report_ = Clock::now();
  return ran && go_on && !Request.cancel->load();
}

TVantrelURLAPI::TVantrelURLAPI(std::string download_folder)
    : download_folder_(std::move(download_folder)) {}

TVantrelURLAPI::~TVantrelURLAPI() {
  if (cancel_) cancel_->store(true);
  if (sink_) sink_->Detach();
}

std::string TVantrelURLAPI::LocalFileName(std::string_view url) const {
  return online::LocalFileName(url, download_folder_);
}

void TVantrelURLAPI::SetURL(const std::string& url) {
  if (url != URL) URL = base::TrimUrl(url);
}

void TVantrelURLAPI::OpenURL(const std::string& url, bool check_only) {
  if (running_) {
    cancel_->store(true);
    sink_->Detach();
  }
  Status = 0;
  ErrorKind = 0;
  ErrorCause.clear();
  ErrorCauseIsLocal = false;
  FileName = LocalFileName(url);
  abort_requested_ = false;
  running_ = true;
  ++generation_;
  sink_ = base::ThreadSink::Create();
  cancel_ = std::make_shared<std::atomic<bool>>(false);

  auto executor = std::make_shared<TOpenURLExecutor>(sink_, this, generation_);
  executor->URL = url;
  executor->CheckOnly = check_only;
  executor->FileName = FileName;
  executor->Folder = download_folder_;
  executor->ProgressInterval = TransferLimits.progress_interval;
  base::HttpRequest& request = executor->Request;
  request.auth = AuthType == vuaBasic ? base::HttpAuth::kBasic
                 : AuthType == vuaBearer ? base::HttpAuth::kBearer
                                         : base::HttpAuth::kNone;
  request.username = Username;
  request.password = Password;
  request.bearer = Bearer;
  request.connect_timeout = TransferLimits.connect;
  request.header_timeout = TransferLimits.header;
  request.idle_timeout = TransferLimits.idle;
  request.ca_file = TransferLimits.ca_file;
  // The worker holds the flag itself, so it outlives this client.
  executor->CancelFlag = cancel_;
  request.cancel = cancel_.get();
  Enter(executor.get(), {cancel_, sink_});
  if (!executor->Start()) {
    Leave(executor.get());
    executor->ErrorKind = kURLCannotConnect;
    sink_->Queue([this, executor] { ExecutorTerminate(*executor); });
  }
}

void TVantrelURLAPI::ExecutorTerminate(const TOpenURLExecutor& executor) {
  if (executor.generation() != generation_) return;
  running_ = false;
  Status = executor.Status;
  // The window's sniff verdict stands over the transfer's own outcome.
  if (ErrorKind != kURLInvalidJSON) ErrorKind = executor.ErrorKind;
  ErrorCause = executor.Cause;
  ErrorCauseIsLocal = executor.CauseIsLocal;
  if (OnDone) OnDone(executor.URL, executor.Status, executor.ErrorKind);
}

bool StopURLTransfers(std::chrono::milliseconds limit) {
  LiveTransfers& live = Live();
  std::unique_lock<std::mutex> lock(live.mutex);
  for (auto& [transfer, entry] : live.running) {
    entry.cancel->store(true);
    // A worker waiting for its progress handler must not wait for a main loop that is not run.
    entry.sink->Detach();
  }
  return live.ended.wait_for(lock, limit, [&live] { return live.running.empty(); });
}

void TVantrelURLAPI::Cancel() {
  try {
    if (running_) {
      // The worker stops at libcurl's next progress call and removes its partial file; its
      // completion is not wanted any more.
      cancel_->store(true);
      sink_->Detach();
      running_ = false;
    }
    if (OnCancel) OnCancel();
  } catch (...) {
  }
}

}  // namespace online
