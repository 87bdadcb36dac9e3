// A test on the main thread that collects what the guarded path reports of the exceptions its
// handlers throw, instead of letting the default handler print them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/main_loop.h"

namespace base {

class GuardedCallbackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MarkMainThread();
    SetCallbackErrorHandler([this](const char* what) { errors_.push_back(what); });
  }
  void TearDown() override { SetCallbackErrorHandler(nullptr); }

  std::vector<std::string> errors_;
};

}  // namespace base
