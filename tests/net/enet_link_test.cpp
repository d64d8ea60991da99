// The real ENet link in one process on 127.0.0.1: a host and a joiner
// exchange messages both ways on the reliable channel and on the unreliable
// one, which arrive as ordinary messages, also when the join's last step is
// lost for seconds, and while a stranger floods the host's port with
// datagrams too large to read; and sessions over it, whose host gives the
// game to the joiner that greets while strangers that link and never speak
// wait beside it. Every wait is bounded.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "net/enet_transport.h"
#include "net/session.h"
#include "support/udp_relay.h"

namespace plodix::net {
namespace {

using Clock = std::chrono::steady_clock;

const std::vector<std::uint8_t> kGreeting = {'G'};

// A host on a free port; none, with the test skipped, in a build without
// the link.
void OpenHost(std::unique_ptr<Transport>* host) {
  std::string error;
  *host = HostOn(0, &error);
  if (!*host && error == "online play is not part of this build") GTEST_SKIP() << error;
  ASSERT_TRUE(*host) << error;
}

// Polls both ends, noting connections and messages; a closed link fails.
// The joiner greets once linked, as a game does (a host links a joiner only
// once it speaks); the greeting is not noted.
struct Ends {
  Ends(Transport* host, Transport* join) : end{host, join} {}
  Transport* end[2];
  bool connected[2] = {false, false};
  std::vector<std::vector<std::uint8_t>> got[2];
  void Serve() {
    for (int s = 0; s < 2; ++s) {
      TransportEvent event;
      while (end[s]->Poll(&event)) {
        ASSERT_NE(event.kind, TransportEvent::kClosed) << (s == 0 ? "host: " : "joiner: ") << event.reason;
        if (event.kind == TransportEvent::kConnected) connected[s] = true;
        if (event.kind == TransportEvent::kConnected && s == 1) end[1]->Send(kGreeting);
        const bool greeting = s == 0 && event.data == kGreeting;
        if (event.kind == TransportEvent::kMessage && !greeting) got[s].push_back(event.data);
      }
    }
  }
  template <typename Done>
  bool Until(Done done, std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    while (!done() && Clock::now() < end) {
      Serve();
      if (::testing::Test::HasFatalFailure()) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
  }
};

TEST(EnetLink, ReliableAndUnreliableMessagesArriveBothWays) {
  std::string error;
  std::unique_ptr<Transport> host;
  OpenHost(&host);
  if (!host) return;
  std::unique_ptr<Transport> join = JoinAt("127.0.0.1", BoundPort(*host), &error);
  ASSERT_TRUE(join) << error;
  Ends e(host.get(), join.get());
  ASSERT_TRUE(e.Until([&] { return e.connected[0] && e.connected[1]; }, std::chrono::seconds(5)));
  for (int s = 0; s < 2; ++s) {
    e.end[s]->Send({'R', static_cast<std::uint8_t>(s)});
    for (std::uint8_t i = 0; i < 10; ++i) e.end[s]->SendUnreliable({'U', static_cast<std::uint8_t>(s), i});
  }
  // Nothing is lost on 127.0.0.1 without a relay: all 11 arrive each way.
  ASSERT_TRUE(e.Until([&] { return e.got[0].size() >= 11 && e.got[1].size() >= 11; },
                      std::chrono::seconds(5)))
      << e.got[0].size() << " and " << e.got[1].size() << " messages";
  for (int s = 0; s < 2; ++s) {
    int reliable = 0, unreliable = 0;
    for (const auto& m : e.got[s]) {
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

// After the join's first exchange, datagrams are lost for 5.5 s, so the
// host, not yet linked, sends nothing but its answer again (after 0.5, 1.5,
// 3.5 and 7.5 s). The joiner, linked since the first answer, hears no
// message meanwhile; it must not take the host for gone, and once an
// acknowledgement and the joiner's greeting (resent after waits that
// double, the next one maybe only some 13 s on) get through both ends are
// linked and talk. Either only the joiner's acknowledgements are lost (the
// host's answers still come), or everything is, and the joiner hears
// nothing at all for 7.5 s.
TEST(EnetLink, AJoinerWaitsOutTheHostsRetriesWhileTheJoinIsLost) {
  for (const bool answersLost : {false, true}) {
    SCOPED_TRACE(answersLost ? "the host's answers lost too" : "acknowledgements lost");
    std::string error;
    std::unique_ptr<Transport> host;
    OpenHost(&host);
    if (!host) return;
    test::UdpRelay relay(BoundPort(*host),
                         {.drop = [answersLost](const test::UdpRelay::Datagram& d, std::mt19937&) {
                           // The join's first datagram each way goes through.
                           return (d.towardHost || answersLost) && d.index > 0 &&
                                  d.at < std::chrono::milliseconds(5500);
                         }});
    std::unique_ptr<Transport> join = JoinAt("127.0.0.1", relay.Port(), &error);
    ASSERT_TRUE(join) << error;
    Ends e(host.get(), join.get());
    ASSERT_TRUE(e.Until([&] { return e.connected[1]; }, std::chrono::seconds(2)));
    ASSERT_TRUE(e.Until([&] { return e.connected[0]; }, std::chrono::seconds(25)));
    EXPECT_GT(relay.lost, 0);
    for (int s = 0; s < 2; ++s) e.end[s]->Send({'R', static_cast<std::uint8_t>(s)});
    ASSERT_TRUE(e.Until([&] { return !e.got[0].empty() && !e.got[1].empty(); }, std::chrono::seconds(3)));
    join->Close();
    host->Close();
  }
}

// Each round the ends are served once, as a game's frame does, the joiner
// sends a message, and a stranger sends 40 datagrams of 2 to 64 KiB at the
// host: more than its socket holds between two rounds. The host reads past
// every one of them, so each message, sent into an emptied queue, arrives
// in the next round; a host that read one such datagram a round would leave
// the queue full and the messages lost to it.
TEST(EnetLink, AFloodOfOversizedDatagramsDoesNotCrowdOutThePeer) {
  std::string error;
  std::unique_ptr<Transport> host;
  OpenHost(&host);
  if (!host) return;
  std::unique_ptr<Transport> join = JoinAt("127.0.0.1", BoundPort(*host), &error);
  ASSERT_TRUE(join) << error;
  Ends e(host.get(), join.get());
  ASSERT_TRUE(e.Until([&] { return e.connected[0] && e.connected[1]; }, std::chrono::seconds(5)));
  const int sock = socket(AF_INET, SOCK_DGRAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<std::uint16_t>(BoundPort(*host)));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::mt19937 random(3);
  std::vector<std::uint8_t> bytes(65507);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
  constexpr int kRounds = 100;
  for (int round = 0; round < kRounds; ++round) {
    e.Serve();
    join->Send({'F', static_cast<std::uint8_t>(round)});
    for (int i = 0; i < 40; ++i) {
      const std::size_t size = std::uniform_int_distribution<std::size_t>(2048, bytes.size())(random);
      bytes[random() % size] = static_cast<std::uint8_t>(random());
      sendto(sock, bytes.data(), size, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  e.Serve();
  close(sock);
  EXPECT_EQ(e.got[0].size(), static_cast<std::size_t>(kRounds));
  join->Close();
  host->Close();
}

// Five strangers link to a host and never say a word, then a real joiner
// comes: it gets the game at once, without "Host busy" and without the
// host's session letting anyone go first. The host holds four silent links,
// so the fifth stranger pushes out the first and the joiner the second. A
// joiner that comes later hears that the host is busy.
// The sessions run on a simulated clock of 16 ms a pass.
TEST(EnetLink, StrangersThatNeverGreetDoNotKeepAJoinerAway) {
  std::string error;
  std::unique_ptr<Transport> host;
  OpenHost(&host);
  if (!host) return;
  const int port = BoundPort(*host);
  std::vector<std::unique_ptr<Transport>> strangers;
  std::vector<bool> linked(5, false), gone(5, false);
  const auto serveStrangers = [&] {
    for (std::size_t i = 0; i < strangers.size(); ++i) {
      TransportEvent event;
      while (strangers[i]->Poll(&event)) {
        linked[i] = linked[i] || event.kind == TransportEvent::kConnected;
        gone[i] = gone[i] || event.kind == TransportEvent::kClosed;
      }
    }
  };
  const SessionSettings settings{"1.0", 0, 300, 50};
  Session hostSession(host.get(), Role::kHost, settings, [] { return std::array<std::uint64_t, 4>{1, 2, 3, 4}; });
  std::int64_t now = 0;
  const auto until = [&](const std::function<bool()>& done, std::function<void()> pass) {
    const auto end = Clock::now() + std::chrono::seconds(15);
    while (!done() && Clock::now() < end) {
      now += 16;
      serveStrangers();
      hostSession.Update(now);
      pass();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
  };
  for (std::size_t i = 0; i < linked.size(); ++i) {
    strangers.push_back(JoinAt("127.0.0.1", port, &error));
    ASSERT_TRUE(strangers.back()) << error;
    ASSERT_TRUE(until([&] { return bool(linked[i]); }, [] {})) << "stranger " << i;
  }
  std::unique_ptr<Transport> join = JoinAt("127.0.0.1", port, &error);
  ASSERT_TRUE(join) << error;
  Session joinSession(join.get(), Role::kJoin, settings, [] { return std::array<std::uint64_t, 4>{}; });
  EXPECT_TRUE(until([&] { return hostSession.phase() == Session::Phase::kPlaying &&
                                 joinSession.phase() == Session::Phase::kPlaying; },
                    [&] { joinSession.Update(now); }))
      << "host " << static_cast<int>(hostSession.phase()) << ", joiner "
      << static_cast<int>(joinSession.phase()) << ": " << joinSession.EndMessage();
  EXPECT_EQ(hostSession.LastRefusal(), "");
  EXPECT_EQ(gone, std::vector<bool>({true, true, false, false, false}));
  // A joiner that comes once the host has its player hears that it is busy.
  std::unique_ptr<Transport> late = JoinAt("127.0.0.1", port, &error);
  ASSERT_TRUE(late) << error;
  std::string lateEnd;
  EXPECT_TRUE(until([&] { return !lateEnd.empty(); }, [&] {
    joinSession.Update(now);
    TransportEvent event;
    while (late->Poll(&event)) {
      if (event.kind == TransportEvent::kConnected) late->Send({'G'});
      if (event.kind == TransportEvent::kClosed) lateEnd = event.reason;
    }
  }));
  EXPECT_EQ(lateEnd, "Host busy: it already has a player");
  EXPECT_EQ(hostSession.phase(), Session::Phase::kPlaying);
}

}  // namespace
}  // namespace plodix::net
