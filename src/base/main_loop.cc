// Posting onto the GLib main loop. Closures wait in a queue guarded by our own mutex (so thread
// checkers see the hand-over, which GLib's internal locking hides from them); each posting adds
// one idle source that runs the oldest waiting closure, which keeps them in posting order.
#include "base/main_loop.h"

#include <glib.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <thread>

#include "base/thread_check.h"

namespace base {
namespace {

std::atomic<bool> g_shutting_down{false};
std::atomic<std::thread::id> g_main_thread;

// These are never destroyed: a detached worker may still post while the process runs its exit
// handlers, and a destroyed queue would then be written through.
std::mutex& QueueMutex() {
  static auto* mutex = new std::mutex;
  return *mutex;
}

std::deque<std::function<void()>>& Queue() {
  static auto* queue = new std::deque<std::function<void()>>;
  return *queue;
}

std::mutex& HandlerMutex() {
  static auto* mutex = new std::mutex;
  return *mutex;
}

std::function<void(const char*)>& Handler() {
  static auto* handler = new std::function<void(const char*)>;
  return *handler;
}

gboolean RunPosted(gpointer) {
  std::function<void()> fn;
  {
    std::lock_guard<std::mutex> lock(QueueMutex());
    if (Queue().empty()) return G_SOURCE_REMOVE;
    fn = std::move(Queue().front());
    Queue().pop_front();
  }
  if (!g_shutting_down.load()) RunGuarded(fn);
  return G_SOURCE_REMOVE;
}

}  // namespace

void MarkMainThread() { g_main_thread.store(std::this_thread::get_id()); }

bool IsMainThread() { return std::this_thread::get_id() == g_main_thread.load(); }

void CheckMainThread(const char* file, int line, const char* function) noexcept {
  const std::thread::id main = g_main_thread.load();
  if (main == std::thread::id() || main == std::this_thread::get_id()) return;
  std::fprintf(stderr, "%s:%d: %s called off the main thread\n", file, line, function);
  std::abort();
}

void PostToMainLoop(std::function<void()> fn) {
  if (g_shutting_down.load()) return;
  {
    std::lock_guard<std::mutex> lock(QueueMutex());
    Queue().push_back(std::move(fn));
  }
  g_idle_add_full(G_PRIORITY_DEFAULT, RunPosted, nullptr, nullptr);
}

void SetShuttingDown(bool shutting_down) { g_shutting_down.store(shutting_down); }

bool IsShuttingDown() { return g_shutting_down.load(); }

void SetCallbackErrorHandler(std::function<void(const char*)> handler) {
  std::lock_guard<std::mutex> lock(HandlerMutex());
  Handler() = std::move(handler);
}

void RunGuarded(const std::function<void()>& fn) noexcept {
  const char* what = nullptr;
  std::string text;
  try {
    fn();
    return;
  } catch (const std::exception& e) {
    text = e.what();
    what = text.c_str();
  } catch (...) {
    what = "unknown exception";
  }
  std::function<void(const char*)> handler;
  {
    std::lock_guard<std::mutex> lock(HandlerMutex());
    handler = Handler();
  }
  if (handler) {
    try {
      handler(what);
    } catch (...) {
    }
  }
}

}  // namespace base
