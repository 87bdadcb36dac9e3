// The bridge from any thread to the GLib main loop of the main (GUI) thread.
//
// The program runs one GLib main loop on the main thread (gtk_main in the program, a plain
// GMainLoop in headless tests). Workers never touch windows or nodes; they post closures here.
// Once the program is shutting down, nothing new is delivered and blocked workers are released,
// so no worker can deadlock the exit by waiting for a loop that no longer runs.
#pragma once

#include <functional>

namespace base {

// Records the calling thread as the main thread. Call once at start-up, before any worker starts.
void MarkMainThread();
bool IsMainThread();

// Runs `fn` on the main loop soon (from an idle source of the default main context). Any thread
// may call it. Exceptions thrown by `fn` are caught and passed to the callback error handler.
void PostToMainLoop(std::function<void()> fn);

// Shutting down: posted closures still queued are dropped and blocking calls return at once.
void SetShuttingDown(bool shutting_down);
bool IsShuttingDown();

// Called with a description whenever an exception escapes a closure run from the main loop.
// The default handler ignores it; the application installs one that reports it.
void SetCallbackErrorHandler(std::function<void(const char* what)> handler);
// Runs `fn`, turning any exception into a call of the error handler; for every GLib/GTK callback.
void RunGuarded(const std::function<void()>& fn) noexcept;

}  // namespace base
