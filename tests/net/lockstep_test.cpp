// The messages, the lockstep engine and the session over the in-process
// loopback pair: no sockets, no game. A toy game stands in for the real one:
// its state folds in both players' actions frame by frame, so two machines
// agree exactly when they ran the same actions on the same frames.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "net/codec.h"
#include "net/lockstep.h"
#include "net/loopback.h"
#include "net/session.h"
#include "net/state_hash.h"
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
      hello, start, refuse, InputMessage(12, {0, 0x7f, 5}),
      FrameMessage(MessageType::kHash, 30, 0x1234567890abcdefull),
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
  std::vector<std::uint8_t> longRun = Bytes({4, 0, 0, 0, 0, kMaxInputRun + 1});
  longRun.resize(longRun.size() + kMaxInputRun + 1, 0);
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
      {"truncated hash", Bytes({5, 30, 0, 0, 0, 1, 2}), "truncated"},
      {"trailing bytes", Bytes({9, 0}), "trailing"},
      {"input run of zero", Bytes({4, 0, 0, 0, 0, 0}), "run length"},
      {"input run too long", longRun, "run length"},
      {"input shorter than its run", Bytes({4, 0, 0, 0, 0, 3, 1, 2}), "truncated"},
      {"pause bit", Bytes({4, 0, 0, 0, 0, 1, 0x80}), "action bits"},
      {"frame out of range", Bytes({4, 0, 0, 0, 0x40, 1, 0}), "out of range"},
      {"run past the frame range", Bytes({4, 0xff, 0xff, 0xff, 0x3f, 2, 0, 0}), "out of range"},
      {"hash frame out of range", Bytes({5, 0, 0, 0, 0x80, 0, 0, 0, 0, 0, 0, 0, 0}), "out of range"},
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

TEST(NetLockstep, InputDelayFollowsTheRoundTripWithinItsBounds) {
  const struct { int rtt, delay; } cases[] = {
      {0, 2}, {16, 2}, {50, 3}, {100, 4}, {150, 6}, {200, 7}, {1000, 8}, {-5, 2}};
  for (const auto& c : cases) EXPECT_EQ(InputDelayForRoundTrip(c.rtt), c.delay) << c.rtt;
}

// One machine: a lockstep engine and the toy game it drives.
struct Machine {
  Machine(Transport* t, int player, int delay) : transport(t), lockstep(t, player, delay) {}
  // Takes what arrived; false once the engine stopped.
  bool Receive() {
    TransportEvent e;
    while (transport->Poll(&e)) {
      if (e.kind != TransportEvent::kMessage) continue;
      Message m;
      std::string error;
      if (!Decode(e.data.data(), e.data.size(), &m, &error)) return false;
      if (!lockstep.OnMessage(m)) return false;
    }
    return lockstep.status() == Lockstep::Status::kRunning;
  }
  // Runs one frame when allowed, pressing the script's bits for it.
  void Step(std::uint8_t bits) {
    if (!lockstep.Ready()) {
      lockstep.NoteStall();
      return;
    }
    const auto both = lockstep.Advance(bits);
    state = state * 1099511628211ull + (both[0] | (both[1] << 8)) + 1;
    frames.push_back(both[0] | (both[1] << 8));
    lockstep.AfterFrame(state + skew);
  }
  Transport* transport;
  Lockstep lockstep;
  std::uint64_t state = 1469598103934665603ull;
  std::uint64_t skew = 0;  // a deliberate divergence of the hashed state
  std::vector<int> frames;
};

// What each side presses on its own loop pass p.
std::uint8_t ScriptBits(int player, int pass) {
  return static_cast<std::uint8_t>(((pass * (player + 3)) / 7) % 3 == 0 ? (1 << (pass % 7)) : 0);
}

struct Faults {
  const char* name;
  std::int64_t delayMs;
  bool duplicate, reorder;
  int delayA, delayB;
};

TEST(NetLockstep, BothSidesRunTheSameFramesWhateverTheLinkDoes) {
  const Faults cases[] = {
      {"clean", 0, false, false, 2, 2},
      {"late actions", 60, false, false, 2, 2},
      {"late actions, larger delay on one side", 60, false, false, 5, 2},
      {"duplicated", 10, true, false, 3, 3},
      {"out of order", 10, false, true, 3, 4},
      {"all at once", 40, true, true, 2, 8},
  };
  for (const Faults& f : cases) {
    LoopbackPair link;
    link.delayMs = f.delayMs;
    link.duplicate = f.duplicate;
    link.reorder = f.reorder;
    Machine a(&link.A(), 0, f.delayA), b(&link.B(), 1, f.delayB);
    for (int pass = 0; pass < 900 && (a.frames.size() < 600 || b.frames.size() < 600); ++pass) {
      link.now = pass * 1000 / 60;
      ASSERT_TRUE(a.Receive()) << f.name << ": " << a.lockstep.error();
      ASSERT_TRUE(b.Receive()) << f.name << ": " << b.lockstep.error();
      // The delay may change during the game.
      if (pass == 300) a.lockstep.SetDelay(f.delayA + 3);
      if (pass == 450) b.lockstep.SetDelay(f.delayB - 1);
      a.Step(ScriptBits(0, pass));
      b.Step(ScriptBits(1, pass));
    }
    ASSERT_GE(a.frames.size(), 600u) << f.name;
    ASSERT_GE(b.frames.size(), 600u) << f.name;
    const std::size_t n = std::min(a.frames.size(), b.frames.size());
    EXPECT_TRUE(std::equal(a.frames.begin(), a.frames.begin() + n, b.frames.begin())) << f.name;
    // Each side's own actions did reach the game.
    int pressedA = 0, pressedB = 0;
    for (std::size_t i = 0; i < n; ++i) {
      pressedA += (a.frames[i] & 0xff) != 0;
      pressedB += (a.frames[i] >> 8) != 0;
    }
    EXPECT_GT(pressedA, 0) << f.name;
    EXPECT_GT(pressedB, 0) << f.name;
    // A link slower than the smaller delay holds frames back now and then.
    if (f.delayMs > 1000 / 60 * std::min(f.delayA, f.delayB)) {
      EXPECT_GT(a.lockstep.StalledFrames() + b.lockstep.StalledFrames(), 0) << f.name;
    }
  }
}

// A one-frame tap read on the pass the delay changes still reaches the
// game: on a shrink (no frame of this side is due then) it goes into the
// next frame sent; on a growth the extra frame holds it too, as held keys
// are held on.
TEST(NetLockstep, ATapWhenTheDelayChangesIsNeitherLost) {
  for (const int change : {-1, +1}) {
    LoopbackPair link;
    Machine a(&link.A(), 0, 4), b(&link.B(), 1, 4);
    for (int pass = 0; pass < 200; ++pass) {
      link.now = pass * 1000 / 60;
      ASSERT_TRUE(a.Receive());
      ASSERT_TRUE(b.Receive());
      if (pass == 100) a.lockstep.SetDelay(4 + change);
      a.Step(pass == 100 ? 1 : 0);
      b.Step(0);
    }
    int tapped = 0;
    for (const int f : b.frames) tapped += (f & 0xff) != 0;
    EXPECT_EQ(tapped, change < 0 ? 1 : 2) << "delay change " << change;
    EXPECT_EQ(a.frames, b.frames);
  }
}

TEST(NetLockstep, ADivergentStateIsReportedOutOfSyncOnBothSides) {
  LoopbackPair link;
  Machine a(&link.A(), 0, 2), b(&link.B(), 1, 2);
  bool stopped = false;
  for (int pass = 0; pass < 200 && !stopped; ++pass) {
    link.now = pass * 16;
    if (pass == 70) b.skew = 1;  // from here b's state differs
    stopped = !a.Receive() | !b.Receive();
    a.Step(0);
    b.Step(1);
  }
  // Hashes go out at frames 0, 30, 60, 90: the first after the skew trips it.
  ASSERT_TRUE(stopped);
  for (Machine* m : {&a, &b}) {
    m->Receive();
    EXPECT_EQ(m->lockstep.status(), Lockstep::Status::kOutOfSync);
    EXPECT_NE(m->lockstep.error().find("Out of sync at frame 90"), std::string::npos)
        << m->lockstep.error();
  }
}

// A side whose state hashes never come is checked all the same: one interval
// after the first missing hash, the other side calls the games out of sync.
TEST(NetLockstep, APeerThatNeverSendsHashesIsOutOfSync) {
  struct WithoutHashes : Transport {
    explicit WithoutHashes(Transport* t) : inner(t) {}
    void Send(const std::vector<std::uint8_t>& m) override {
      if (m.empty() || m[0] != static_cast<std::uint8_t>(MessageType::kHash)) inner->Send(m);
    }
    bool Poll(TransportEvent* e) override { return inner->Poll(e); }
    void Close() override { inner->Close(); }
    Transport* inner;
  };
  LoopbackPair link;
  WithoutHashes quiet(&link.B());
  Machine a(&link.A(), 0, 2), b(&quiet, 1, 2);
  bool stopped = false;
  for (int pass = 0; pass < 200 && !stopped; ++pass) {
    link.now = pass * 16;
    stopped = !a.Receive() | !b.Receive();
    a.Step(0);
    b.Step(0);
  }
  EXPECT_EQ(a.lockstep.status(), Lockstep::Status::kOutOfSync);
  EXPECT_EQ(a.lockstep.error(), "Out of sync: no state hash for frame 0");
  EXPECT_LE(a.lockstep.NextFrame(), static_cast<std::uint32_t>(kHashInterval + 1));
}

TEST(NetLockstep, ActionsOutsideTheWindowOrChangedEndTheGame) {
  const struct {
    const char* name;
    Message message;
  } cases[] = {
      {"far ahead", InputMessage(kInputWindowAhead, {1})},
      {"long past", InputMessage(0, {0})},  // sent once more after frame 40 with other bits
      {"changed", InputMessage(1, {5})},
      {"hash not on the interval", FrameMessage(MessageType::kHash, 7, 1)},
      {"hash far ahead", FrameMessage(MessageType::kHash, 900, 1)},
  };
  for (const auto& c : cases) {
    LoopbackPair link;
    Machine a(&link.A(), 0, 2), b(&link.B(), 1, 2);
    if (std::string(c.name) == "long past") {
      for (int pass = 0; pass < 60; ++pass) {
        ASSERT_TRUE(a.Receive() && b.Receive());
        a.Step(0);
        b.Step(0);
      }
    } else {
      ASSERT_TRUE(a.Receive() && b.Receive());
    }
    Message bad = c.message;
    if (std::string(c.name) == "long past") bad.actions = {3};
    EXPECT_FALSE(a.lockstep.OnMessage(bad)) << c.name;
    EXPECT_EQ(a.lockstep.status(), Lockstep::Status::kProtocolError) << c.name;
    EXPECT_FALSE(a.lockstep.Ready()) << c.name;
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
  p.link.delayMs = 30;
  p.Run(2000);
  ASSERT_EQ(p.a.phase(), Session::Phase::kPlaying) << p.a.EndMessage();
  ASSERT_EQ(p.b.phase(), Session::Phase::kPlaying) << p.b.EndMessage();
  std::array<std::uint64_t, 4> ra{}, rb{};
  EXPECT_TRUE(p.a.TakeGameStart(&ra));
  EXPECT_TRUE(p.b.TakeGameStart(&rb));
  EXPECT_EQ(ra, rb);
  EXPECT_EQ(ra[0], 9u);
  EXPECT_NEAR(p.a.RoundTripMs(), 60, 20);
  EXPECT_EQ(p.a.lockstep()->Delay(), InputDelayForRoundTrip(p.a.RoundTripMs()));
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
      {{"1.0.0", 1, 300, 100}, kProtocolVersion, "Handling: 0 here, 1 there"},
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
    EXPECT_EQ(host.lockstep(), nullptr);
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
  p.link.B().Send(Bytes({4, 0, 0, 0, 0, 1, 0x80}));
  p.Run(100);
  EXPECT_EQ(p.a.phase(), Session::Phase::kEnded);
  EXPECT_NE(p.a.EndMessage().find("bad message (unknown action bits)"), std::string::npos)
      << p.a.EndMessage();
  EXPECT_EQ(p.b.EndMessage(), "Opponent left");
}

// The state hash covers every rule field: a change to any of those it once
// left out (the falling piece's turn, the combo bonus, the lock-delay fields,
// the hold-once flag, rows waiting to collapse) is seen.
TEST(NetStateHash, EveryRuleFieldCounts) {
  InitGameData();
  const std::uint64_t base = GameStateHash();
  const std::pair<const char*, void (*)()> changes[] = {
      {"turned cells", [] { Player1.cells.x[1] = 1; }},
      {"combo bonus", [] { Player2.comboBonus = 0.2f; }},
      {"lock wait", [] { Player1.lockTimerAt = 500; }},
      {"lock resets", [] { Player2.lockResets = 3; }},
      {"hold used", [] { Player1.holdUsed = 1; }},
      {"rows to collapse", [] { Player2.clearedRows = {22}; }},
      {"landing row", [] { Player1.landingRow = 20; }},
      {"handling", [] { Handling = 1; }},
      {"a settled cell", [] { Player2.board[9][22].code = kCellGarbage; }},
  };
  for (const auto& [name, change] : changes) {
    InitGameData();
    change();
    EXPECT_NE(GameStateHash(), base) << name;
  }
  InitGameData();
  EXPECT_EQ(GameStateHash(), base);
}

}  // namespace
}  // namespace plodix::net
