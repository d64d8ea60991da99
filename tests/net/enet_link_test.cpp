// The real ENet link in one process on 127.0.0.1: a host and a joiner
// exchange messages both ways on the reliable channel and on the unreliable
// one, which arrive as ordinary messages. Every wait is bounded.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "net/enet_transport.h"

namespace plodix::net {
namespace {

using Clock = std::chrono::steady_clock;

TEST(EnetLink, ReliableAndUnreliableMessagesArriveBothWays) {
  std::string error;
  std::unique_ptr<Transport> host = HostOn(0, &error);
  if (!host && error == "online play is not part of this build") GTEST_SKIP() << error;
  ASSERT_TRUE(host) << error;
  std::unique_ptr<Transport> join = JoinAt("127.0.0.1", BoundPort(*host), &error);
  ASSERT_TRUE(join) << error;
  Transport* ends[2] = {host.get(), join.get()};
  bool connected[2] = {false, false};
  // What each side received: reliable ones start with 'R', unreliable 'U'.
  std::vector<std::vector<std::uint8_t>> got[2];
  const auto serve = [&] {
    for (int s = 0; s < 2; ++s) {
      TransportEvent event;
      while (ends[s]->Poll(&event)) {
        ASSERT_NE(event.kind, TransportEvent::kClosed) << event.reason;
        if (event.kind == TransportEvent::kConnected) connected[s] = true;
        if (event.kind == TransportEvent::kMessage) got[s].push_back(event.data);
      }
    }
  };
  const auto until = [&](auto done) {
    const auto end = Clock::now() + std::chrono::seconds(5);
    while (!done() && Clock::now() < end) {
      serve();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
  };
  ASSERT_TRUE(until([&] { return connected[0] && connected[1]; }));
  for (int s = 0; s < 2; ++s) {
    ends[s]->Send({'R', static_cast<std::uint8_t>(s)});
    for (std::uint8_t i = 0; i < 10; ++i) ends[s]->SendUnreliable({'U', static_cast<std::uint8_t>(s), i});
  }
  // Nothing is lost on 127.0.0.1 without a relay: all 11 arrive each way.
  ASSERT_TRUE(until([&] { return got[0].size() >= 11 && got[1].size() >= 11; }))
      << got[0].size() << " and " << got[1].size() << " messages";
  for (int s = 0; s < 2; ++s) {
    int reliable = 0, unreliable = 0;
    for (const auto& m : got[s]) {
      ASSERT_GE(m.size(), 2u);
      EXPECT_EQ(m[1], 1 - s) << "from the other side";
      (m[0] == 'R' ? reliable : unreliable) += 1;
    }
    EXPECT_EQ(reliable, 1);
    EXPECT_EQ(unreliable, 10);
  }
  join->Close();
  host->Close();
}

}  // namespace
}  // namespace plodix::net
