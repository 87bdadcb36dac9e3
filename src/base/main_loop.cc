// Posting onto the GLib main loop. Closures travel as heap-allocated std::function objects owned
// by the idle source, so a source that never runs (the loop ended) still frees its closure.
#include "base/main_loop.h"

#include <glib.h>

#include <atomic>
#include <exception>
#include <mutex>
#include <string>
#include <thread>

namespace base {
namespace {

std::atomic<bool> g_shutting_down{false};
std::thread::id g_main_thread;

std::mutex& HandlerMutex() {
  static std::mutex mutex;
  return mutex;
}

std::function<void(const char*)>& Handler() {
  static std::function<void(const char*)> handler;
  return handler;
}

gboolean RunPosted(gpointer data) {
  auto* fn = static_cast<std::function<void()>*>(data);
  if (!g_shutting_down.load()) RunGuarded(*fn);
  return G_SOURCE_REMOVE;
}

void FreePosted(gpointer data) { delete static_cast<std::function<void()>*>(data); }

}  // namespace

void MarkMainThread() { g_main_thread = std::this_thread::get_id(); }

bool IsMainThread() { return std::this_thread::get_id() == g_main_thread; }

void PostToMainLoop(std::function<void()> fn) {
  if (g_shutting_down.load()) return;
  g_idle_add_full(G_PRIORITY_DEFAULT, RunPosted, new std::function<void()>(std::move(fn)),
                  FreePosted);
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
