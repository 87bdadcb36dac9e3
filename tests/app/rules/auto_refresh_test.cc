// Auto-refresh: the four choices (and the at-once question) against changes and activations.
#include "app/rules/auto_refresh.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace app {
namespace {

using M = AutoRefreshMode;
using S = AutoRefreshStep;

TEST(AutoRefreshModeTest, SettingsGiveTheMode) {
  const struct {
    bool active, silent, instant;
    M mode;
  } cases[] = {
      {false, false, false, M::kNever},           {false, true, true, M::kNever},
      {true, false, false, M::kAskWhenActivated}, {true, true, false, M::kSilentWhenActivated},
      {true, true, true, M::kSilentAtOnce},       {true, false, true, M::kAskAtOnce},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AutoRefreshModeOf(c.active, c.silent, c.instant), c.mode)
        << c.active << c.silent << c.instant;
  }
}

// The Preferences drop-down, both ways: each choice's flags, and the choice each of the eight
// flag combinations shows.
TEST(AutoRefreshChoiceTest, ChoicesAndFlagsMapBothWays) {
  using F = AutoRefreshFlags;
  const F choices[] = {{false, false, false}, {true, false, false}, {true, true, false},
                       {true, true, true}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(AutoRefreshFlagsOfChoice(i), choices[i]) << i;
    EXPECT_EQ(AutoRefreshChoiceOf(choices[i]), i) << i;
  }
  for (const int none : {-1, 4, 100}) EXPECT_EQ(AutoRefreshFlagsOfChoice(none), std::nullopt);

  const struct {
    F flags;
    int choice;
  } shown[] = {
      {{false, false, false}, 0}, {{false, true, false}, 0}, {{false, false, true}, 0},
      {{false, true, true}, 0},   {{true, false, false}, 1}, {{true, true, false}, 2},
      {{true, true, true}, 3},
      // Asking at once has no choice of its own: "Never" shows.
      {{true, false, true}, 0},
  };
  for (const auto& c : shown)
    EXPECT_EQ(AutoRefreshChoiceOf(c.flags), c.choice)
        << c.flags.Active << c.flags.Silent << c.flags.Instant;
}

// Runs a script of events ('c' change, 'a' activation, '[' question opens, ']' it closes,
// 'x' the document is closed or reloaded by hand) and returns the steps of 'c' and 'a'.
std::vector<S> RunScript(M mode, const std::string& script) {
  AutoRefreshState state;
  std::vector<S> steps;
  for (char e : script) {
    switch (e) {
      case 'c': steps.push_back(state.Changed(mode)); break;
      case 'a': steps.push_back(state.Activated(mode)); break;
      case '[': state.AskStarted(); break;
      case ']': state.AskEnded(); break;
      case 'x': state.ClearPending(); break;
    }
  }
  return steps;
}

TEST(AutoRefreshStateTest, Matrix) {
  const struct {
    const char* what;
    M mode;
    std::string script;
    std::vector<S> steps;
  } cases[] = {
      {"never: nothing, ever", M::kNever, "cca", {S::kNone, S::kNone, S::kNone}},
      {"needs confirmation: asks once at the next activation",
       M::kAskWhenActivated,
       "ccaa",
       {S::kNone, S::kNone, S::kAsk, S::kNone}},
      {"on focus: silent reload at the next activation",
       M::kSilentWhenActivated,
       "caa",
       {S::kNone, S::kReload, S::kNone}},
      {"always: silent reload at once, each time",
       M::kSilentAtOnce,
       "cca",
       {S::kReload, S::kReload, S::kNone}},
      {"at-once question", M::kAskAtOnce, "ca", {S::kAsk, S::kNone}},
      {"activation without a change", M::kAskWhenActivated, "a", {S::kNone}},
      {"a manual reload drops the waiting change",
       M::kSilentWhenActivated,
       "cxa",
       {S::kNone, S::kNone}},
      {"changes while the question is open are answered by it",
       M::kAskAtOnce,
       "c[cc]c",
       {S::kAsk, S::kNone, S::kNone, S::kAsk}},
      {"no activation step while the question is open",
       M::kAskWhenActivated,
       "c[a]a",
       {S::kNone, S::kNone, S::kAsk}},
  };
  for (const auto& c : cases) EXPECT_EQ(RunScript(c.mode, c.script), c.steps) << c.what;
}

TEST(AutoRefreshStateTest, ActivationFollowsTheModeOfThatMoment) {
  AutoRefreshState state;
  EXPECT_EQ(state.Changed(M::kAskWhenActivated), S::kNone);
  EXPECT_TRUE(state.Pending());
  // Switched to "Never" in the meantime: the waiting change is dropped.
  EXPECT_EQ(state.Activated(M::kNever), S::kNone);
  EXPECT_FALSE(state.Pending());
  EXPECT_EQ(state.Changed(M::kAskWhenActivated), S::kNone);
  EXPECT_EQ(state.Activated(M::kSilentWhenActivated), S::kReload);
}

}  // namespace
// A writer that pauses inside one save: the step waits until the files have been quiet for the
// whole quiet time after the last change, and is taken once.
TEST(QuietChanges, TheStepWaitsForTheLastChangeToRest) {
  QuietChanges quiet;
  EXPECT_EQ(quiet.Due(0), AutoRefreshStep::kNone);
  quiet.Changed(AutoRefreshStep::kNone, 0);
  EXPECT_FALSE(quiet.Waiting());

  quiet.Changed(AutoRefreshStep::kReload, 1000);  // the first half is written
  EXPECT_EQ(quiet.Due(1200), AutoRefreshStep::kNone);
  EXPECT_EQ(quiet.Remaining(1200), 100);
  quiet.Changed(AutoRefreshStep::kReload, 1250);  // the rest, after a pause
  EXPECT_EQ(quiet.Due(1349), AutoRefreshStep::kNone);
  EXPECT_EQ(quiet.Remaining(1349), kAutoRefreshQuietMs - 99);
  EXPECT_EQ(quiet.Due(1250 + kAutoRefreshQuietMs), AutoRefreshStep::kReload);
  EXPECT_FALSE(quiet.Waiting());
  EXPECT_EQ(quiet.Due(5000), AutoRefreshStep::kNone);  // once

  // The last change's step is taken; a load that begins drops what waited.
  quiet.Changed(AutoRefreshStep::kReload, 6000);
  quiet.Changed(AutoRefreshStep::kAsk, 6010);
  EXPECT_EQ(quiet.Due(7000), AutoRefreshStep::kAsk);
  quiet.Changed(AutoRefreshStep::kReload, 8000);
  quiet.Clear();
  EXPECT_EQ(quiet.Due(9000), AutoRefreshStep::kNone);
  EXPECT_EQ(quiet.Remaining(9000), 0);
}

// Changes at the given times (ms), the clock stepping 10 ms at a time: when the waiting step is
// taken.
std::vector<int64_t> DueTimes(const std::vector<int64_t>& changes, int64_t until) {
  QuietChanges quiet;
  std::vector<int64_t> due;
  size_t next = 0;
  for (int64_t now = 0; now <= until; now += 10) {
    for (; next < changes.size() && changes[next] == now; ++next)
      quiet.Changed(AutoRefreshStep::kReload, now);
    if (quiet.Due(now) != AutoRefreshStep::kNone) due.push_back(now);
  }
  return due;
}

std::vector<int64_t> Every(int64_t step, int64_t from, int64_t to) {
  std::vector<int64_t> times;
  for (int64_t t = from; t < to; t += step) times.push_back(t);
  return times;
}

// A stream of changes that never pauses is still taken at least once a second; changes that
// rest are taken once the quiet time after the last of them has passed.
TEST(QuietChanges, AStreamThatNeverRestsIsTakenOnceASecond) {
  static_assert(kAutoRefreshMaxWaitMs == 1000 && kAutoRefreshQuietMs == 300);
  const struct {
    const char* what;
    std::vector<int64_t> changes;
    int64_t until;
    std::vector<int64_t> due;
  } cases[] = {
      {"one change", {100}, 2000, {400}},
      {"a pause shorter than the quiet time", {100, 350}, 2000, {650}},
      {"a line every 150 ms for 9 s", Every(150, 0, 9000), 9500,
       {1000, 2050, 3100, 4150, 5200, 6250, 7300, 8350, 9150}},
      {"a line every 290 ms", Every(290, 0, 3000), 4000, {1000, 2160, 3200}},
      {"changes every 400 ms rest in between", Every(400, 0, 1200), 2000, {300, 700, 1100}},
  };
  for (const auto& c : cases) EXPECT_EQ(DueTimes(c.changes, c.until), c.due) << c.what;
}

}  // namespace app
