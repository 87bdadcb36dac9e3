// Worker threads and the sink through which they talk back to the main thread.
//
// A worker (search, statistics, folder watcher, web request) is a base::Thread: a detached
// pthread with a 4 MiB stack, an atomic terminate flag, owned by itself through shared_ptr and
// never joined. Stopping one only sets its flag; nobody waits.
//
// The worker reaches its owner only through a ThreadSink shared by both. When the owner stops
// caring (it stopped the worker, or it is being destroyed) it calls Detach(): from then on every
// Synchronize returns false at once without running anything and queued closures are dropped,
// so a late callback can never reach freed memory. Owners that run several workers one after the
// other give each run its own sink (or compare run ids), never compare thread pointers.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>

namespace base {

class ThreadSink : public std::enable_shared_from_this<ThreadSink> {
 public:
  // Always held by shared_ptr: posted closures keep the sink alive.
  static std::shared_ptr<ThreadSink> Create() { return std::shared_ptr<ThreadSink>(new ThreadSink); }
  // Identity matters: the worker and the owner must share one sink.
  ThreadSink(const ThreadSink&) = delete;
  ThreadSink& operator=(const ThreadSink&) = delete;

  // Worker side. Runs `fn` on the main loop and blocks until it ran. Returns false, without
  // running `fn`, when the sink is (or becomes, while waiting) detached or the program is
  // shutting down. Called from the main thread itself, it runs `fn` directly.
  bool Synchronize(const std::function<void()>& fn);
  // Worker side. Runs `fn` on the main loop later without waiting; dropped if the sink is detached
  // by the time it would run.
  void Queue(std::function<void()> fn);

  // Owner side (main thread). After this no closure of this sink runs any more and every blocked
  // Synchronize returns false. Idempotent.
  void Detach();
  bool Detached() const { return detached_.load(); }

 private:
  ThreadSink() = default;

  std::atomic<bool> detached_{false};
  // Guards the wake-up of workers blocked in Synchronize.
  std::mutex mutex_;
  std::condition_variable woken_;
};

class Thread : public std::enable_shared_from_this<Thread> {
 public:
  static constexpr size_t kStackSize = 4 * 1024 * 1024;

  virtual ~Thread() = default;
  // Self-owned and running on its own stack: there is nothing sensible a copy could mean.
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // Starts Execute() on a new detached thread. Call only once the object is fully constructed
  // (never from a constructor: Execute is virtual). The thread holds a reference to itself until
  // its termination event ran or was dropped. Returns false when no thread could be created.
  bool Start();

  // Asks the thread to end; does not wait. Any thread may call it.
  void Terminate() { terminated_.store(true); }
  bool Terminated() const { return terminated_.load(); }

  const std::shared_ptr<ThreadSink>& sink() const { return sink_; }

 protected:
  // `sink` is shared with the owner, who detaches it when it stops listening.
  explicit Thread(std::shared_ptr<ThreadSink> sink) : sink_(std::move(sink)) {}

  // The thread's body. Exceptions that escape it are swallowed (the body reports its own).
  virtual void Execute() = 0;
  // The termination event: runs on the main loop after Execute returned, unless the sink was
  // detached by then.
  virtual void OnTerminate() {}

  bool Synchronize(const std::function<void()>& fn) { return sink_->Synchronize(fn); }

 private:
  static void* Main(void* arg);

  std::shared_ptr<ThreadSink> sink_;
  std::atomic<bool> terminated_{false};
};

}  // namespace base
