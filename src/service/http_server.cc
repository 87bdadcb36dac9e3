#include "service/http_server.h"

#include <microhttpd.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "service/body_budget.h"
#include "service/connection_slots.h"
#include "service/log_line.h"
#include "service/request_head.h"

namespace service {
namespace {

using Clock = std::chrono::steady_clock;

// Descriptors kept free of connections: the listening socket, each thread's epoll and wake-up
// descriptors, the reports file, the request log.
constexpr rlim_t kReservedFiles = 64;
// Descriptors a connection may take: its socket, and the file of a static answer.
constexpr rlim_t kFilesPerConnection = 2;

// How often deadlines are looked at: request heads and bodies waiting for the budget.
constexpr auto kSweepPeriod = std::chrono::milliseconds(250);

// The blocks a request body is taken in, unless it is announced shorter.
constexpr size_t kBodyBlock = 64u << 10;

// A request body as it arrives, in blocks of one size: memory is taken a block at a time, as the
// bytes come (what the budget counts is what is held), and nothing is moved until the body is
// whole, where a string that doubled as it grew would move it again at each step.
class ArrivingBody {
 public:
  // `block`: the size of every block, at least 1.
  explicit ArrivingBody(size_t block) : block_(block) {}
  size_t size() const { return size_; }
  // The memory that `size` bytes take.
  size_t RoomFor(size_t size) const { return (size + block_ - 1) / block_ * block_; }
  void Append(const char* data, size_t count) {
    while (count > 0) {
      if (blocks_.empty() || blocks_.back().size() == block_)
        blocks_.emplace_back().reserve(block_);
      const size_t part = std::min(count, block_ - blocks_.back().size());
      blocks_.back().append(data, part);
      data += part;
      count -= part;
      size_ += part;
    }
  }
  // The body in one string; each block is freed once copied.
  std::string Join() {
    std::string body;
    body.reserve(size_);
    for (std::string& block : blocks_) {
      body += block;
      std::string().swap(block);
    }
    blocks_.clear();
    size_ = 0;
    return body;
  }

 private:
  const size_t block_;
  std::vector<std::string> blocks_;
  size_t size_ = 0;
};

// One request on its way in: created when its request line arrives, freed when it is done.
struct Exchange {
  HttpRequest request;
  uintptr_t target_at = 0;  // where the library holds the target; only compared, never read
  bool headers_checked = false;
  size_t body_length = 0;  // as announced, or the cap for a chunked body
  Clock::time_point body_deadline;
  // Both made with the first bytes of the body; the body goes into `request` once whole.
  std::optional<ArrivingBody> body;
  std::unique_ptr<BodyBudget::Account> body_room;
};

// libmicrohttpd 0.9.75 takes a line that starts with a blank (an obsolete folded continuation)
// as part of the header line before it, and grows that header's name with it in memory of its
// own. A name and value parsed from one line lie one after the other in the request's text,
// only the colon (now a NUL) and blanks between them; after a fold they do not. `span` bounds
// the distance, so the bytes looked at are within the connection's memory.
bool ParsedFromOneLine(const char* key, size_t key_size, const char* value, size_t span) {
  const auto after_key = reinterpret_cast<uintptr_t>(key) + key_size + 1;
  const auto value_at = reinterpret_cast<uintptr_t>(value);
  if (value_at < after_key || value_at - after_key > span) return false;
  for (const char* p = key + key_size + 1; p < value; ++p)
    if (*p != ' ' && *p != '\t') return false;
  return true;
}

// libmicrohttpd 0.9.75 cuts the request line into C strings in place: the method ends with a NUL
// where its blank was, blanks may follow, then come the target, a NUL and the version. A NUL byte
// sent inside the method or the target would end it early without a word ("GET
// /static/ok.txt\0.png" would serve ok.txt), so each piece must end where the next begins.
// `span` bounds the distances, so the bytes looked at are within the connection's memory.
bool RequestLineIsWhole(const char* method, uintptr_t target_at, size_t target_size,
                        const char* version, size_t span) {
  const char* method_end = method + std::strlen(method) + 1;
  const auto after_method = reinterpret_cast<uintptr_t>(method_end);
  if (target_at < after_method || target_at - after_method > span) return false;
  for (const char* p = method_end; reinterpret_cast<uintptr_t>(p) < target_at; ++p)
    if (*p != ' ') return false;
  return reinterpret_cast<uintptr_t>(version) == target_at + target_size + 1;
}

// libmicrohttpd 0.9.75 reads the head line by line in place, turning each line break (CR LF or
// LF) into NUL bytes, and a colon into a NUL. A line that starts with a colon ends the head there
// as if it were the empty line, and the lines after it are read as the next request ("Host: a",
// ": x", "Content-Length: 5" is a request without a body, then a second one); a NUL byte inside a
// value ends the value without a word. Either leaves bytes other than line breaks between the
// lines the library reports, so each line must begin one line break after the one before, and
// the head must end one line break after the last line and its own: `end` of the text before,
// `next` of the line (or the head's end), `breaks` how many line breaks lie between.
bool OnlyLineBreaksBetween(const char* end, const char* next, int breaks) {
  const auto from = reinterpret_cast<uintptr_t>(end);
  const auto to = reinterpret_cast<uintptr_t>(next);
  if (to < from + static_cast<uintptr_t>(breaks) || to > from + 2 * static_cast<uintptr_t>(breaks))
    return false;
  return std::all_of(end, next, [](char c) { return c == '\0'; });
}

struct HeaderScan {
  HttpRequest* request;
  size_t span;
  const char* line_end;  // of the last line reported, in the library's memory
  bool folded = false;
  bool lines_apart = false;  // something other than a line break between two lines
  bool out_of_memory = false;
};

// Called by the library, so nothing may be thrown through it.
MHD_Result CollectHeader(void* cls, MHD_ValueKind, const char* key, size_t key_size,
                         const char* value, size_t value_size) {
  auto* scan = static_cast<HeaderScan*>(cls);
  if (!ParsedFromOneLine(key, key_size, value, scan->span)) scan->folded = true;
  if (!OnlyLineBreaksBetween(scan->line_end, key, 1)) scan->lines_apart = true;
  scan->line_end = value + value_size;
  try {
    scan->request->headers.emplace_back(std::string(key, key_size), std::string(value, value_size));
  } catch (const std::bad_alloc&) {
    scan->out_of_memory = true;
    return MHD_NO;
  }
  return MHD_YES;
}

void FreeBody(void* body) { delete static_cast<std::string*>(body); }
void FreeSharedBody(void* body) { delete static_cast<std::shared_ptr<const std::string>*>(body); }

// The client's address as bytes: what the body budget knows a client by.
std::string AddressOf(MHD_Connection* connection) {
  const MHD_ConnectionInfo* info =
      MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
  const sockaddr* address = info ? info->client_addr : nullptr;
  if (address && address->sa_family == AF_INET) {
    const in_addr& ip = reinterpret_cast<const sockaddr_in*>(address)->sin_addr;
    return std::string(reinterpret_cast<const char*>(&ip), sizeof ip);
  }
  if (address && address->sa_family == AF_INET6) {
    const in6_addr& ip = reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr;
    return std::string(reinterpret_cast<const char*>(&ip), sizeof ip);
  }
  return {};
}

ConnectionSlots::Slot* SlotOf(MHD_Connection* connection) {
  const MHD_ConnectionInfo* info =
      MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
  return info ? static_cast<ConnectionSlots::Slot*>(info->socket_context) : nullptr;
}

unsigned DefaultThreads() { return std::clamp(std::thread::hardware_concurrency(), 2u, 8u); }

}  // namespace

struct HttpServer::Impl {
  Impl(const HttpLimits& limits, unsigned connections, Handler handle, RefusalObserver refused)
      : limits(limits),
        handle(std::move(handle)),
        refused(std::move(refused)),
        budget({limits.body_budget, limits.body_budget_per_address, limits.small_body,
                limits.small_body_room}),
        slots({connections, std::min(limits.kept_free_connections, connections / 8),
               std::chrono::seconds(limits.head_seconds)},
              [](int socket) { shutdown(socket, SHUT_RDWR); }) {}

  // The library's callbacks; `cls` is the Impl. None lets an exception out.
  static void* OnRequestLine(void* cls, const char* uri, MHD_Connection* connection);
  static MHD_Result OnRequest(void* cls, MHD_Connection* connection, const char* url,
                              const char* method, const char* version, const char* upload,
                              size_t* upload_size, void** exchange);
  static void OnDone(void* cls, MHD_Connection* connection, void** exchange,
                     MHD_RequestTerminationCode code);
  static void OnConnection(void* cls, MHD_Connection* connection, void** slot,
                           MHD_ConnectionNotificationCode code);
  static void OnLibraryMessage(void* cls, const char* format, va_list args);

  MHD_Result CheckHeaders(MHD_Connection* connection, Exchange& exchange, const char* method,
                          const char* version);
  MHD_Result TakeBody(MHD_Connection* connection, Exchange& exchange, const char* upload,
                      size_t* upload_size);
  MHD_Result Refuse(MHD_Connection* connection, Exchange& exchange, int status,
                    std::string_view reason);
  MHD_Result Drop(const Exchange& exchange, std::string_view reason);
  static MHD_Result Answer(MHD_Connection* connection, ServiceResponse response, bool close);
  // The sweeper thread: closes what has passed its deadline until StopSweeping.
  void Sweep();
  void StopSweeping();

  // Constant after Start.
  const HttpLimits limits;
  const Handler handle;
  const RefusalObserver refused;
  HttpTls tls;  // the library reads the PEM text while it starts
  MHD_Daemon* daemon = nullptr;
  // Shared by the server's threads and the sweeper; each locks itself.
  BodyBudget budget;
  ConnectionSlots slots;
  // The sweeper, stopped before the daemon.
  std::thread sweeper;
  std::mutex sweep_mutex;
  std::condition_variable sweep_wake;
  bool sweep_stopped = false;  // guarded by sweep_mutex
};

std::unique_ptr<HttpServer> HttpServer::Start(int listen_fd, const HttpLimits& limits,
                                              const HttpTls* tls, Handler handle,
                                              RefusalObserver refused, std::string* error) {
  rlimit files{};
  rlim_t room = limits.max_connections;
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY)
    room = files.rlim_cur > kReservedFiles + kFilesPerConnection
               ? (files.rlim_cur - kReservedFiles) / kFilesPerConnection
               : 1;
  const auto connections = static_cast<unsigned>(std::min<rlim_t>(limits.max_connections, room));
  const unsigned per_address =
      std::max(1u, std::min(limits.max_connections_per_address, connections / 2));
  auto impl = std::make_unique<Impl>(limits, connections, std::move(handle), std::move(refused));
  Impl* self = impl.get();
  std::vector<MHD_OptionItem> options = {
      // First, so that the library prints nothing of its own before it.
      {MHD_OPTION_EXTERNAL_LOGGER, reinterpret_cast<intptr_t>(&Impl::OnLibraryMessage), self},
      {MHD_OPTION_LISTEN_SOCKET, listen_fd, nullptr},
      {MHD_OPTION_THREAD_POOL_SIZE, limits.threads ? limits.threads : DefaultThreads(), nullptr},
      {MHD_OPTION_CONNECTION_LIMIT, connections, nullptr},
      {MHD_OPTION_PER_IP_CONNECTION_LIMIT, per_address, nullptr},
      {MHD_OPTION_CONNECTION_TIMEOUT, limits.idle_seconds, nullptr},
      {MHD_OPTION_CONNECTION_MEMORY_LIMIT, static_cast<intptr_t>(limits.connection_memory),
       nullptr},
      {MHD_OPTION_URI_LOG_CALLBACK, reinterpret_cast<intptr_t>(&Impl::OnRequestLine), self},
      {MHD_OPTION_NOTIFY_COMPLETED, reinterpret_cast<intptr_t>(&Impl::OnDone), self},
      {MHD_OPTION_NOTIFY_CONNECTION, reinterpret_cast<intptr_t>(&Impl::OnConnection), self},
  };
  // Suspending a connection is how a body waits for the budget.
  unsigned flags = MHD_USE_EPOLL_INTERNAL_THREAD | MHD_USE_ERROR_LOG | MHD_ALLOW_SUSPEND_RESUME;
  if (tls) {
    flags |= MHD_USE_TLS;
    self->tls = *tls;
    options.push_back({MHD_OPTION_HTTPS_MEM_CERT, 0, self->tls.cert_pem.data()});
    options.push_back({MHD_OPTION_HTTPS_MEM_KEY, 0, self->tls.key_pem.data()});
  }
  options.push_back({MHD_OPTION_END, 0, nullptr});
  self->daemon = MHD_start_daemon(flags, 0, nullptr, nullptr, &Impl::OnRequest, self,
                                  MHD_OPTION_ARRAY, options.data(), MHD_OPTION_END);
  if (!self->daemon) {
    close(listen_fd);
    *error = tls ? "cannot start the HTTPS server: check the certificate and the key"
                 : "cannot start the HTTP server";
    return nullptr;
  }
  try {
    self->sweeper = std::thread([self] { self->Sweep(); });
  } catch (const std::system_error&) {
    MHD_stop_daemon(self->daemon);
    *error = "cannot start the server's threads";
    return nullptr;
  }
  return std::unique_ptr<HttpServer>(new HttpServer(std::move(impl)));
}

HttpServer::HttpServer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

HttpServer::~HttpServer() {
  impl_->StopSweeping();
  // The library must not be stopped while a connection is suspended: the bodies that wait for
  // the budget are woken, and closed.
  impl_->budget.Stop();
  MHD_stop_daemon(impl_->daemon);
}

void HttpServer::Impl::Sweep() {
  std::unique_lock<std::mutex> lock(sweep_mutex);
  while (!sweep_wake.wait_for(lock, kSweepPeriod, [this] { return sweep_stopped; })) {
    lock.unlock();
    const Clock::time_point now = Clock::now();
    slots.Sweep(now);
    budget.Sweep(now);
    lock.lock();
  }
}

void HttpServer::Impl::StopSweeping() {
  {
    const std::lock_guard<std::mutex> lock(sweep_mutex);
    sweep_stopped = true;
  }
  sweep_wake.notify_all();
  sweeper.join();
}

void* HttpServer::Impl::OnRequestLine(void*, const char* uri, MHD_Connection*) {
  // The target as sent: the library unescapes its own copy in place.
  try {
    auto exchange = std::make_unique<Exchange>();
    exchange->request.target = uri;
    exchange->target_at = reinterpret_cast<uintptr_t>(uri);
    return exchange.release();
  } catch (...) {
    return nullptr;  // the request is then refused without an answer
  }
}

MHD_Result HttpServer::Impl::OnRequest(void* cls, MHD_Connection* connection, const char*,
                                       const char* method, const char* version, const char* upload,
                                       size_t* upload_size, void** exchange_slot) {
  auto* self = static_cast<Impl*>(cls);
  auto* exchange = static_cast<Exchange*>(*exchange_slot);
  if (!exchange) return MHD_NO;
  try {
    if (!exchange->headers_checked)
      return self->CheckHeaders(connection, *exchange, method, version);
    if (*upload_size > 0) return self->TakeBody(connection, *exchange, upload, upload_size);
    if (exchange->body) exchange->request.body = exchange->body->Join();
    ServiceResponse response = self->handle(std::move(exchange->request));
    exchange->body_room.reset();  // the body has been handled and freed
    return Answer(connection, std::move(response), false);
  } catch (...) {
    try {
      return Answer(connection, {500, "text/plain; charset=utf-8", "internal error\n"}, true);
    } catch (...) {
      return MHD_NO;
    }
  }
}

void HttpServer::Impl::OnDone(void* cls, MHD_Connection* connection, void** exchange_slot,
                              MHD_RequestTerminationCode) {
  auto* self = static_cast<Impl*>(cls);
  // Gives back what its body held.
  delete static_cast<Exchange*>(*exchange_slot);
  *exchange_slot = nullptr;
  try {
    // A connection kept open for another request waits for its head again.
    if (ConnectionSlots::Slot* slot = SlotOf(connection)) self->slots.AwaitHead(slot, Clock::now());
  } catch (const std::bad_alloc&) {
    // Not awaited: its idle time-out still closes it.
  }
}

void HttpServer::Impl::OnConnection(void* cls, MHD_Connection* connection, void** slot,
                                    MHD_ConnectionNotificationCode code) {
  auto* self = static_cast<Impl*>(cls);
  if (code == MHD_CONNECTION_NOTIFY_CLOSED) {
    if (*slot) self->slots.Closed(static_cast<ConnectionSlots::Slot*>(*slot));
    *slot = nullptr;
    return;
  }
  const MHD_ConnectionInfo* info =
      MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
  if (!info) return;
  try {
    *slot = self->slots.Opened(info->connect_fd, Clock::now());
  } catch (const std::bad_alloc&) {
    // Not counted: the library's own cap and time-outs still hold.
  }
}

void HttpServer::Impl::OnLibraryMessage(void*, const char* format, va_list args) {
  // What the library reports may quote the client; PrintLogLine escapes it.
  char text[512];
  const int length = std::vsnprintf(text, sizeof text, format, args);
  if (length < 0) return;
  std::string_view line(text, std::min(static_cast<size_t>(length), sizeof text - 1));
  while (!line.empty() && (line.back() == '\n' || line.back() == ' ')) line.remove_suffix(1);
  try {
    PrintLogLine(line);
  } catch (const std::bad_alloc&) {
    // Not printed: nothing may be thrown through the library.
  }
}

MHD_Result HttpServer::Impl::CheckHeaders(MHD_Connection* connection, Exchange& exchange,
                                          const char* method, const char* version) {
  exchange.headers_checked = true;
  if (ConnectionSlots::Slot* slot = SlotOf(connection)) slots.HeadReceived(slot);
  exchange.request.method = method;
  HeaderScan scan{&exchange.request, limits.connection_memory, version + std::strlen(version)};
  MHD_get_connection_values_n(connection, MHD_HEADER_KIND, &CollectHeader, &scan);
  if (scan.out_of_memory) throw std::bad_alloc();
  if (exchange.request.headers.size() > limits.max_header_fields)
    return Refuse(connection, exchange, 431, "too many header fields");
  if (scan.folded) return Refuse(connection, exchange, 400, "folded header line");
  if (!RequestLineIsWhole(method, exchange.target_at, exchange.request.target.size(), version,
                          limits.connection_memory))
    return Refuse(connection, exchange, 400, "NUL byte in the request line");
  const MHD_ConnectionInfo* head =
      MHD_get_connection_info(connection, MHD_CONNECTION_INFO_REQUEST_HEADER_SIZE);
  if (scan.lines_apart || !head ||
      !OnlyLineBreaksBetween(scan.line_end, method + head->header_size, 2))
    return Refuse(connection, exchange, 400, "header line without a name, or a NUL byte in one");
  // Checked here rather than by the library, whose own answer to a missing Host sends its
  // header block twice.
  if (const std::string_view fault = HeadFault(exchange.request, version); !fault.empty())
    return Refuse(connection, exchange, 400, fault);
  if (const char* text = MHD_lookup_connection_value(connection, MHD_HEADER_KIND,
                                                     MHD_HTTP_HEADER_CONTENT_LENGTH)) {
    // The library has checked that it is a number; one too large for 64 bits stays UINT64_MAX.
    const std::string_view digits(text);
    uint64_t length = UINT64_MAX;
    std::from_chars(digits.data(), digits.data() + digits.size(), length);
    if (length > limits.max_body)
      return Refuse(connection, exchange, 413, "request body too large");
    exchange.body_length = length;
  } else {
    exchange.body_length = limits.max_body;
  }
  exchange.body_deadline = Clock::now() + std::chrono::seconds(limits.body_seconds);
  return MHD_YES;
}

MHD_Result HttpServer::Impl::TakeBody(MHD_Connection* connection, Exchange& exchange,
                                      const char* upload, size_t* upload_size) {
  if (!exchange.body) {
    exchange.body.emplace(std::max<size_t>(1, std::min(exchange.body_length, kBodyBlock)));
    exchange.body_room =
        budget.Open(AddressOf(connection), exchange.body_length <= limits.small_body,
                    exchange.body_deadline, [connection] { MHD_resume_connection(connection); });
  }
  ArrivingBody& body = *exchange.body;
  // What has come is logged with the cause of a drop.
  const auto drop = [&](std::string_view reason) {
    exchange.request.body = body.Join();
    return Drop(exchange, reason);
  };
  // Only a body without Content-Length (chunked) can grow past what was checked; no status can
  // be sent in the middle of it, so the connection is closed.
  const size_t size = body.size() + *upload_size;
  if (size > limits.max_body) return drop("request body too large");
  if (Clock::now() > exchange.body_deadline) return drop("request body too slow");
  const size_t room = body.RoomFor(size);
  switch (budget.Grow(*exchange.body_room, room)) {
    case BodyBudget::Growth::kHeld: break;
    case BodyBudget::Growth::kWaiting:
      // Not read until there is room; the library offers the same bytes again then.
      MHD_suspend_connection(connection);
      if (budget.Paused(*exchange.body_room)) MHD_resume_connection(connection);
      return MHD_YES;
    case BodyBudget::Growth::kClosed: return drop("the service is stopping");
  }
  body.Append(upload, *upload_size);
  *upload_size = 0;
  return MHD_YES;
}

MHD_Result HttpServer::Impl::Refuse(MHD_Connection* connection, Exchange& exchange, int status,
                                    std::string_view reason) {
  if (refused) refused(exchange.request, status, reason);
  // Answered before the body is read; the connection closes after the answer.
  return Answer(connection, {status, "text/plain; charset=utf-8", std::string(reason) + "\n"},
                true);
}

MHD_Result HttpServer::Impl::Drop(const Exchange& exchange, std::string_view reason) {
  // The library closes the connection and says only that the application reported an error.
  if (refused) refused(exchange.request, 0, reason);
  return MHD_NO;
}

MHD_Result HttpServer::Impl::Answer(MHD_Connection* connection, ServiceResponse response,
                                    bool close) {
  MHD_Response* answer = nullptr;
  if (response.file) {
    // Sent from the file (by sendfile over plain HTTP); the library closes it with the answer.
    answer = MHD_create_response_from_fd_at_offset64(response.file->size(), response.file->fd(), 0);
    if (answer) response.file->Release();
  } else if (response.shared_body) {
    // Sent from the text all such answers share; each answer keeps it alive until it is done.
    auto body =
        std::make_unique<std::shared_ptr<const std::string>>(std::move(response.shared_body));
    answer = MHD_create_response_from_buffer_with_free_callback_cls(
        (*body)->size(), const_cast<char*>((*body)->data()), &FreeSharedBody, body.get());
    if (answer) body.release();
  } else {
    // The library sends straight from the body string, which it frees with the response.
    auto body = std::make_unique<std::string>(std::move(response.body));
    answer = MHD_create_response_from_buffer_with_free_callback_cls(body->size(), body->data(),
                                                                    &FreeBody, body.get());
    if (answer) body.release();
  }
  if (!answer) return MHD_NO;
  MHD_add_response_header(answer, MHD_HTTP_HEADER_CONTENT_TYPE, response.content_type.c_str());
  if (close) MHD_add_response_header(answer, MHD_HTTP_HEADER_CONNECTION, "close");
  const MHD_Result queued =
      MHD_queue_response(connection, static_cast<unsigned>(response.status), answer);
  MHD_destroy_response(answer);
  return queued;
}

}  // namespace service
