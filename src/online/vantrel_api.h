// The client of the Vantrel web service: the three requests the program makes ("update",
// "message" and "event2"), each on a worker thread of its own, and one completion event on the
// main loop that receives every answer with its HTTP status, in the order the requests finish.
// It knows nothing of what the answers mean (api_wrapper.h does).
//
// Safety: the service is outside input. TLS certificates are verified (the system's CA store;
// tests name their own CA file), no redirect is followed, an answer is capped at 16 MiB, and
// each request thread works on its own copies only. ShutDown (also run by the destructor)
// cancels the running requests, drops every answer not yet delivered and waits a short, bounded
// time for the threads to leave libcurl, so the process can end without freeing what a request
// still uses.
//
// Main thread only, except where noted.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/thread.h"

namespace online {

// The service's base address: $VANTREL_API_URL when set and not empty, else kDefaultApiUrl. An
// address that is not https (http is allowed for loopback hosts only) gives the empty text, which
// makes every request fail with status 0; a missing final '/' is added.
inline constexpr char kDefaultApiUrl[] = "https://api.vantrel.example/api/";
std::string ApiBaseUrl();
// The same rule for a given address (the environment variable's value).
std::string CheckedApiBaseUrl(const std::string& url);

// The operating-system name the service is told: "Linux".
std::string OSName();

struct VantrelApiOptions {
  std::string base_url;
  // Connect, headers and idle limits of each request (the whole request is not capped: a slow
  // but moving answer may finish).
  std::chrono::milliseconds timeout{30000};
  uint64_t max_response = 16u << 20;
  // The longest ShutDown waits for cancelled requests to end.
  std::chrono::milliseconds shutdown_wait{3000};
  // Tests only: a PEM file of CA certificates used instead of the system store.
  std::string ca_file;
};

class TVantrelAPI {
 public:
  // The completion: the request's path ("update?device=Linux", "message", "event2"), the body
  // of the answer and its HTTP status; status 0 and an empty response when no answer came (no
  // connection, time-out, TLS failure, malformed address, answer over the cap). Runs on the
  // main loop.
  using DoneEvent = std::function<void(const std::string& path, const std::string& response,
                                       int status, const void* requester)>;

  explicit TVantrelAPI(VantrelApiOptions options);
  // ShutDown.
  ~TVantrelAPI();
  // The running requests point back at the client that started them.
  TVantrelAPI(const TVantrelAPI&) = delete;
  TVantrelAPI& operator=(const TVantrelAPI&) = delete;

  const std::string& BaseURL() const { return options_.base_url; }

  // Set once by the wrapper; called for requests that named a requester.
  DoneEvent OnDone;

  // GET "update?device=" + OSName().
  void CheckUpdate(const void* requester);
  // POST "message" with app_id, uid, device_id, last_seen_uid, os (empty ones left out).
  void GetMessages(const std::string& app_id, const std::string& uid,
                   const std::string& device_id, const std::string& last_seen_uid,
                   const std::string& os, const void* requester);
  // POST "event2" with uid, view, event, data (empty ones left out).
  void SendEvent(const std::string& uid, const std::string& view, const std::string& event,
                 const std::string& data, const void* requester);

  void GetAsync(const std::string& path, const void* requester);
  void PostAsync(const std::string& path, const std::string& body, const void* requester);
  // Starts one request thread for `method` ("POST", anything else is a GET) of `path` below the
  // base address. Without a requester nothing is reported back. After ShutDown it does nothing.
  void Execute(const std::string& path, const std::string& body, const std::string& method,
               const void* requester);

  // Cancels every running request, drops the answers not delivered yet, and waits until the
  // request threads have ended or `shutdown_wait` has passed. Returns whether they all ended.
  // Idempotent.
  bool ShutDown();

  // Requests whose thread is still inside the HTTP exchange. Any thread.
  int RunningRequests() const;

 private:
  class TExecutor;
  struct Requests;

  void ExecutorTerminate(const TExecutor& executor);

  const VantrelApiOptions options_;
  std::shared_ptr<base::ThreadSink> sink_;  // shared with the request threads
  std::shared_ptr<Requests> requests_;      // the running count and the cancel flag, shared too
  bool shut_down_ = false;
};

}  // namespace online
