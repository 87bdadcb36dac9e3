// Checks of the threading rules in the sanitizer builds. An entry point documented "main thread
// only" states it with VIEWER_ASSERT_MAIN_THREAD(); in a sanitizer build a call from another
// thread aborts with the place, in other builds the check costs nothing. Before any thread was
// marked as the main one (base::MarkMainThread) every thread passes, so headless tests that run
// no main loop need not mark one.
#pragma once

namespace base {

// Aborts when a main thread was marked and the calling thread is another one.
void CheckMainThread(const char* file, int line, const char* function) noexcept;

}  // namespace base

#ifdef VIEWER_CHECK_THREADS
#define VIEWER_ASSERT_MAIN_THREAD() ::base::CheckMainThread(__FILE__, __LINE__, __func__)
#else
#define VIEWER_ASSERT_MAIN_THREAD() ((void)0)
#endif
