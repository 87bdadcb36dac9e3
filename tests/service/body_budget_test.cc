// The memory request bodies may take: counted as bytes arrive, shared between addresses, with
// room kept for small bodies, and waits that always end.
#include "service/body_budget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace service {
namespace {

using Growth = BodyBudget::Growth;
using Clock = BodyBudget::Clock;

constexpr size_t kMiB = 1u << 20;
const BodyBudget::Limits kLimits{64 * kMiB, 16 * kMiB, 64u << 10, 4 * kMiB};
const Clock::time_point kNow = Clock::now();

// One body as the server drives it: a wait stops its reading at once, as the server does.
class Body {
 public:
  Body(BodyBudget& budget, std::string address, bool small = false,
       Clock::time_point deadline = kNow + std::chrono::hours(1))
      : budget_(budget), account_(budget.Open(std::move(address), small, deadline, [this] {
          ++woken_;
          waiting_ = false;
        })) {}

  Growth Grow(size_t bytes) {
    const Growth growth = budget_.Grow(*account_, bytes);
    if (growth == Growth::kWaiting) waiting_ = !budget_.Paused(*account_);
    return growth;
  }
  size_t held() const { return budget_.HeldBy(*account_); }
  bool waiting() const { return waiting_; }
  int woken() const { return woken_; }
  // The body is done with: its bytes go back.
  void Close() { account_.reset(); }

 private:
  BodyBudget& budget_;
  int woken_ = 0;
  bool waiting_ = false;
  std::unique_ptr<BodyBudget::Account> account_;
};

TEST(BodyBudgetTest, BytesCountAsTheyArriveAndEachAddressHoldsItsShare) {
  BodyBudget budget(kLimits);
  // Sixteen large bodies announced and barely begun hold what has come, not what they announce.
  std::vector<std::unique_ptr<Body>> begun;
  for (int i = 0; i < 16; ++i) {
    begun.push_back(std::make_unique<Body>(budget, "attacker"));
    EXPECT_EQ(begun.back()->Grow(16u << 10), Growth::kHeld);
  }
  // An address's large bodies take its share but the room kept for small ones, and one body
  // may pass that; the next waits, while small bodies and other addresses go on.
  Body a1(budget, "a"), a2(budget, "a"), a3(budget, "a"), small(budget, "a", true);
  EXPECT_EQ(a1.Grow(12 * kMiB), Growth::kHeld);
  EXPECT_EQ(a2.Grow(kMiB), Growth::kHeld);
  EXPECT_EQ(a3.Grow(1), Growth::kWaiting);
  EXPECT_TRUE(a3.waiting());
  EXPECT_EQ(small.Grow(64u << 10), Growth::kHeld);
  Body b(budget, "b");
  EXPECT_EQ(b.Grow(12 * kMiB), Growth::kHeld);
  // What a body gives back ends the wait.
  a1.Close();
  EXPECT_EQ(a3.woken(), 1);
  EXPECT_FALSE(a3.waiting());
  EXPECT_EQ(a3.held(), 1u);
}

TEST(BodyBudgetTest, AllAddressesTogetherHoldTheTotalAndOneBodyMore) {
  BodyBudget budget(kLimits);
  std::vector<std::unique_ptr<Body>> bodies;
  for (const char* address : {"a", "b", "c", "d", "e"}) {
    bodies.push_back(std::make_unique<Body>(budget, address));
    EXPECT_EQ(bodies.back()->Grow(12 * kMiB), Growth::kHeld) << address;
  }
  // 60 MiB held: the total but the room for small bodies.
  Body over(budget, "f"), waits(budget, "g"), small(budget, "g", true);
  EXPECT_EQ(over.Grow(4 * kMiB), Growth::kHeld);  // the one body past the total
  EXPECT_EQ(waits.Grow(1), Growth::kWaiting);
  EXPECT_EQ(small.Grow(64u << 10), Growth::kWaiting);  // the room kept is taken by then
  over.Close();
  EXPECT_EQ(small.woken(), 1);
  EXPECT_EQ(waits.woken(), 1);
}

TEST(BodyBudgetTest, AWaitEndedBeforeTheReadingStopsIsToldThen) {
  BodyBudget budget(kLimits);
  auto account = [&](std::string address) {
    return budget.Open(std::move(address), false, kNow + std::chrono::hours(1),
                       [] { ADD_FAILURE() << "woken, but its reading never stopped"; });
  };
  auto first = account("a");
  auto second = account("a");
  auto third = account("a");
  ASSERT_EQ(budget.Grow(*first, 12 * kMiB), Growth::kHeld);
  ASSERT_EQ(budget.Grow(*second, 4 * kMiB), Growth::kHeld);
  ASSERT_EQ(budget.Grow(*third, kMiB), Growth::kWaiting);
  first.reset();  // before the third's reading stops
  EXPECT_TRUE(budget.Paused(*third));
  EXPECT_EQ(budget.HeldBy(*third), kMiB);
}

TEST(BodyBudgetTest, WaitsEndAtTheDeadlineAndAtTheStop) {
  BodyBudget budget(kLimits);
  Body holds(budget, "a"), over(budget, "a");
  Body soon(budget, "a", false, kNow + std::chrono::seconds(1));
  Body later(budget, "a", false, kNow + std::chrono::seconds(60));
  ASSERT_EQ(holds.Grow(12 * kMiB), Growth::kHeld);
  ASSERT_EQ(over.Grow(4 * kMiB), Growth::kHeld);
  ASSERT_EQ(soon.Grow(1), Growth::kWaiting);
  ASSERT_EQ(later.Grow(1), Growth::kWaiting);
  budget.Sweep(kNow + std::chrono::seconds(2));
  EXPECT_EQ(soon.woken(), 1);
  EXPECT_EQ(soon.Grow(1), Growth::kClosed);
  EXPECT_EQ(later.woken(), 0);
  budget.Stop();
  EXPECT_EQ(later.woken(), 1);
  EXPECT_EQ(later.Grow(1), Growth::kClosed);
  EXPECT_EQ(holds.Grow(13 * kMiB), Growth::kClosed);
}

// Bodies that all grow a step at a time, more than the limits hold, from one address or from
// many: some wait on the others, none waits for good, and what they hold together never passes
// the total by more than one body.
TEST(BodyBudgetTest, BodiesWaitingOnEachOtherAllFinish) {
  struct Case {
    int addresses;
    int bodies;
    size_t length;
  };
  for (const Case& c : std::vector<Case>{
           {1, 40, 4 * kMiB}, {12, 40, 4 * kMiB}, {40, 40, 4 * kMiB}, {3, 60, 3 * kMiB}}) {
    BodyBudget budget(kLimits);
    std::vector<std::unique_ptr<Body>> bodies;
    for (int i = 0; i < c.bodies; ++i)
      bodies.push_back(std::make_unique<Body>(budget, std::to_string(i % c.addresses)));
    std::vector<bool> done(c.bodies, false);
    size_t most_held = 0;
    int finished = 0;
    for (int round = 0; round < 10000 && finished < c.bodies; ++round) {
      size_t held = 0;
      for (int i = 0; i < c.bodies; ++i)
        if (!done[i]) held += bodies[i]->held();
      most_held = std::max(most_held, held);
      for (int i = 0; i < c.bodies; ++i) {
        Body& body = *bodies[i];
        if (done[i] || body.waiting()) continue;
        const size_t next = std::min(c.length, body.held() + (64u << 10));
        if (body.Grow(next) == Growth::kHeld && next == c.length) {
          body.Close();
          done[i] = true;
          ++finished;
        }
      }
    }
    EXPECT_EQ(finished, c.bodies) << c.addresses << " addresses";
    EXPECT_LE(most_held, kLimits.total + c.length) << c.addresses << " addresses";
  }
}

}  // namespace
}  // namespace service
