/*
 * Tests worker threads that report back to the GLib main loop through a ThreadSink. A worker's
 * body can call Synchronize, which posts a closure to the main loop and blocks. It returns true
 * once the closure has run and false when the sink is detached or the program is shutting down
 * first. The termination callback is observed only while the main loop is iterated. LambdaThread
 * turns lambdas into thread bodies, and the fixture resets the main-thread mark and shutdown flag
 * and drains leftover loop events between tests.
 */
#include "base/thread.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "base/main_loop.h"
#include "main_loop_test_util.h"

namespace base {
namespace {

using test_util::RunLoopFor;
using test_util::RunLoopUntil;

// Adapts a lambda body and an optional termination callback to Thread, and makes the protected
// Synchronize reachable from the body.
class LambdaThread : public Thread {
 public:
  LambdaThread(std::shared_ptr<ThreadSink> sink, std::function<void(LambdaThread&)> body,
               std::function<void()> on_terminate = nullptr)
      : Thread(std::move(sink)), body_(std::move(body)), on_terminate_(std::move(on_terminate)) {}
  using Thread::Synchronize;

 protected:
  // The body gets the thread itself so it can call Synchronize and poll Terminated.
  void Execute() override { body_(*this); }
  void OnTerminate() override {
    if (on_terminate_) on_terminate_();
  }

 private:
  std::function<void(LambdaThread&)> body_;
  std::function<void()> on_terminate_;
};

class ThreadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Marks the test thread, which also runs the loop, so IsMainThread inside posted closures can
    // be checked against it.
    MarkMainThread();
    SetShuttingDown(false);
  }
  void TearDown() override {
    SetShuttingDown(false);
    // Drain closures left behind so the next test starts clean.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
  }
};

TEST_F(ThreadTest, SynchronizeRunsOnMainThreadThenTerminationEvent) {
  auto sink = ThreadSink::Create();
  std::atomic<int> step{0};
  bool ran_on_main = false;
  size_t stack = 0;
  auto thread = std::make_shared<LambdaThread>(
      sink,
      [&](LambdaThread& self) {
        // Reads the worker's own stack size through the GNU pthread_getattr_np to check it against
        // Thread::kStackSize.
        pthread_attr_t attr;
        pthread_getattr_np(pthread_self(), &attr);
        pthread_attr_getstacksize(&attr, &stack);
        pthread_attr_destroy(&attr);
        bool delivered = self.Synchronize([&] {
          ran_on_main = IsMainThread();
          step = 1;
        });
        // Step 2 needs both a true return and the closure having run; the termination callback
        // only turns 2 into 3, otherwise -1, so reaching 3 proves closure, body end, then
        // termination in that order.
        if (delivered && step == 1) step = 2;
      },
      [&] { step = step == 2 ? 3 : -1; });
  ASSERT_TRUE(thread->Start());
  thread.reset();  // the thread owns itself
  ASSERT_TRUE(RunLoopUntil([&] { return step.load() == 3; })) << step.load();
  EXPECT_TRUE(ran_on_main);
  EXPECT_GE(stack, Thread::kStackSize);
}

TEST_F(ThreadTest, DetachReleasesBlockedWorkerAndDropsEvents) {
  auto sink = ThreadSink::Create();
  std::atomic<bool> posted{false}, returned{false}, result{true}, ran{false}, ended{false};
  auto thread = std::make_shared<LambdaThread>(
      sink,
      [&](LambdaThread& self) {
        posted = true;
        result = self.Synchronize([&] { ran = true; });
        returned = true;
      },
      [&] { ended = true; });
  ASSERT_TRUE(thread->Start());
  while (!posted) g_usleep(1000);
  // Gives the worker time to block in Synchronize with its closure queued; the loop is not
  // iterated before Detach, so the closure cannot have run.
  g_usleep(20000);
  sink->Detach();  // the owner stops listening before the loop ran the closure
  ASSERT_TRUE(RunLoopUntil([&] { return returned.load(); }));
  EXPECT_FALSE(result);
  // Give the termination event every chance to (wrongly) run.
  RunLoopFor(std::chrono::seconds(1));
  EXPECT_FALSE(ran);
  EXPECT_FALSE(ended);
}

TEST_F(ThreadTest, DetachInsideTheClosureStillWaitsForIt) {
  auto sink = ThreadSink::Create();
  std::atomic<bool> returned{false}, result{false};
  int value = 0;
  auto thread = std::make_shared<LambdaThread>(sink, [&](LambdaThread& self) {
    int local = 0;
    result = self.Synchronize([&] {
      // Detaching while the closure runs must not release the worker early: Synchronize still
      // returns true and local is written while the worker's stack frame exists.
      sink->Detach();
      local = 42;  // the worker's stack must still be there
    });
    value = local;
    returned = true;
  });
  ASSERT_TRUE(thread->Start());
  ASSERT_TRUE(RunLoopUntil([&] { return returned.load(); }));
  EXPECT_TRUE(result);
  EXPECT_EQ(value, 42);
}

TEST_F(ThreadTest, ShuttingDownReleasesBlockedWorkerWithoutALoop) {
  auto sink = ThreadSink::Create();
  std::atomic<bool> posted{false}, returned{false}, result{true};
  auto thread = std::make_shared<LambdaThread>(sink, [&](LambdaThread& self) {
    posted = true;
    result = self.Synchronize([] {});
    returned = true;
  });
  ASSERT_TRUE(thread->Start());
  while (!posted) g_usleep(1000);
  SetShuttingDown(true);  // nobody iterates the loop any more
  gint64 deadline = g_get_monotonic_time() + 5 * G_USEC_PER_SEC;
  while (!returned && g_get_monotonic_time() < deadline) g_usleep(1000);
  EXPECT_TRUE(returned);
  EXPECT_FALSE(result);
}

TEST_F(ThreadTest, TerminateIsSeenByTheBody) {
  auto sink = ThreadSink::Create();
  std::atomic<bool> started{false}, ended{false};
  auto thread = std::make_shared<LambdaThread>(
      sink,
      [&](LambdaThread& self) {
        started = true;
        while (!self.Terminated()) g_usleep(1000);
      },
      [&] { ended = true; });
  ASSERT_TRUE(thread->Start());
  while (!started) g_usleep(1000);
  thread->Terminate();
  EXPECT_TRUE(RunLoopUntil([&] { return ended.load(); }));
}

TEST_F(ThreadTest, ExceptionInAPostedClosureGoesToTheHandler) {
  std::string reported;
  // The handler receives the exception's message; the second post shows the loop keeps running the
  // queue after a throw.
  SetCallbackErrorHandler([&](const char* what) { reported = what; });
  bool after = false;
  PostToMainLoop([] { throw std::runtime_error("boom"); });
  PostToMainLoop([&] { after = true; });
  EXPECT_TRUE(RunLoopUntil([&] { return after; }));
  EXPECT_EQ(reported, "boom");
  // Clears the handler so later tests do not write through the dangling reference to reported.
  SetCallbackErrorHandler(nullptr);
}

// The program can exit while a detached worker is still posting (a long statistics pass, say):
// the exit handlers must leave the posting path usable.
TEST(MainLoopExitTest, PostingWhileTheProcessExitsIsHarmless) {
  // The threadsafe style re-runs the test binary for the child, which suits a child that starts
  // threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        std::atomic<int> posted{0};
        std::thread([&posted] {
          const std::string payload(64, 'x');  // a closure too large to be stored inline
          for (;;) {
            // Keeps posting without pause, so std::exit runs its handlers while posts are still
            // arriving.
            PostToMainLoop([payload] {});
            posted.fetch_add(1);
          }
        }).detach();
        while (posted.load() < 1000) std::this_thread::yield();
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace base
