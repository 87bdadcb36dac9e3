// The URL client of a main window: one transfer at a time on a worker thread of its own.
//
// A check pass sends HEAD only; a download pass sends HEAD again, then GET into a private
// ".part" file that is renamed over the local file (LocalFileName) only when complete, so a
// failed download never destroys the previous good copy. Progress reaches OnProgress on the main
// loop at most once a second and once more when the announced length has arrived; the worker
// waits while the handler runs, so the handler may look at the body's first bytes. OnDone follows
// on the main loop once the worker has ended.
//
// Each transfer's state lives in its worker; the results are copied into the client on the main
// loop. Cancel aborts through libcurl's own abort path and drops the transfer's completion; a
// client destroyed mid-transfer does the same, so nothing reaches the client afterwards. A
// completion of a transfer that an OpenURL superseded is dropped too.
//
// Main thread only, except what the worker does on its own copy.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "online/url_credentials.h"

namespace base {
class ThreadSink;
}

namespace online {

// What a progress report shows of the body received so far.
struct DownloadBody {
  int64_t Received = 0;  // bytes written to the file so far
  std::string Head;      // the first (up to 1024) of them
};

// The first min(size, 1024) bytes of the body.
std::string StreamHeadText(const DownloadBody& body);

// The sniff of a download: later while fewer than 1024 bytes arrived; else whether the first
// 1024 bytes, after a UTF-8 byte-order mark and bytes of value 1 to 32, begin with "{" or "[".
enum class SniffVerdict { kLater, kJSON, kNotJSON };
SniffVerdict SniffJSON(const DownloadBody& body);

// Aborts every transfer of the process that has not ended yet (their completions are dropped)
// and waits until each has removed its partial file, or `limit` passed. For the way out, once no
// window listens any more. Answers whether all ended. Main thread.
bool StopURLTransfers(std::chrono::milliseconds limit);

class TVantrelURLAPI {
 public:
  // Limits of a transfer; tests shorten them and name their own CA file.
  struct Limits {
    std::chrono::milliseconds connect{30000};
    std::chrono::milliseconds header{30000};
    std::chrono::milliseconds idle{30000};
    std::chrono::milliseconds progress_interval{1000};
    std::string ca_file;
  };

  // Downloads go into `download_folder` (ending in '/'), which each download makes private to
  // the user (mode 0700, no link); a download into a folder that cannot be made so fails.
  explicit TVantrelURLAPI(std::string download_folder);
  ~TVantrelURLAPI();
  TVantrelURLAPI(const TVantrelURLAPI&) = delete;
  TVantrelURLAPI& operator=(const TVantrelURLAPI&) = delete;

  int32_t Status = 0;
  std::string Bearer;
  std::string Username;
  std::string Password;
  std::string URL;
  std::string FileName;
  std::function<void()> OnCancel;
  int32_t ErrorKind = 0;
  // What the last transfer's kind does not tell, when it knows: a local file error (the step, the
  // path and the system's reason) or an answer whose headers were too large
  // (kHeadersTooLargeCause); empty otherwise. Set with ErrorKind when a transfer ends.
  std::string ErrorCause;
  // ErrorCause is on this machine (the download's file or folder), not the network or the server.
  bool ErrorCauseIsLocal = false;
  TVantrelURLAuthType AuthType = vuaNone;
  // Sender is the body so far (valid during the call only).
  std::function<void(const DownloadBody* sender, int32_t percent, int64_t bytes)> OnProgress;
  std::function<void(const std::string& url, int32_t status, int32_t error_kind)> OnDone;
  bool CheckOnly = false;
  bool SniffPending = false;
  Limits TransferLimits;

  // Starts one transfer of `url` and returns at once. A transfer still running is aborted and
  // its completion dropped.
  void OpenURL(const std::string& url, bool check_only);
  // Aborts the running transfer, if any, whose completion then never comes; then fires OnCancel.
  void Cancel();
  // Stores `url` trimmed as base::TrimUrl trims (blanks, control bytes and invisible marks at
  // both ends), unless it equals URL.
  void SetURL(const std::string& url);
  // A transfer was started and its completion has not been delivered yet.
  bool Running() const { return running_; }
  // Asks the running download to stop after the current progress report (the sniff refused it).
  void AbortFromProgress() { abort_requested_ = true; }
  // The local file for `url` in this client's folder.
  std::string LocalFileName(std::string_view url) const;

 private:
  class TOpenURLExecutor;
  void ExecutorTerminate(const TOpenURLExecutor& executor);

  std::string download_folder_;
  bool running_ = false;
  bool abort_requested_ = false;
  uint64_t generation_ = 0;
  std::shared_ptr<base::ThreadSink> sink_;
  std::shared_ptr<std::atomic<bool>> cancel_;
};

}  // namespace online
