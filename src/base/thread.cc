// Worker threads: pthread because std::thread cannot set a stack size.
#include "base/thread.h"

#include <pthread.h>

#include <chrono>

#include "base/main_loop.h"

namespace base {
namespace {

// State of one blocking hand-over, shared by the waiting worker and the posted closure so that
// either may outlive the other. Once the closure started, the worker waits for it to finish even
// if the sink is detached meanwhile: `fn` usually refers to the worker's stack.
struct Handover {
  enum class State { kPending, kRunning, kDone, kSkipped };
  State state = State::kPending;
};

}  // namespace

bool ThreadSink::Synchronize(const std::function<void()>& fn) {
  if (detached_.load() || IsShuttingDown()) return false;
  if (IsMainThread()) {
    fn();
    return true;
  }
  using State = Handover::State;
  auto handover = std::make_shared<Handover>();
  PostToMainLoop([sink = shared_from_this(), handover, &fn]() {
    {
      std::lock_guard<std::mutex> lock(sink->mutex_);
      if (handover->state != State::kPending) return;  // the worker gave up waiting
      if (sink->detached_.load()) {
        handover->state = State::kSkipped;
        sink->woken_.notify_all();
        return;
      }
      handover->state = State::kRunning;
    }
    RunGuarded(fn);
    {
      std::lock_guard<std::mutex> lock(sink->mutex_);
      handover->state = State::kDone;
    }
    sink->woken_.notify_all();
  });
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    if (handover->state == State::kDone) return true;
    if (handover->state == State::kSkipped) return false;
    if (handover->state == State::kPending && (detached_.load() || IsShuttingDown())) {
      handover->state = State::kSkipped;
      return false;
    }
    // Shutting down is a process-wide flag without a wake-up of its own: poll it.
    woken_.wait_for(lock, std::chrono::milliseconds(20));
  }
}

void ThreadSink::Queue(std::function<void()> fn) {
  if (detached_.load()) return;
  PostToMainLoop([sink = shared_from_this(), fn = std::move(fn)]() {
    if (!sink->Detached()) fn();
  });
}

void ThreadSink::Detach() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    detached_.store(true);
  }
  woken_.notify_all();
}

bool Thread::Start() {
  auto* self = new std::shared_ptr<Thread>(shared_from_this());
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kStackSize);
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  pthread_t id;
  int rc = pthread_create(&id, &attr, &Thread::Main, self);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    delete self;
    return false;
  }
  return true;
}

void* Thread::Main(void* arg) {
  std::shared_ptr<Thread> self = std::move(*static_cast<std::shared_ptr<Thread>*>(arg));
  delete static_cast<std::shared_ptr<Thread>*>(arg);
  try {
    self->Execute();
  } catch (...) {
  }
  // The event keeps the object alive until it ran; a detached sink drops it (and the object).
  self->sink_->Queue([self]() { self->OnTerminate(); });
  return nullptr;
}

}  // namespace base
