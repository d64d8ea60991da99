// The messages and the session over the in-process loopback pair: no
// sockets, no game (the games on the rollback engine: rollback_test.cpp),
// and the state hash.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "net/codec.h"
#include "net/loopback.h"
#include "net/session.h"
#include "game/player.h"

namespace plodix::net {
namespace {

std::vector<std::uint8_t> Bytes(std::initializer_list<int> list) {
  std::vector<std::uint8_t> out;
  for (int b : list) out.push_back(static_cast<std::uint8_t>(b));
  return out;
}

TEST(NetCodec, EveryMessageDecodesToWhatWasEncoded) {
  Message hello = PlainMessage(MessageType::kHello);
  hello.hello = {kProtocolVersion, "1.0.0", 1, 300, 100};
  Message start = PlainMessage(MessageType::kStart);
  start.random = {1, 2, 3, 0xffffffffffffffffull};
  start.game = 7;
  Message refuse = PlainMessage(MessageType::kRefuse);
  refuse.text = "Different RepeatDelay: 300 here, 250 there";
  ActionRun run;
  run.game = 3;
  run.first = 100;
  run.actions.assign(kMaxActionRun, 0x55);
  run.received = 97;
  run.frame = 104;
  run.lead = -3;
  run.hashFrame = 90;
  run.hash = 0xfedcba9876543210ull;
  ActionRun bare;  // nothing unacknowledged, no hash yet
  bare.received = kMaxFrame;
  const std::vector<Message> all = {
      ActionsMessage(run), ActionsMessage(bare),
      hello, start, refuse,
      FrameMessage(MessageType::kGameOver, 99, 42), StampMessage(MessageType::kPing, 77),
      StampMessage(MessageType::kPong, 77), PlainMessage(MessageType::kRematch),
      PlainMessage(MessageType::kLeave)};
  for (const Message& m : all) {
    const std::vector<std::uint8_t> bytes = Encode(m);
    Message back;
    std::string error;
    ASSERT_TRUE(Decode(bytes.data(), bytes.size(), &back, &error)) << error;
    EXPECT_EQ(Encode(back), bytes);
  }
}

TEST(NetCodec, MalformedMessagesAreRejectedWithAReason) {
  std::vector<std::uint8_t> huge(kMaxMessageSize + 1, 4);
  // kActions: game, first frame, run length, the run, received, frame, lead, hash frame [, hash].
  const auto actions = [](std::vector<std::uint8_t> run, std::vector<std::uint8_t> tail) {
    std::vector<std::uint8_t> b = Bytes({11, 1, 0, 0, 0, 8, 0, 0, 0});
    b.push_back(static_cast<std::uint8_t>(run.size()));
    b.insert(b.end(), run.begin(), run.end());
    b.insert(b.end(), tail.begin(), tail.end());
    return b;
  };
  const std::vector<std::uint8_t> plainTail = Bytes({5, 0, 0, 0, 9, 0, 0, 0, 1, 0xff, 0xff, 0xff, 0xff});
  std::vector<std::uint8_t> longActions = actions(std::vector<std::uint8_t>(kMaxActionRun + 1, 0), plainTail);
  std::vector<std::uint8_t> actionsPastRange = actions({1, 2}, plainTail);
  actionsPastRange[5] = 0xff, actionsPastRange[6] = 0xff, actionsPastRange[7] = 0xff, actionsPastRange[8] = 0x3f;
  const struct {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* reason;
  } cases[] = {
      {"empty", {}, "empty"},
      {"oversized", huge, "too large"},
      {"unknown type", Bytes({99}), "unknown message type"},
      {"type zero", Bytes({0}), "unknown message type"},
      // The types of the games of earlier protocols (a run of inputs, a
      // state hash), well formed as they were: no longer known.
      {"an earlier protocol's inputs", Bytes({4, 0, 0, 0, 0, 3, 1, 2, 0x7f}), "unknown message type"},
      {"an earlier protocol's hash", Bytes({5, 30, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8}), "unknown message type"},
      {"truncated game over", Bytes({8, 30, 0, 0, 0, 1, 2}), "truncated"},
      {"trailing bytes", Bytes({9, 0}), "trailing"},
      {"game over frame out of range", Bytes({8, 0, 0, 0, 0x80, 0, 0, 0, 0, 0, 0, 0, 0}), "out of range"},
      {"text longer than its bound", Bytes({2, 121}), "too long"},
      {"text not printable", Bytes({2, 2, 'a', 0x07}), "printable"},
      {"text shorter than its count", Bytes({2, 5, 'a'}), "truncated"},
      {"hello without settings", Bytes({1, 1, 0}), "truncated"},
      {"start missing the game number", Bytes({3, 1, 0, 0, 0, 0, 0, 0, 0}), "truncated"},
      {"actions: run too long", longActions, "run length"},
      {"actions: run past the frame range", actionsPastRange, "out of range"},
      {"actions: pause bit", actions({0, 0x80}, plainTail), "action bits"},
      {"actions: shorter than the run", Bytes({11, 1, 0, 0, 0, 8, 0, 0, 0, 4, 1, 2}), "truncated"},
      {"actions: no acknowledgement", actions({1}, {}), "truncated"},
      {"actions: acknowledgement past the range", actions({1}, Bytes({1, 0, 0, 0x40, 9, 0, 0, 0, 1, 0xff, 0xff, 0xff, 0xff})), "out of range"},
      {"actions: frame out of range", actions({1}, Bytes({5, 0, 0, 0, 0, 0, 0, 0x40, 1, 0xff, 0xff, 0xff, 0xff})), "out of range"},
      {"actions: hash frame out of range", actions({1}, Bytes({5, 0, 0, 0, 9, 0, 0, 0, 1, 0, 0, 0, 0x40, 1, 2, 3, 4, 5, 6, 7, 8})), "out of range"},
      {"actions: hash missing", actions({1}, Bytes({5, 0, 0, 0, 9, 0, 0, 0, 1, 30, 0, 0, 0, 1, 2})), "truncated"},
      {"actions: trailing bytes", actions({1}, Bytes({5, 0, 0, 0, 9, 0, 0, 0, 1, 0xff, 0xff, 0xff, 0xff, 0})), "trailing"},
  };
  for (const auto& c : cases) {
    Message m;
    std::string error;
    EXPECT_FALSE(Decode(c.bytes.data(), c.bytes.size(), &m, &error)) << c.name;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
  }
}

// --- The session -------------------------------------------------------------

struct Pair {
  Pair(SessionSettings host, SessionSettings join)
      : a(&link.A(), Role::kHost, host, [] { return std::array<std::uint64_t, 4>{9, 8, 7, 6}; }),
        b(&link.B(), Role::kJoin, join, [] { return std::array<std::uint64_t, 4>{}; }) {}
  void Run(int ms) {
    for (int t = 0; t < ms; t += 16) {
      link.now += 16;
      a.Update(link.now);
      b.Update(link.now);
    }
  }
  LoopbackPair link;
  Session a, b;
};

const SessionSettings kSettings{"1.0.0", 0, 300, 100};

TEST(NetSession, MatchingSidesGreetMeasureAndStartFromTheHostsRandomState) {
  Pair p(kSettings, kSettings);
  p.link.delayMs = p.link.unreliable.delayMs = 30;
  // The host holds its start for the half round trip the start message
  // takes, so both sides begin within a frame of each other; until then it
  // is not playing.
  std::array<std::uint64_t, 4> ra{}, rb{};
  std::int64_t beganA = -1, beganB = -1;
  for (int t = 0; t < 2000; t += 16) {
    p.Run(16);
    if (beganA < 0 && p.a.TakeGameStart(&ra)) beganA = p.link.now;
    if (beganB < 0 && p.b.TakeGameStart(&rb)) beganB = p.link.now;
    EXPECT_EQ(p.a.phase() == Session::Phase::kPlaying, beganA >= 0);
  }
  ASSERT_EQ(p.a.phase(), Session::Phase::kPlaying) << p.a.EndMessage();
  ASSERT_EQ(p.b.phase(), Session::Phase::kPlaying) << p.b.EndMessage();
  ASSERT_GE(beganA, 0);
  ASSERT_GE(beganB, 0);
  EXPECT_LE(std::abs(beganA - beganB), 16);
  EXPECT_EQ(ra, rb);
  EXPECT_EQ(ra[0], 9u);
  EXPECT_NEAR(p.a.RoundTripMs(), 60, 20);
  EXPECT_EQ(p.a.LocalPlayer(), 0);
  EXPECT_EQ(p.b.LocalPlayer(), 1);
}

TEST(NetSession, DifferentVersionsOrSettingsAreRefusedOnBothSidesNamingTheDifference) {
  const struct {
    SessionSettings join;
    int protocol;
    std::string named;
  } cases[] = {
      {{"1.0.1", 0, 300, 100}, kProtocolVersion, "versions: 1.0.0 here, 1.0.1 there"},
      {{"1.0.0", 0, 300, 100}, kProtocolVersion + 1,
       "protocols: " + std::to_string(kProtocolVersion) + " here, " +
           std::to_string(kProtocolVersion + 1) + " there"},
      {{"1.0.0", 1, 300, 100}, kProtocolVersion, "Handling: Designed here, Modern there"},
      {{"1.0.0", 0, 250, 100}, kProtocolVersion, "RepeatDelay: 300 here, 250 there"},
      {{"1.0.0", 0, 300, 50}, kProtocolVersion, "RepeatInterval: 100 here, 50 there"},
  };
  for (const auto& c : cases) {
    LoopbackPair link;
    Session host(&link.A(), Role::kHost, kSettings, [] { return std::array<std::uint64_t, 4>{}; });
    Session joiner(&link.B(), Role::kJoin, c.join, [] { return std::array<std::uint64_t, 4>{}; });
    for (int t = 0; t < 500; t += 16) {
      link.now += 16;
      host.Update(link.now);
      if (c.protocol == kProtocolVersion) {
        joiner.Update(link.now);
        continue;
      }
      // A joiner of another protocol: its greeting, by hand.
      TransportEvent e;
      while (link.B().Poll(&e)) {}
      if (t == 0) {
        Message hello = PlainMessage(MessageType::kHello);
        hello.hello = {static_cast<std::uint8_t>(c.protocol), "1.0.0", 0, 300, 100};
        link.B().Send(Encode(hello));
      }
    }
    if (c.protocol == kProtocolVersion) {
      EXPECT_EQ(joiner.phase(), Session::Phase::kEnded) << c.named;
      EXPECT_NE(joiner.EndMessage().find("Refused"), std::string::npos) << joiner.EndMessage();
    }
    // The host refuses the stranger and goes on waiting for a player.
    EXPECT_EQ(host.phase(), Session::Phase::kConnecting) << c.named;
    EXPECT_NE(host.LastRefusal().find("Refused: "), std::string::npos) << host.LastRefusal();
    EXPECT_NE(host.LastRefusal().find(c.named), std::string::npos) << host.LastRefusal();
  }
}

// A vanished peer: the link says so (the ENet link within 5 s). A peer whose
// link still answers but whose messages stopped: the session gives up after
// its own limit (during a game, the other side's frames not moving on).
TEST(NetSession, AVanishedOrSilentPeerEndsTheSession) {
  for (const bool cut : {true, false}) {
    Pair p(kSettings, kSettings);
    p.Run(1500);
    ASSERT_EQ(p.a.phase(), Session::Phase::kPlaying);
    if (cut) {
      p.link.Cut();
    } else {
      p.link.delayMs = 60000;  // nothing more arrives
    }
    int waited = 0;
    while (p.a.phase() != Session::Phase::kEnded && waited < 40000) {
      p.Run(16);
      waited += 16;
    }
    EXPECT_EQ(p.a.phase(), Session::Phase::kEnded);
    EXPECT_LE(waited, cut ? 100 : kProgressLimitMs + 100);
    EXPECT_EQ(p.a.EndMessage().rfind("Opponent", 0), 0u) << p.a.EndMessage();
  }
}

// Faults of a peer that misbehaves or stops, on the in-process pair: who
// notices, how soon, and what each side says. A joiner played by hand only
// answers nothing and pings.
TEST(NetSession, AnUntrustedOrStoppedPeerIsNoticedInBoundedTime) {
  enum Fault { kPingsNoActions, kTooLarge, kNeverGreets, kWrongGreetingThenAPlayer };
  const struct {
    const char* name;
    Fault fault;
    std::int64_t noticeWithinMs;
    const char* hostSays;  // the host's end message, or its reason to let a joiner go
    const char* joinerSays;
  } cases[] = {
      {"pings but no actions", kPingsNoActions, kProgressLimitMs + 100, "Opponent stopped playing",
       nullptr},
      {"a message over the size bound", kTooLarge, 100, "bad message (message too large)",
       "Opponent left"},
      {"connects and never greets", kNeverGreets, kGreetingLimitMs + 100,
       "did not start a game in time", nullptr},
      {"a wrong greeting, then a player", kWrongGreetingThenAPlayer, 100,
       "Refused: Different RepeatDelay: 300 here, 250 there", "Refused"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LoopbackPair link;
    Session host(&link.A(), Role::kHost, kSettings, [] { return std::array<std::uint64_t, 4>{}; });
    SessionSettings joinSettings = kSettings;
    if (c.fault == kWrongGreetingThenAPlayer) joinSettings.repeatDelay = 250;
    Session joiner(&link.B(), Role::kJoin, joinSettings, [] { return std::array<std::uint64_t, 4>{}; });
    bool joinerRuns = c.fault != kNeverGreets;
    bool joinerLinkClosed = false;
    auto run = [&](int ms) {
      for (int t = 0; t < ms; t += 16) {
        link.now += 16;
        host.Update(link.now);
        if (joinerRuns) {
          joiner.Update(link.now);
        } else {
          TransportEvent e;
          while (link.B().Poll(&e)) joinerLinkClosed |= e.kind == TransportEvent::kClosed;
          link.B().Send(Encode(StampMessage(MessageType::kPing, 1)));
        }
      }
    };
    if (c.fault == kPingsNoActions || c.fault == kTooLarge) {
      run(1500);
      ASSERT_EQ(host.phase(), Session::Phase::kPlaying);
      joinerRuns = c.fault != kPingsNoActions;
    }
    if (c.fault == kTooLarge) link.B().Send(std::vector<std::uint8_t>(1100, 6));
    const std::int64_t from = link.now;
    bool noticed = false;
    while (link.now - from < c.noticeWithinMs + 1000 && !noticed) {
      run(16);
      noticed = host.phase() == Session::Phase::kEnded || !host.LastRefusal().empty();
    }
    ASSERT_TRUE(noticed);
    EXPECT_LE(link.now - from, c.noticeWithinMs);
    const std::string hostSays =
        host.phase() == Session::Phase::kEnded ? host.EndMessage() : host.LastRefusal();
    EXPECT_NE(hostSays.find(c.hostSays), std::string::npos) << hostSays;
    // The other side hears of it at once, not after its own limits.
    run(32);
    if (c.joinerSays) {
      EXPECT_EQ(joiner.phase(), Session::Phase::kEnded);
      EXPECT_NE(joiner.EndMessage().find(c.joinerSays), std::string::npos) << joiner.EndMessage();
    } else {
      EXPECT_TRUE(joinerLinkClosed);
    }
    if (c.fault == kNeverGreets || c.fault == kWrongGreetingThenAPlayer) {
      // The host kept its place for a player, who then plays.
      EXPECT_EQ(host.phase(), Session::Phase::kConnecting);
      Session player(&link.Rejoin(), Role::kJoin, kSettings,
                     [] { return std::array<std::uint64_t, 4>{}; });
      for (int t = 0; t < 1500; t += 16) {
        link.now += 16;
        host.Update(link.now);
        player.Update(link.now);
      }
      EXPECT_EQ(host.phase(), Session::Phase::kPlaying) << host.EndMessage();
      EXPECT_EQ(player.phase(), Session::Phase::kPlaying) << player.EndMessage();
    }
  }
}

// A joiner whose link drops before the first game says it could not reach
// the host; after a game has started the same drop is the opponent leaving.
TEST(NetSession, ALinkLostBeforeTheFirstGameIsAFailedJoin) {
  for (const bool started : {false, true}) {
    Pair p(kSettings, kSettings);
    p.Run(started ? 1500 : 16);
    ASSERT_EQ(p.b.phase() == Session::Phase::kPlaying, started);
    p.link.Cut();
    p.Run(32);
    EXPECT_EQ(p.b.EndMessage(), started ? "Opponent left" : "Could not reach the host");
  }
}

// A joiner links before the host does, and on a lossy link the host may
// link and greet seconds later: the joiner waits for its greeting as long as
// for the first game (10 s), not only the 5 s a host gives a joiner.
TEST(NetSession, AJoinerWaitsForTheGreetingOfAHostThatLinksLate) {
  Pair p(kSettings, kSettings);
  for (int t = 0; t < 7000; t += 16) {
    p.link.now += 16;
    p.b.Update(p.link.now);
  }
  ASSERT_EQ(p.b.phase(), Session::Phase::kGreeting) << p.b.EndMessage();
  p.Run(1500);
  EXPECT_EQ(p.a.phase(), Session::Phase::kPlaying);
  EXPECT_EQ(p.b.phase(), Session::Phase::kPlaying) << p.b.EndMessage();
}

TEST(NetSession, ARematchStartsOnlyOnceBothAskedAndABadMessageEndsTheSession) {
  Pair p(kSettings, kSettings);
  p.Run(1500);
  std::array<std::uint64_t, 4> r{};
  ASSERT_TRUE(p.a.TakeGameStart(&r) && p.b.TakeGameStart(&r));
  p.a.GameEnded();
  p.b.GameEnded();
  p.a.AskRematch();
  p.Run(300);
  EXPECT_FALSE(p.a.TakeGameStart(&r));
  EXPECT_TRUE(p.b.RemoteRematch());
  p.b.AskRematch();
  p.Run(300);
  EXPECT_TRUE(p.a.TakeGameStart(&r));
  EXPECT_TRUE(p.b.TakeGameStart(&r));
  EXPECT_EQ(p.b.GameNumber(), 1u);
  // A malformed message from the other side ends the session on this one.
  // (a frame's actions with the pause bit, which no game action has).
  p.link.B().Send(Bytes({11, 1, 0, 0, 0, 8, 0, 0, 0, 1, 0x80, 5, 0, 0, 0, 9, 0, 0, 0, 1, 0xff, 0xff, 0xff, 0xff}));
  p.Run(100);
  EXPECT_EQ(p.a.phase(), Session::Phase::kEnded);
  EXPECT_NE(p.a.EndMessage().find("bad message (unknown action bits)"), std::string::npos)
      << p.a.EndMessage();
  EXPECT_EQ(p.b.EndMessage(), "Opponent left");
}

// The host sends its start on the reliable channel and, as copies, on the
// unreliable way, so a start held up on the reliable channel does not make
// the joiner begin late. Here the reliable channel is slow: a copy of the
// rematch's start overtakes the host's rematch message; the game begins
// once, and the overtaken rematch message and the slow start change
// nothing (the next rematch still needs both sides to ask).
TEST(NetSession, AStartCopyThatOvertakesTheRematchBeginsTheGameOnce) {
  Pair p(kSettings, kSettings);
  p.Run(1500);
  std::array<std::uint64_t, 4> r{};
  ASSERT_TRUE(p.a.TakeGameStart(&r) && p.b.TakeGameStart(&r));
  for (std::uint32_t game = 1; game <= 2; ++game) {
    p.a.GameEnded();
    p.b.GameEnded();
    p.link.delayMs = game == 1 ? 200 : 0;
    p.b.AskRematch();
    p.Run(500);
    ASSERT_TRUE(p.a.RemoteRematch());
    p.a.AskRematch();
    int startsA = 0, startsB = 0, beganB = -1;
    for (int t = 16; t <= 800; t += 16) {
      p.Run(16);
      startsA += p.a.TakeGameStart(&r);
      if (p.b.TakeGameStart(&r) && startsB++ == 0) beganB = t;
    }
    EXPECT_EQ(startsA, 1) << game;
    EXPECT_EQ(startsB, 1) << game;
    // Long before the reliable start arrives.
    if (game == 1) {
      EXPECT_LE(beganB, 32);
    }
    ASSERT_EQ(p.a.phase(), Session::Phase::kPlaying) << p.a.EndMessage();
    ASSERT_EQ(p.b.phase(), Session::Phase::kPlaying) << p.b.EndMessage();
    EXPECT_EQ(p.b.GameNumber(), game);
    EXPECT_FALSE(p.a.RemoteRematch());
    EXPECT_FALSE(p.b.RemoteRematch()) << game;
  }
}

}  // namespace
}  // namespace plodix::net
