// The places under the cap on connections: request heads that take too long, and room for new
// clients.
#include "service/connection_slots.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace service {
namespace {

using Clock = ConnectionSlots::Clock;
using std::chrono::milliseconds;
using std::chrono::seconds;

const Clock::time_point kStart = Clock::now();

class ConnectionSlotsTest : public ::testing::Test {
 protected:
  ConnectionSlotsTest()
      : slots_({10, 2, seconds(5)}, [this](int socket) { closed_.push_back(socket); }) {}
  ~ConnectionSlotsTest() override {
    for (const auto& [socket, slot] : open_) slots_.Closed(slot);
  }

  void Open(int socket, Clock::time_point at) { open_[socket] = slots_.Opened(socket, at); }
  // The server has closed it (after it was closed here, or for a reason of its own).
  void Close(int socket) {
    slots_.Closed(open_.at(socket));
    open_.erase(socket);
  }

  ConnectionSlots slots_;
  std::vector<int> closed_;  // the sockets closed here, in order
  std::map<int, ConnectionSlots::Slot*> open_;
};

TEST_F(ConnectionSlotsTest, AHeadMustBeWholeInItsTime) {
  Open(1, kStart);
  Open(2, kStart);
  Open(3, kStart + seconds(1));
  slots_.HeadReceived(open_[2]);  // read and answered while the others wait
  slots_.Sweep(kStart + seconds(5));
  EXPECT_TRUE(closed_.empty());
  slots_.Sweep(kStart + seconds(5) + milliseconds(1));
  EXPECT_EQ(closed_, (std::vector<int>{1}));
  // Answered, it waits for the next head from then on.
  slots_.AwaitHead(open_[2], kStart + seconds(3));
  slots_.Sweep(kStart + seconds(7));
  EXPECT_EQ(closed_, (std::vector<int>{1, 3}));
  slots_.Sweep(kStart + seconds(9));
  EXPECT_EQ(closed_, (std::vector<int>{1, 3, 2}));
}

TEST_F(ConnectionSlotsTest, ANewConnectionPastTheRoomKeptClosesTheLongestWaiting) {
  for (int socket = 1; socket <= 8; ++socket) Open(socket, kStart + milliseconds(socket));
  slots_.HeadReceived(open_[1]);  // its request is being answered
  EXPECT_TRUE(closed_.empty());
  Open(9, kStart + seconds(1));
  EXPECT_EQ(closed_, (std::vector<int>{2}));
  // Until the server has closed 2, it still counts: the next one closes one more, not two.
  Open(10, kStart + seconds(1));
  EXPECT_EQ(closed_, (std::vector<int>{2, 3}));
  Close(2);
  Close(3);
  Close(7);  // went away by itself
  Open(11, kStart + seconds(2));
  EXPECT_EQ(closed_, (std::vector<int>{2, 3}));
  Open(12, kStart + seconds(2));
  EXPECT_EQ(closed_, (std::vector<int>{2, 3, 4}));
}

TEST_F(ConnectionSlotsTest, AConnectionBeingAnsweredIsNeverClosedHere) {
  for (int socket = 1; socket <= 10; ++socket) {
    Open(socket, kStart);
    slots_.HeadReceived(open_[socket]);
  }
  Open(11, kStart);
  slots_.Sweep(kStart + seconds(60));
  EXPECT_EQ(closed_, (std::vector<int>{11}));  // only by its own deadline
}

}  // namespace
}  // namespace service
