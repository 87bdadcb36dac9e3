/*
 * Turns a signal into a main-loop call: the system's handler writes one byte to a non-blocking
 * pipe, and a GLib fd source on its read end drains the pipe and runs OnSignal. Per-signal slots
 * in two global arrays are filled before the handler is installed, and the destructor restores the
 * default action.
 */
#include "base/main_loop_signal.h"

#include <errno.h>
#include <fcntl.h>
#include <glib-unix.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>

#include "base/main_loop.h"
#include "base/thread_check.h"

namespace base {
namespace {

// What the system's handler may touch: plain atomics, one slot per signal number.
std::atomic<int> g_write_fd[NSIG];
std::atomic<bool> g_arrived[NSIG];

void HandleSignal(int signal_number) {
  // A second arrival restores the default action and raises the signal again, so the process ends
  // even when the main loop no longer runs.
  if (g_arrived[signal_number].exchange(true)) {
    signal(signal_number, SIG_DFL);
    raise(signal_number);
    return;
  }
  // The write may change errno, which the interrupted code may be reading.
  const int saved = errno;
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = write(g_write_fd[signal_number].load(), &byte, 1);
  errno = saved;
}

}  // namespace

MainLoopSignal::MainLoopSignal(int signal_number) : signal_number_(signal_number) {
  VIEWER_ASSERT_MAIN_THREAD();
  if (signal_number <= 0 || signal_number >= NSIG) return;
  int fds[2];
  // Non-blocking, so a full pipe makes the handler's write fail instead of blocking.
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
  read_fd_ = fds[0];
  write_fd_ = fds[1];
  g_write_fd[signal_number].store(write_fd_);
  g_arrived[signal_number].store(false);
  struct sigaction action {};
  action.sa_handler = HandleSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  if (sigaction(signal_number, &action, nullptr) != 0) return;
  source_ = g_unix_fd_add(
      read_fd_, G_IO_IN,
      [](int fd, GIOCondition, gpointer self) { return MainLoopSignal::OnReadable(fd, self); },
      this);
}

MainLoopSignal::~MainLoopSignal() {
  if (signal_number_ > 0 && signal_number_ < NSIG) {
    signal(signal_number_, SIG_DFL);
    g_write_fd[signal_number_].store(-1);
  }
  if (source_) g_source_remove(source_);
  if (read_fd_ >= 0) close(read_fd_);
  if (write_fd_ >= 0) close(write_fd_);
}

int MainLoopSignal::OnReadable(int fd, void* self) {
  char bytes[16];
  while (read(fd, bytes, sizeof bytes) > 0) {
  }
  auto* watch = static_cast<MainLoopSignal*>(self);
  // A copy: the handler may destroy the object that holds it.
  const std::function<void()> handler = watch->OnSignal;
  if (handler) RunGuarded(handler);
  return G_SOURCE_CONTINUE;
}

}  // namespace base
