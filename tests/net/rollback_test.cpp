// The rollback engine over the in-process loopback pair (and once over the
// real ENet link through a lossy relay on 127.0.0.1), with a toy game: a
// few integers that fold in both players' actions frame by frame, so two
// runs agree only when every frame ran with the same actions. Each side's
// actions are a fixed function of the frame they land in, so whatever the
// link does, the final state must equal one straight run of the step with
// the real actions (no guessing, no going back).
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <random>
#include <thread>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "net/codec.h"
#include "net/enet_transport.h"
#include "net/loopback.h"
#include "net/rollback.h"
#include "net/session.h"
#include "support/udp_relay.h"

namespace plodix::net {
namespace {

struct Toy;
using Engine = Rollback<Toy>;

struct Toy {
  std::array<std::uint64_t, 3> v{1, 2, 3};
  bool over = false;  // set only in games that can end; then no step changes it
  bool operator==(const Toy&) const = default;
};

void ToyStep(Toy& t, std::uint32_t frame, const FrameActions& a) {
  if (t.over) return;
  t.v[0] = t.v[0] * 6364136223846793005ull + a[0] + 1;
  t.v[1] = t.v[1] * 2862933555777941757ull + a[1] + 3;
  t.v[2] = (t.v[2] << 7 | t.v[2] >> 57) ^ (t.v[0] + t.v[1] + frame);
}

// A game that ends on the first frame from 200 on whose two players'
// actions meet a condition: where it ends depends on both sides' actions.
void EndingStep(Toy& t, std::uint32_t frame, const FrameActions& a) {
  ToyStep(t, frame, a);
  if (frame >= 200 && (a[0] + a[1]) % 5 == 0) t.over = true;
}

std::uint64_t ToyHash(const Toy& t) { return t.v[0] ^ t.v[1] * 31 ^ t.v[2] * 1009; }

// A player's actions for a frame: held for runs of a few frames, as keys are.
std::uint8_t Script(int player, std::uint32_t frame) {
  std::uint32_t x = (frame / (3 + player * 2)) * 2654435761u + static_cast<std::uint32_t>(player) * 40503u;
  x ^= x >> 13;
  return static_cast<std::uint8_t>((x * 2246822519u >> 20) & kActionBitsMask);
}

// The state after frames frames, and how many ran before the game ended.
Toy StraightRun(std::uint32_t frames, int delay, Engine::Step step = &ToyStep,
                std::uint32_t* ran = nullptr) {
  Toy t;
  for (std::uint32_t f = 0; f < frames && !t.over; ++f) {
    const auto bits = [&](int p) -> std::uint8_t { return f < static_cast<std::uint32_t>(delay) ? 0 : Script(p, f); };
    step(t, f, {bits(0), bits(1)});
    if (ran) *ran = f + 1;
  }
  return t;
}

struct TwoSides {
  LoopbackPair pair;
  std::array<std::unique_ptr<Engine>, 2> side;
  std::array<int, 2> startTick{0, 0};
  // Frames each side runs; the game then holds until both confirmed them.
  std::uint32_t frames = 600;
  int ticks = 0;

  // Games that can end run until both sides saw the same end.
  bool untilEnd = false;

  explicit TwoSides(RollbackOptions options = {},
                    std::array<Engine::Step, 2> steps = {&ToyStep, &ToyStep},
                    std::array<Engine::Ended, 2> ended = {nullptr, nullptr}) {
    for (int p = 0; p < 2; ++p) {
      side[p] = std::make_unique<Engine>(p == 0 ? &pair.A() : &pair.B(), p, Toy{}, steps[p], &ToyHash,
                                         options, ended[p]);
      untilEnd = untilEnd || ended[p];
    }
  }
  Transport& Link(int p) { return p == 0 ? pair.A() : pair.B(); }

  // One pass of both sides' loops, a frame (16 ms) of the pair's clock.
  void Tick() {
    pair.now = static_cast<std::int64_t>(ticks) * 1000 / 60;
    for (int p = 0; p < 2; ++p) {
      TransportEvent event;
      while (Link(p).Poll(&event)) {
        if (event.kind != TransportEvent::kMessage) continue;
        Message m;
        std::string error;
        ASSERT_TRUE(Decode(event.data.data(), event.data.size(), &m, &error)) << error;
        side[p]->OnMessage(m);
      }
      if (ticks < startTick[p]) continue;
      Engine& e = *side[p];
      if (e.NextFrame() < frames) {
        e.Advance(Script(p, e.InputFrame()));
      } else {
        e.Hold();
      }
    }
    ++ticks;
  }
  bool Done() const {
    for (const auto& e : side) {
      if (e->status() != RollbackLink::Status::kRunning) return true;
      if (untilEnd ? !e->BothSawEnd() : e->ConfirmedFrames() < frames) return false;
    }
    return true;
  }
  void Play(int limit = 20000) {
    while (!Done() && ticks < limit) Tick();
  }
};

TEST(NetRollback, BothSidesEndAsOneStraightRunWhateverTheLinkDoes) {
  enum Waits { kNever, kRare, kSometimes, kAny };  // kRare: under 2 % of frames
  const struct {
    const char* name;
    LinkFaults faults;
    Waits waits;         // at the guess limit
    int delay = 0;
    int laterStart = 0;  // ticks the second side starts after the first
  } cases[] = {
      {"clean, one frame on the way", {.delayMs = 16}, kNever},
      {"late: 70 ms each way, within the guess limit", {.delayMs = 70}, kNever},
      {"late: 150 ms each way, past the guess limit", {.delayMs = 150}, kSometimes},
      {"lost: a third of all", {.delayMs = 20, .lossPercent = 33, .seed = 2}, kAny},
      {"reordered: 0 to 80 ms jitter", {.delayMs = 10, .jitterMs = 80, .seed = 3}, kNever},
      {"duplicated: half twice", {.delayMs = 20, .duplicatePercent = 50, .seed = 4}, kNever},
      {"a burst of loss for 1.5 s", {.delayMs = 20, .burstFromMs = 2000, .burstToMs = 3500}, kSometimes},
      {"one side starts 40 frames later", {.delayMs = 20}, kSometimes, 0, 40},
      {"input delay 2, lossy and late", {.delayMs = 50, .jitterMs = 20, .lossPercent = 15, .seed = 5}, kAny, 2},
      {"150 ms round trip, 20 ms jitter, 15 % loss", {.delayMs = 65, .jitterMs = 20, .lossPercent = 15, .seed = 10}, kRare},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TwoSides m(RollbackOptions{.delay = c.delay});
    m.pair.unreliable = c.faults;
    m.startTick[1] = c.laterStart;
    m.Play();
    const Toy want = StraightRun(m.frames, c.delay);
    for (int p = 0; p < 2; ++p) {
      const Engine& e = *m.side[p];
      ASSERT_EQ(e.status(), RollbackLink::Status::kRunning) << e.error();
      EXPECT_EQ(e.ConfirmedFrames(), m.frames) << "side " << p;
      EXPECT_EQ(e.Current(), want) << "side " << p;
      // Guesses of keys that change every few frames go wrong.
      EXPECT_GT(e.counters().rollbacks, 0) << "side " << p;
      EXPECT_LE(e.counters().deepestRollback, kMaxPrediction) << "side " << p;
    }
    const int waited = m.side[0]->counters().framesWaited + m.side[1]->counters().framesWaited;
    if (c.waits == kNever) {
      EXPECT_EQ(waited, 0);
    } else if (c.waits == kRare) {
      EXPECT_LT(waited * 100, 2 * 2 * static_cast<int>(m.frames)) << waited << " frames waited";
    } else if (c.waits == kSometimes) {
      EXPECT_GT(waited, 0);
    }
    if (c.faults.lossPercent > 0) {
      EXPECT_GT(m.pair.unreliableLost, 0);
    }
    if (c.faults.duplicatePercent > 0) {
      EXPECT_GT(m.pair.unreliableDoubled, 0);
    }
  }
}

TEST(NetRollback, ASideAheadLetsFramesPassUntilTheyMeet) {
  TwoSides m;
  m.pair.unreliable = {.delayMs = 30};
  m.startTick[1] = 5;  // the host runs 5 frames ahead from the start
  m.frames = 1200;
  m.Play();
  const RollbackCounters& host = m.side[0]->counters();
  const RollbackCounters& joiner = m.side[1]->counters();
  EXPECT_GT(host.framesSkipped, 0);
  // They met: afterwards neither kept letting frames pass.
  EXPECT_LE(host.framesSkipped, 8);
  EXPECT_LE(joiner.framesSkipped, 2);
  EXPECT_EQ(m.side[0]->Current(), m.side[1]->Current());
  EXPECT_EQ(m.side[0]->Current(), StraightRun(m.frames, 0));
}

TEST(NetRollback, EveryFrameGuessedWrongStillEndsAsTheStraightRunAndConfirmsItInOrder) {
  // Every guess flips every bit, so every frame that ran on a guess runs
  // again; the hashes checked along the way must agree throughout.
  TwoSides m(RollbackOptions{.hashInterval = 5, .mispredict = true});
  m.pair.unreliable = {.delayMs = 40, .jitterMs = 16, .lossPercent = 10, .seed = 9};
  // Each confirmed frame is told once, in order, with the state before it
  // and the real actions: what a straight run had there (a replay of the
  // game is made of these).
  std::array<std::uint32_t, 2> told{0, 0};
  std::array<Toy, 2> straight{};
  for (int p = 0; p < 2; ++p) {
    m.side[p]->OnConfirmed([&, p](std::uint32_t frame, const Toy& before, const FrameActions& a) {
      EXPECT_EQ(frame, told[p]) << "side " << p;
      EXPECT_EQ(before, straight[p]) << "side " << p << " frame " << frame;
      EXPECT_EQ(a, (FrameActions{Script(0, frame), Script(1, frame)})) << "side " << p;
      ToyStep(straight[p], frame, a);
      told[p] = frame + 1;
    });
  }
  m.Play();
  for (int p = 0; p < 2; ++p) {
    const Engine& e = *m.side[p];
    ASSERT_EQ(e.status(), RollbackLink::Status::kRunning) << e.error();
    EXPECT_EQ(e.Current(), StraightRun(m.frames, 0));
    EXPECT_EQ(told[p], e.ConfirmedFrames());
    EXPECT_EQ(e.ConfirmedState(), StraightRun(m.frames, 0));
    // Nearly every frame ran first on a guess: the other side's actions
    // take at least two frames to arrive.
    EXPECT_GE(e.counters().framesRerun, static_cast<int>(m.frames)) << "side " << p;
    for (std::uint32_t f : {m.frames - 100, m.frames - 1}) {
      const FrameActions a = e.ConfirmedActions(f);
      EXPECT_EQ(a[0], Script(0, f));
      EXPECT_EQ(a[1], Script(1, f));
    }
  }
}

TEST(NetRollback, AStateThatGoesApartIsOutOfSyncOnBothSidesAtItsFrame) {
  // The joiner's game counts one frame differently from frame 100 on.
  const Engine::Step differs = [](Toy& t, std::uint32_t frame, const FrameActions& a) {
    ToyStep(t, frame, a);
    if (frame == 100) t.v[2] ^= 1;
  };
  TwoSides m(RollbackOptions{.hashInterval = 30}, {&ToyStep, differs});
  m.pair.unreliable = {.delayMs = 30, .lossPercent = 10};
  m.Play();
  for (int p = 0; p < 2; ++p) {
    const Engine& e = *m.side[p];
    EXPECT_EQ(e.status(), RollbackLink::Status::kOutOfSync) << "side " << p;
    EXPECT_EQ(e.link().OutOfSyncFrame(), 120) << "side " << p;
    EXPECT_EQ(e.error(), "Out of sync at frame 120");
    // The state each side hashed there is kept, to show its fields.
    const Toy* hashed = e.HashedState(120);
    ASSERT_NE(hashed, nullptr) << "side " << p;
    EXPECT_EQ(*hashed, StraightRun(121, 0, p == 0 ? Engine::Step(&ToyStep) : differs)) << "side " << p;
    EXPECT_EQ(e.HashedState(121), nullptr) << "side " << p;
    EXPECT_EQ(m.side[p]->Advance(0), Engine::Tick::kStopped);
  }
}

// A peer whose runs carry actions and acknowledgements but never a state
// hash is not being checked: once it could have hashed two whole intervals,
// the game is out of sync.
TEST(NetRollback, APeerThatNeverSendsAHashIsOutOfSync) {
  LoopbackPair pair;
  Engine e(&pair.A(), 0, Toy{}, &ToyStep, &ToyHash, RollbackOptions{.hashInterval = 30});
  std::uint32_t frame = 0;
  for (; frame < 200 && e.status() == RollbackLink::Status::kRunning; ++frame) {
    e.Advance(0);
    ActionRun r;
    r.first = frame;
    r.actions = {0};
    r.received = frame + 1;
    r.frame = frame + 1;
    e.OnMessage(ActionsMessage(r));
  }
  EXPECT_EQ(e.status(), RollbackLink::Status::kOutOfSync);
  EXPECT_EQ(frame, 90u) << "noticed at the frame after two whole intervals";
  EXPECT_NE(e.error().find("no state hash"), std::string::npos) << e.error();
}

TEST(NetRollback, AGameEndsAfterTheSameFrameOnBothSidesThoughGuessesRanPastIt) {
  const Engine::Ended over = [](const Toy& t) { return t.over; };
  std::uint32_t endFrames = 0;
  const Toy want = StraightRun(100000, 0, &EndingStep, &endFrames);
  ASSERT_TRUE(want.over);
  // Every guess wrong, so guesses do run past the end and are taken back.
  TwoSides m(RollbackOptions{.mispredict = true}, {&EndingStep, &EndingStep}, {over, over});
  m.pair.unreliable = {.delayMs = 60, .jitterMs = 20, .lossPercent = 10, .seed = 6};
  m.pair.delayMs = 60;
  m.frames = 100000;
  m.Play();
  for (int p = 0; p < 2; ++p) {
    const Engine& e = *m.side[p];
    ASSERT_EQ(e.status(), RollbackLink::Status::kRunning) << e.error();
    EXPECT_TRUE(e.BothSawEnd()) << "side " << p;
    EXPECT_TRUE(e.EndConfirmed()) << "side " << p;
    EXPECT_EQ(e.NextFrame(), endFrames) << "side " << p;
    EXPECT_EQ(e.Current(), want) << "side " << p;
    EXPECT_EQ(m.side[p]->Advance(1), Engine::Tick::kWaiting) << "no frame runs past the end";
    EXPECT_EQ(e.NextFrame(), endFrames);
  }
  // A game that does not end where the other did is out of sync.
  TwoSides apart(RollbackOptions{}, {&EndingStep, &ToyStep}, {over, nullptr});
  apart.pair.unreliable = {.delayMs = 30};
  apart.pair.delayMs = 500;  // the end's report comes after the frames it concerns
  apart.frames = endFrames + 20;
  apart.Play();
  EXPECT_EQ(apart.side[1]->status(), RollbackLink::Status::kOutOfSync);
  EXPECT_EQ(apart.side[1]->error(), "Out of sync: the other game ended earlier");
}

// When a session starts a game: a new engine for that side, its first state
// made from the host's random state (kept in *random when asked), attached
// to the session.
void StartEngineOnGameStart(Session& s, Transport& transport, const Engine::Step& step,
                            const Engine::Ended& ended, std::unique_ptr<Engine>& engine,
                            std::array<std::uint64_t, 4>* random = nullptr) {
  std::array<std::uint64_t, 4> start{};
  if (!s.TakeGameStart(&start)) return;
  Toy first;
  first.v[0] = start[0];
  if (random) *random = start;
  engine = std::make_unique<Engine>(&transport, s.LocalPlayer(), first, step, &ToyHash,
                                    RollbackOptions{.game = s.GameNumber()}, ended);
  s.AttachRollback(&engine->link());
}

// Two sessions playing rollback games: the session starts each game and
// hands the engines their messages; games end on both sides alike (also
// when the reports of the end are held up), a rematch plays the next game
// (late messages of the last one left alone), and a side whose frames stop
// moving on is noticed.
TEST(NetRollback, SessionsPlayRollbackGamesFromStartToEndAndRematch) {
  const SessionSettings settings{"1.0.0", 0, 300, 100};
  LoopbackPair link;
  link.delayMs = 30;
  link.unreliable = {.delayMs = 30, .jitterMs = 20, .lossPercent = 10, .seed = 7};
  Session sessions[2] = {
      Session(&link.A(), Role::kHost, settings, [] { return std::array<std::uint64_t, 4>{9, 8, 7, 6}; }),
      Session(&link.B(), Role::kJoin, settings, [] { return std::array<std::uint64_t, 4>{}; })};
  std::unique_ptr<Engine> engines[2];
  std::array<std::uint64_t, 4> firstRandom[2]{};
  const Engine::Ended over = [](const Toy& t) { return t.over; };
  bool stopJoiner = false;
  const auto run = [&](int ms) {
    for (int t = 0; t < ms; t += 16) {
      link.now += 16;
      for (int p = 0; p < 2; ++p) {
        Session& s = sessions[p];
        s.Update(link.now);
        StartEngineOnGameStart(s, p == 0 ? link.A() : link.B(), &EndingStep, over, engines[p],
                               &firstRandom[p]);
        if (s.phase() != Session::Phase::kPlaying || !engines[p] || (p == 1 && stopJoiner)) continue;
        engines[p]->Advance(Script(p, engines[p]->InputFrame()));
        if (engines[p]->BothSawEnd()) s.GameEnded();
      }
    }
  };
  Toy start;
  start.v[0] = 9;
  std::uint32_t endFrames = 0;
  Toy want = start;
  for (std::uint32_t f = 0; !want.over; ++f) {
    EndingStep(want, f, {Script(0, f), Script(1, f)});
    endFrames = f + 1;
  }
  for (std::uint32_t game = 0; game < 2; ++game) {
    SCOPED_TRACE(game);
    // In the second game the reliable channel holds everything for 12 s (a
    // lossy link's resends can): the start comes by its unreliable copies,
    // and each side waits for the other's report of the end past the limit
    // on frames that stop moving on.
    link.delayMs = game == 1 ? kProgressLimitMs + 2000 : 30;
    run(game == 1 ? 8000 + kProgressLimitMs + 4000 : 8000);
    link.delayMs = 30;
    for (int p = 0; p < 2; ++p) {
      ASSERT_TRUE(engines[p]);
      ASSERT_EQ(sessions[p].phase(), Session::Phase::kAfterGame) << sessions[p].EndMessage();
      EXPECT_EQ(sessions[p].GameNumber(), game);
      EXPECT_EQ(firstRandom[p][0], 9u);
      EXPECT_EQ(engines[p]->NextFrame(), endFrames);
      EXPECT_EQ(engines[p]->Current(), want);
      sessions[p].AskRematch();
    }
  }
  // The third game: the joiner's frames stop (its session still answers).
  stopJoiner = true;
  run(kProgressLimitMs + 2000);
  EXPECT_EQ(sessions[0].phase(), Session::Phase::kEnded);
  EXPECT_EQ(sessions[0].EndMessage().rfind("Opponent stopped playing", 0), 0u) << sessions[0].EndMessage();
}

// Games that go apart end the session on both sides with the same reason:
// the side that finds the mismatch tells the other why, not just goodbye.
TEST(NetRollback, GamesThatGoApartEndBothSessionsOutOfSync) {
  const SessionSettings settings{"1.0.0", 0, 300, 100};
  LoopbackPair link;
  link.delayMs = 20;
  link.unreliable = {.delayMs = 20};
  Session sessions[2] = {
      Session(&link.A(), Role::kHost, settings, [] { return std::array<std::uint64_t, 4>{1, 2, 3, 4}; }),
      Session(&link.B(), Role::kJoin, settings, [] { return std::array<std::uint64_t, 4>{}; })};
  const Engine::Step steps[2] = {&ToyStep, [](Toy& t, std::uint32_t frame, const FrameActions& a) {
                                   ToyStep(t, frame, a);
                                   if (frame == 100) t.v[2] ^= 1;  // the joiner's game goes its own way
                                 }};
  std::unique_ptr<Engine> engines[2];
  for (int t = 0; t < 10000 && sessions[0].phase() != Session::Phase::kEnded; t += 16) {
    link.now += 16;
    for (int p = 0; p < 2; ++p) {
      Session& s = sessions[p];
      s.Update(link.now);
      StartEngineOnGameStart(s, p == 0 ? link.A() : link.B(), steps[p], nullptr, engines[p]);
      if (s.phase() == Session::Phase::kPlaying && engines[p]) engines[p]->Advance(Script(p, engines[p]->InputFrame()));
    }
  }
  for (int t = 0; t < 500; t += 16) {
    link.now += 16;
    for (Session& s : sessions) s.Update(link.now);
  }
  for (const Session& s : sessions) {
    EXPECT_EQ(s.phase(), Session::Phase::kEnded);
    EXPECT_EQ(s.EndMessage().rfind("Out of sync at frame", 0), 0u) << s.EndMessage();
  }
  EXPECT_EQ(sessions[0].EndMessage(), sessions[1].EndMessage());

  // A side that has not seen the mismatch itself yet says what the other
  // side found, not just that it left.
  LoopbackPair other;
  Session host(&other.A(), Role::kHost, settings, [] { return std::array<std::uint64_t, 4>{}; });
  Session joiner(&other.B(), Role::kJoin, settings, [] { return std::array<std::uint64_t, 4>{}; });
  std::array<std::uint64_t, 4> random{};
  for (int t = 0; t < 3000 && host.phase() != Session::Phase::kPlaying; t += 16) {
    other.now += 16;
    host.Update(other.now);
    joiner.Update(other.now);
  }
  ASSERT_EQ(host.phase(), Session::Phase::kPlaying);
  ASSERT_TRUE(host.TakeGameStart(&random));
  Message why = PlainMessage(MessageType::kRefuse);
  why.text = "Out of sync at frame 120";
  other.B().Send(Encode(why));
  other.now += 16;
  host.Update(other.now);
  EXPECT_EQ(host.phase(), Session::Phase::kEnded);
  EXPECT_EQ(host.EndMessage(), "Out of sync at frame 120");
}

// Sounds and effects from confirmed frames only: a step notes an event on
// frames where the two players' actions meet a condition, so every wrong
// guess notes events that must never be played. Each side plays exactly the
// straight run's events, once each, in frame order.
TEST(NetRollback, EventsOfConfirmedFramesArePlayedOnceAndNoneOfGuessesTakenBack) {
  struct Noted {
    std::uint32_t frame = 0;
    int what = 0;
  };
  ConfirmedEvents<Noted, 2> notes[2];
  const auto noting = [&](int p) {
    return [&notes, p](Toy& t, std::uint32_t frame, const FrameActions& a) {
      ToyStep(t, frame, a);
      notes[p].BeginFrame(frame);
      if ((a[0] ^ a[1]) % 3 == 0) notes[p].Note({frame, a[0] ^ a[1]});
    };
  };
  std::vector<std::pair<std::uint32_t, int>> want;
  for (std::uint32_t f = 0; f < 600; ++f) {
    const int x = Script(0, f) ^ Script(1, f);
    if (x % 3 == 0) want.push_back({f, x});
  }
  TwoSides m(RollbackOptions{.mispredict = true}, {noting(0), noting(1)});
  m.pair.unreliable = {.delayMs = 50, .jitterMs = 30, .lossPercent = 10, .seed = 8};
  std::vector<std::pair<std::uint32_t, int>> played[2];
  while (!m.Done() && m.ticks < 20000) {
    m.Tick();
    for (int p = 0; p < 2; ++p) {
      notes[p].TakeConfirmed(m.side[p]->ConfirmedFrames(),
                             [&](const Noted& n) { played[p].push_back({n.frame, n.what}); });
    }
  }
  ASSERT_FALSE(want.empty());
  for (int p = 0; p < 2; ++p) {
    EXPECT_GT(m.side[p]->counters().rollbacks, 0);
    EXPECT_EQ(played[p], want) << "side " << p;
    EXPECT_EQ(notes[p].Dropped(), 0);
  }
}

// The real link: actions on ENet's unsequenced channel through the relay's
// loss, delay and reordering; both sides end equal to the straight run.
// Bounded: 15 s at most.
TEST(NetRollback, OverTheRealLinkThroughALossyRelayBothSidesEndAsTheStraightRun) {
  std::string error;
  std::unique_ptr<Transport> host = HostOn(0, &error);
  if (!host && error == "online play is not part of this build") GTEST_SKIP() << error;
  ASSERT_TRUE(host) << error;
  // Each datagram 25 to 35 ms late, one in six lost once both sides are
  // linked. The join itself goes through whole: a join over a lossy link
  // has tests of its own (EnetLink), and losing its few datagrams here
  // only made the game's start wait on the host's resends, whose gaps
  // double up to 4 s.
  std::atomic<bool> linked{false};
  test::UdpRelay relay(BoundPort(*host),
                       {.lateMinMs = 25,
                        .lateSpreadMs = 10,
                        .seed = 11,
                        .drop = [&linked](const test::UdpRelay::Datagram&, std::mt19937& random) {
                          return linked && random() % 6 == 0;
                        }});
  std::unique_ptr<Transport> join = JoinAt("127.0.0.1", relay.Port(), &error);
  ASSERT_TRUE(join) << error;
  Transport* links[2] = {host.get(), join.get()};
  std::unique_ptr<Engine> side[2];
  const std::uint32_t frames = 300;
  // A generous limit: some 3 s on an idle machine.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  const auto done = [&] {
    return side[0] && side[1] && side[0]->ConfirmedFrames() >= frames && side[1]->ConfirmedFrames() >= frames;
  };
  while (!done() && std::chrono::steady_clock::now() < end) {
    for (int p = 0; p < 2; ++p) {
      TransportEvent event;
      while (links[p]->Poll(&event)) {
        ASSERT_NE(event.kind, TransportEvent::kClosed)
            << (p == 0 ? "host: " : "joiner: ") << event.reason << " (linked: " << (side[0] != nullptr)
            << (side[1] != nullptr) << ", relay lost " << relay.lost << " of "
            << relay.lost + relay.forwarded << ")";
        if (event.kind == TransportEvent::kConnected) {
          side[p] = std::make_unique<Engine>(links[p], p, Toy{}, &ToyStep, &ToyHash);
          linked = side[0] && side[1];
        }
        Message m;
        if (event.kind == TransportEvent::kMessage && side[p] &&
            Decode(event.data.data(), event.data.size(), &m, &error)) {
          side[p]->OnMessage(m);
        }
      }
      if (!side[p]) continue;
      if (side[p]->NextFrame() < frames) {
        side[p]->Advance(Script(p, side[p]->InputFrame()));
      } else {
        side[p]->Hold();
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(8));
  }
  ASSERT_TRUE(done()) << "confirmed " << (side[0] ? side[0]->ConfirmedFrames() : 0) << " and "
                      << (side[1] ? side[1]->ConfirmedFrames() : 0);
  EXPECT_GT(relay.lost, 0);
  for (int p = 0; p < 2; ++p) {
    ASSERT_EQ(side[p]->status(), RollbackLink::Status::kRunning) << side[p]->error();
    EXPECT_EQ(side[p]->Current(), StraightRun(frames, 0)) << "side " << p;
    EXPECT_GT(side[p]->counters().rollbacks, 0);
  }
  join->Close();
  host->Close();
}

TEST(NetRollback, UntrustedActionsStopTheEngineWithAReason) {
  const auto run = [](std::uint32_t first, std::vector<std::uint8_t> bits, std::uint32_t received) {
    ActionRun r;
    r.first = first;
    r.actions = std::move(bits);
    r.received = received;
    return ActionsMessage(r);
  };
  Message badHash = run(0, {1}, 0);
  badHash.run.hashFrame = 7;
  badHash.run.hash = 1;
  // Frame numbers far from this side's (which has sent no frame yet): each
  // of them once switched off the check for a missing state hash, or the
  // time keeping, for the rest of the game.
  Message farHash = run(0, {1}, 0);
  farHash.run.hashFrame = kMaxFrame - 4;  // on the interval
  farHash.run.hash = 1;
  Message farFrame = run(0, {1}, 0);
  farFrame.run.frame = kMaxFrame - 1;
  Message bigLead = run(0, {1}, 0);
  bigLead.run.lead = 127;
  Message behindLead = run(0, {1}, 0);
  behindLead.run.lead = -127;
  const struct {
    const char* name;
    std::vector<Message> messages;
    const char* reason;
  } cases[] = {
      {"acknowledges frames never sent", {run(0, {1}, 5)}, "never sent"},
      {"actions far ahead", {run(kRollbackWindow, {1}, 0)}, "outside the window"},
      {"a frame's actions changed", {run(0, {1, 2}, 0), run(1, {3}, 0)}, "two different actions"},
      {"a hash off the interval", {badHash}, "off the interval"},
      {"a hash of a frame far ahead", {farHash}, "outside the window"},
      {"a game's end far ahead", {FrameMessage(MessageType::kGameOver, kMaxFrame - 1, 1)}, "outside the window"},
      {"a game's end before this side sent a frame", {FrameMessage(MessageType::kGameOver, 0, 1)}, "outside the window"},
      {"the sender's frame far ahead", {farFrame}, "outside the window"},
      {"a lead far ahead", {bigLead}, "outside the window"},
      {"a lead far behind", {behindLead}, "outside the window"},
  };
  for (const auto& c : cases) {
    LoopbackPair pair;
    Engine e(&pair.A(), 0, Toy{}, &ToyStep, &ToyHash);
    bool ok = true;
    for (const Message& msg : c.messages) ok = e.OnMessage(msg) && ok;
    EXPECT_FALSE(ok) << c.name;
    EXPECT_EQ(e.status(), RollbackLink::Status::kProtocolError) << c.name;
    EXPECT_NE(e.error().find(c.reason), std::string::npos) << c.name << ": " << e.error();
  }
  // The window's edges, this side having sent frames 0 to 7: a hash or an
  // end of frame 7 may come, of frame 8 not yet; the sender's frame and lead
  // may be anything short of the window.
  {
    const auto edge = [&](std::uint32_t hashFrame, std::uint32_t frame, int lead) {
      Message m = run(0, {}, 0);
      m.run.hashFrame = hashFrame;
      m.run.frame = frame;
      m.run.lead = static_cast<std::int8_t>(lead);
      return m;
    };
    const struct {
      Message message;
      bool taken;
    } edges[] = {
        {edge(7, 8 + kRollbackWindow - 1, kRollbackWindow - 1), true},
        {edge(kNoHashFrame, 0, 1 - kRollbackWindow), true},
        {FrameMessage(MessageType::kGameOver, 7, 1), true},
        {edge(8, 0, 0), false},
        {edge(kNoHashFrame, 8 + kRollbackWindow, 0), false},
        {FrameMessage(MessageType::kGameOver, 8, 1), false},
    };
    for (const auto& c : edges) {
      LoopbackPair pair;
      Engine e(&pair.A(), 0, Toy{}, &ToyStep, &ToyHash, RollbackOptions{.hashInterval = 1});
      while (e.link().LocalKnown() < 8) e.Advance(0);
      EXPECT_EQ(e.OnMessage(c.message), c.taken) << e.error();
    }
  }
  // Repeats, late copies, frames out of order and messages of another game
  // (late ones from before a rematch) are all fine.
  LoopbackPair pair;
  Engine e(&pair.A(), 0, Toy{}, &ToyStep, &ToyHash, RollbackOptions{.game = 2});
  Message pastGame = run(0, {5, 5}, 9);
  pastGame.run.game = 1;
  EXPECT_TRUE(e.OnMessage(pastGame));
  EXPECT_EQ(e.link().RemoteKnown(), 0u);
  const auto ours = [&](Message m) {
    m.run.game = 2;
    return m;
  };
  EXPECT_TRUE(e.OnMessage(ours(run(2, {3, 4}, 0))));
  EXPECT_TRUE(e.OnMessage(ours(run(0, {1, 2, 3}, 0))));
  EXPECT_TRUE(e.OnMessage(ours(run(0, {1, 2, 3, 4}, 0))));
  EXPECT_EQ(e.status(), RollbackLink::Status::kRunning);
  EXPECT_EQ(e.link().RemoteKnown(), 4u);
}

}  // namespace
}  // namespace plodix::net
