#include "screens/net_match.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "effects/effects.h"
#include "effects/hud.h"
#include "game/action_feed.h"
#include "game/match_view.h"
#include "game/player.h"
#include "game/player_kind.h"
#include "game/step.h"
#include "input/actions.h"
#include "input/settings.h"
#include "media/media.h"
#include "net/enet_transport.h"
#include "net/rollback.h"
#include "net/session.h"
#include "net/state_hash.h"
#include "platform/platform.h"
#include "platform/random.h"
#include "platform/services.h"
#include "platform/wall_clock.h"
#include "screens/game_screen.h"

#ifndef PLODIX_VERSION
#define PLODIX_VERSION "dev"
#endif

namespace plodix {
namespace {

// The game's clock during a session: the newest frame's time.
class FrameClock : public Clock {
 public:
  std::int64_t Milliseconds() override { return now; }
  std::int64_t now = 0;
};

// The game clock's reading at frame n of an online game: round(n * 1000 / 60)
// ms, the same on both machines whatever their real clocks do.
std::int64_t FrameMs(std::int64_t n) { return (n * 1000 + 30) / 60; }

// Passes from a press to its picture are counted one by one up to this many;
// longer ones (a press read during a long wait) share the last count.
constexpr int kPressBuckets = 64;

// The number of passes within which `percent` % of the counted presses were
// shown (nearest rank: the smallest k whose running count reaches that
// share), 0 when none was counted.
int PassesAtShare(const std::array<int, kPressBuckets>& counts, int percent) {
  std::int64_t total = 0;
  for (int c : counts) total += c;
  if (total == 0) return 0;
  const std::int64_t rank = (total * percent + 99) / 100;
  std::int64_t running = 0;
  for (int k = 0; k < kPressBuckets; ++k) {
    running += counts[k];
    if (running >= rank) return k + 1;
  }
  return kPressBuckets;
}

// What the rollback engine keeps, saves and goes back to: the match, which
// holds its own random state.
using Engine = net::Rollback<Match>;
using NotedEvents = net::ConfirmedEvents<MatchEvent, MatchEvents::kCapacity>;

class OnlineFeed;

struct Online {
  std::unique_ptr<net::Transport> transport;
  std::unique_ptr<net::Session> session;
  std::unique_ptr<OnlineFeed> feed;
  // The running (or last) game's engine and the events of its frames, held
  // until the frames are confirmed.
  std::unique_ptr<Engine> engine;
  std::unique_ptr<NotedEvents> noted;
  MatchEvents shown;             // the confirmed events handed to the screen
  // The frames confirmed in this pass, handed on to the feeds that note
  // them (the replay recorder).
  std::vector<ConfirmedFrame> confirmed;
  std::int64_t waitingSince = -1;  // real ms the engine began waiting, -1 when running
  std::uint8_t lastLocal = 0;    // the local actions of the last pass
  std::int64_t pressFrame = -1;  // the frame a press waits to be shown in
  int pressPasses = 0;           // passes since that press was read
  int pressToPicture = 0;        // most passes from a press to its picture
  // How many presses took each number of passes to their picture: element
  // k - 1 counts those shown k passes after they were read, the last one
  // those of kPressBuckets passes or more.
  std::array<int, kPressBuckets> pressCounts{};
  FrameClock clock;
  SeededRandom random;
  Clock* savedClock = nullptr;
  Random* savedRandom = nullptr;
  bool installed = false;
  RandomSnapshot startRandom{};
  bool startPending = false;
  bool gameOverSeen = false;   // this side saw the running game end
  bool completed = false;      // the first game ended on both sides
  bool leaveAsked = false;     // the local player pressed the menu key
  bool everPlayed = false;
  std::int64_t lastScores[2] = {0, 0};
  int lastWinner = 0;          // 1 or 2 once a game ended, 0 before
  int port = 0;
  std::string status;
  std::string endMessage;
};

std::unique_ptr<Online>& Current() {
  static std::unique_ptr<Online> online;
  return online;
}

// Who plays this machine's side online: a person, or the computer at a level.
PlayerKind& LocalKind() {
  static PlayerKind kind = PlayerKind::kHuman;
  return kind;
}

// While a game waits for the other side past its guesses (longer than a
// network's ordinary jitter), the line over its picture: how long it has
// waited and that the menu key leaves. Empty otherwise.
std::u16string WaitNotice(const Online& o) {
  if (o.waitingSince < 0 || o.session->phase() != net::Session::Phase::kPlaying) return {};
  const std::int64_t waited = SteadyMs() - o.waitingSince;
  if (waited < 100) return {};
  const std::string text =
      "Waiting for the other player (" + std::to_string(waited / 1000) + " s) - Escape leaves";
  return std::u16string(text.begin(), text.end());
}

class OnlineFeed : public ActionFeed {
 public:
  void OnBeforeNewGame() override {
    Online* o = Current().get();
    if (o && o->startPending) {
      RestoreRandomState(o->startRandom);
      o->startPending = false;
    }
    // Both machines start the game from the same match: neither knows
    // which keys the other held as its last game (online or not) ended, so
    // an online game starts with none held, as the first game of a run.
    if (o && o->session) {
      SetHeldKeys(Player1, HeldKeys{});
      SetHeldKeys(Player2, HeldKeys{});
    }
  }
  void OnFrame(std::int64_t, FrameActions& actions) override {
    Online* o = Current().get();
    if (!o || !o->session) return;
    if (o->engine) StepOnEngine(*o, actions);
  }
  // An online game notes its winner for the page after it.
  void OnMatchEvents(const MatchEvents& events) override {
    Online* o = Current().get();
    if (!o || GameMode != kModeVersus) return;
    for (const MatchEvent& e : events) {
      if (e.kind == MatchEventKind::TopOut) o->lastWinner = e.player == 0 ? 2 : 1;
    }
  }

 private:
  // A frame of a game on the rollback engine: this machine's actions go in
  // the frame they are read, the engine runs (and runs again where a guess
  // of the other side's proved wrong) and the screen shows the newest match
  // with the events of the frames that became confirmed.
  static void StepOnEngine(Online& o, FrameActions& actions) {
    Engine& engine = *o.engine;
    const std::uint8_t keys = PackActions(actions.player[0]) | PackActions(actions.player[1]);
    const int side = o.session->LocalPlayer();
    std::uint8_t local = IsComputer(PlayerKinds[side]) ? PackActions(actions.player[side]) : keys;
    // The menu key leaves the session; it is no action of the game, so the
    // match never pauses on one side only.
    const std::uint8_t menu = static_cast<std::uint8_t>(1u << static_cast<int>(GameAction::Menu));
    if (keys & menu) o.leaveAsked = true;
    local &= static_cast<std::uint8_t>(~menu);
    if ((local & ~o.lastLocal) != 0 && o.pressFrame < 0) {
      o.pressFrame = engine.InputFrame();
      o.pressPasses = 0;
    }
    o.lastLocal = local;

    o.confirmed.clear();
    const Engine::Tick tick = engine.Advance(local);
    if (tick == Engine::Tick::kWaiting && !engine.EndConfirmed() && !o.gameOverSeen) {
      if (o.waitingSince < 0) o.waitingSince = SteadyMs();
    } else {
      o.waitingSince = -1;
    }
    TheEffects.notice = WaitNotice(o);
    // The picture shows the newest match, guessed frames included.
    const int rerunBefore = engine.counters().framesRerun;
    TheMatch = engine.Current();
    // A score text is rebuilt when a score event is shown, from the newest
    // match; one that a rollback took back is put right here.
    if (engine.counters().framesRerun != rerunBefore) {
      for (PlayerState* player : {&Player1, &Player2}) {
        const std::int64_t shown = TheEffects.scoreShown[WellIndex(*player)];
        if (shown >= 0 && shown != player->score) UpdateScoreText(*player);
      }
    }
    if (o.pressFrame >= 0) {
      ++o.pressPasses;
      if (engine.NextFrame() > o.pressFrame) {
        o.pressToPicture = std::max(o.pressToPicture, o.pressPasses);
        ++o.pressCounts[std::min(o.pressPasses, kPressBuckets) - 1];
        o.pressFrame = -1;
      }
    }
    o.shown.Clear();
    o.noted->TakeConfirmed(engine.ConfirmedFrames(), [&o](const MatchEvent& e) {
      o.shown.Add(e.kind, e.player, e.a, e.b, e.c);
    });
    actions.stepped = &o.shown;
    actions.confirmed = o.confirmed.data();
    actions.confirmedCount = static_cast<int>(o.confirmed.size());
    actions.confirmedMatch = &engine.ConfirmedState();
    if (engine.EndConfirmed() && !o.gameOverSeen) {
      o.gameOverSeen = true;
      o.lastScores[0] = Player1.score;
      o.lastScores[1] = Player2.score;
    }
  }
};

// One frame of the match on the engine: the same input the game screen
// builds offline, on the frame's own clock reading. The frame's events are noted for when it is
// confirmed (a frame run again replaces its notes).
void StepPlay(Match& match, std::uint32_t frame, const net::FrameActions& bits) {
  Online* o = Current().get();
  FrameInput input;
  input.actions = {UnpackActions(bits[0]), UnpackActions(bits[1])};
  input.nowMs = FrameMs(frame);
  input.repeatDelay = Prefs.repeatDelay;
  input.repeatInterval = Prefs.repeatInterval;
  MatchEvents events;
  StepMatch(match, input, events);
  if (o && o->noted) {
    o->noted->BeginFrame(frame);
    for (const MatchEvent& e : events) o->noted->Note(e);
  }
}

// A game this side found out of sync: every field of this side's match,
// by name, on stderr, to set beside the other side's. Only the hashes cross
// the network, so each side can tell its own fields: the match after the
// frame whose hashes differed while it is kept, else after the last
// confirmed frame.
void ReportOutOfSync(const Online& o) {
  if (!o.engine || o.engine->status() != net::RollbackLink::Status::kOutOfSync) return;
  std::int64_t frame = o.engine->link().OutOfSyncFrame();
  const Match* match = o.engine->HashedState(frame);
  if (!match) {
    frame = static_cast<std::int64_t>(o.engine->ConfirmedFrames()) - 1;
    match = &o.engine->ConfirmedState();
  }
  std::fprintf(stderr, "plodix: %s; this side's match after frame %lld: %s\n",
               o.engine->error().c_str(), static_cast<long long>(frame),
               MatchJson(*match).dump().c_str());
}

// Starts the engine on the game NewGame just set up.
void StartEngine(Online& o) {
  Match first = TheMatch;
  net::RollbackOptions options;
  options.game = o.session->GameNumber();
  o.noted = std::make_unique<NotedEvents>();
  o.engine = std::make_unique<Engine>(
      o.transport.get(), o.session->LocalPlayer(), std::move(first), StepPlay,
      [](const Match& m) { return net::MatchStateHash(m); }, options,
      [](const Match& m) { return m.gameState == kStateGameOver; });
  o.confirmed.clear();
  o.confirmed.reserve(2 * (net::kMaxPrediction + 1));
  o.engine->OnConfirmed([&o](std::uint32_t frame, const Match& before, const net::FrameActions& bits) {
    ConfirmedFrame f;
    f.nowMs = FrameMs(frame);
    f.actions = {UnpackActions(bits[0]), UnpackActions(bits[1])};
    f.digestBefore = net::MatchStateHash(before);
    o.confirmed.push_back(f);
  });
  o.session->AttachRollback(&o.engine->link());
  o.waitingSince = -1;
  o.lastLocal = 0;
  o.pressFrame = -1;
  o.pressToPicture = 0;
  o.pressCounts.fill(0);
}

void InstallServices(Online& o) {
  if (o.installed) return;
  Platform p = Plat();
  o.savedClock = p.clock;
  o.savedRandom = p.random;
  p.clock = &o.clock;
  p.random = &o.random;
  SetPlatform(p);
  o.installed = true;
}

void RestoreServices(Online& o) {
  if (!o.installed) return;
  Platform p = Plat();
  if (p.clock == &o.clock) p.clock = o.savedClock;
  if (p.random == &o.random) p.random = o.savedRandom;
  SetPlatform(p);
  o.installed = false;
}

net::SessionSettings LocalSettings() {
  net::SessionSettings s;
  s.version = PLODIX_VERSION;
  s.handling = static_cast<std::uint8_t>(Prefs.handling);
  s.repeatDelay = static_cast<std::uint16_t>(Prefs.repeatDelay);
  s.repeatInterval = static_cast<std::uint16_t>(Prefs.repeatInterval);
  return s;
}

bool Open(std::unique_ptr<net::Transport> transport, net::Role role, std::uint64_t seed) {
  CloseOnline();
  auto o = std::make_unique<Online>();
  o->transport = std::move(transport);
  o->random.Seed(seed);
  Online* raw = o.get();
  o->session = std::make_unique<net::Session>(o->transport.get(), role, LocalSettings(), [raw] {
    RandomSnapshot state{};
    raw->random.SaveState(&state);
    // The next game starts elsewhere in the sequence than the last one did.
    raw->random.Next();
    return state;
  });
  o->feed = std::make_unique<OnlineFeed>();
  AddActionFeed(o->feed.get(), kFeedSource);
  Current() = std::move(o);
  return true;
}


}  // namespace

void SetOnlineLocalKind(PlayerKind kind) {
  LocalKind() = kind == PlayerKind::kOnline ? PlayerKind::kHuman : kind;
}
PlayerKind OnlineLocalKind() { return LocalKind(); }

int OnlineLocalPlayer() {
  Online* o = Current().get();
  return o ? o->session->LocalPlayer() : -1;
}

std::string OnlineResultText() {
  Online* o = Current().get();
  if (!o || o->lastWinner == 0) return "";
  const int mine = o->session->LocalPlayer() + 1;
  return std::string(o->lastWinner == mine ? "You won" : "You lost") + " - player " +
         std::to_string(o->lastWinner) + " wins\nPlayer 1: " + std::to_string(o->lastScores[0]) +
         "   Player 2: " + std::to_string(o->lastScores[1]);
}

bool StartOnlineHost(int port, std::string* error, const std::uint64_t* seed) {
  auto transport = net::HostOn(port, error);
  if (!transport) return false;
  const int bound = net::BoundPort(*transport);
  Open(std::move(transport), net::Role::kHost, seed ? *seed : OsSeed());
  Current()->port = bound;
  Current()->status = "Waiting for a player on port " + std::to_string(bound);
  return true;
}

bool StartOnlineJoin(const std::string& address, std::string* error) {
  std::string host;
  int port = 0;
  if (!net::ParseAddress(address, &host, &port, net::kDefaultPort)) {
    if (error) *error = "'" + address + "' is not an address (HOST or HOST:PORT)";
    return false;
  }
  auto transport = net::JoinAt(host, port, error);
  if (!transport) return false;
  Open(std::move(transport), net::Role::kJoin, 1);
  Current()->status = "Connecting to " + host + ":" + std::to_string(port);
  return true;
}

bool OnlineOpen() { return Current() != nullptr; }
int OnlineHostPort() { return Current() ? Current()->port : 0; }

OnlineSteer OnlinePump(bool inGame) {
  Online* o = Current().get();
  if (!o) return OnlineSteer::kStay;
  net::Session& s = *o->session;
  if (o->leaveAsked && s.phase() != net::Session::Phase::kEnded) s.Leave();
  s.Update(SteadyMs());
  if (s.phase() == net::Session::Phase::kEnded) {
    if (o->endMessage.empty()) {
      o->endMessage = s.EndMessage();
      ReportOutOfSync(*o);
    }
    if (!inGame) return OnlineSteer::kStay;
    LeaveGameScreen();
    return OnlineSteer::kOnlineScreen;
  }
  const bool bothSawEnd = o->engine && o->engine->BothSawEnd();
  if (o->gameOverSeen && bothSawEnd && s.phase() == net::Session::Phase::kPlaying) {
    s.GameEnded();
    o->completed = true;
  }
  RandomSnapshot random;
  if (s.TakeGameStart(&random)) {
    InstallServices(*o);
    o->startRandom = random;
    o->startPending = true;
    o->gameOverSeen = false;
    o->everPlayed = true;
    o->clock.now = 0;
    o->lastWinner = 0;
    GameMode = kModeVersus;
    PlayerKinds[0] = s.LocalPlayer() == 0 ? LocalKind() : PlayerKind::kOnline;
    PlayerKinds[1] = s.LocalPlayer() == 1 ? LocalKind() : PlayerKind::kOnline;
    NewGame();
    StartEngine(*o);
    return OnlineSteer::kGame;
  }
  if (inGame && s.phase() == net::Session::Phase::kAfterGame) {
    LeaveGameScreen();
    return OnlineSteer::kOnlineScreen;
  }
  return OnlineSteer::kStay;
}

bool OnlineMayStep() {
  Online* o = Current().get();
  if (!o) return true;
  if (o->session->phase() != net::Session::Phase::kPlaying) return false;
  // The game screen runs every pass; the engine decides whether a frame
  // runs, and the clock reads the newest frame's time.
  if (!o->engine) return false;
  o->clock.now = FrameMs(o->engine->NextFrame());
  return true;
}

OnlinePhase CurrentOnlinePhase() {
  Online* o = Current().get();
  if (!o) return OnlinePhase::kNone;
  switch (o->session->phase()) {
    case net::Session::Phase::kPlaying:
      return OnlinePhase::kPlaying;
    case net::Session::Phase::kAfterGame:
      return OnlinePhase::kAfterGame;
    case net::Session::Phase::kEnded:
      return OnlinePhase::kEnded;
    default:
      return OnlinePhase::kWaiting;
  }
}

std::string OnlineStatusText() {
  Online* o = Current().get();
  if (!o) return "";
  if (o->session->phase() == net::Session::Phase::kConnecting) {
    const std::string& refused = o->session->LastRefusal();
    return refused.empty() ? o->status : o->status + "\n(let a joiner go: " + refused + ")";
  }
  return "Connected: starting the game";
}

std::string OnlineEndMessage() {
  Online* o = Current().get();
  return o ? o->session->EndMessage() : "";
}

bool OnlineRematchAsked(bool local) {
  Online* o = Current().get();
  if (!o) return false;
  return local ? o->session->LocalRematch() : o->session->RemoteRematch();
}

void AskOnlineRematch() {
  if (Online* o = Current().get()) o->session->AskRematch();
}

void CloseOnline() {
  std::unique_ptr<Online>& o = Current();
  if (!o) return;
  if (o->session->phase() != net::Session::Phase::kEnded) o->session->Leave();
  RemoveActionFeed(o->feed.get());
  RestoreServices(*o);
  PlayerKinds[0] = PlayerKinds[1] = PlayerKind::kHuman;
  TheEffects.notice.clear();
  o.reset();
}

bool OnlineGameCompleted() { return Current() && Current()->completed; }

void DumpOnline(nlohmann::json& dump) {
  Online* o = Current().get();
  if (!o) return;
  const net::Session& s = *o->session;
  const Engine* engine = o->engine.get();
  nlohmann::json j;
  j["role"] = s.role() == net::Role::kHost ? "host" : "join";
  const char* phases[] = {"connecting", "greeting", "measuring", "playing", "after game", "ended"};
  j["phase"] = phases[static_cast<int>(s.phase())];
  j["frame"] = engine ? engine->NextFrame() : 0;
  j["inputDelay"] = engine ? engine->link().Delay() : 0;
  j["roundTripMs"] = s.RoundTripMs();
  j["stalledFrames"] = engine ? engine->counters().framesWaited : 0;
  if (engine) {
    const net::RollbackCounters& c = engine->counters();
    j["confirmedFrames"] = engine->ConfirmedFrames();
    j["rollbacks"] = c.rollbacks;
    j["framesRerun"] = c.framesRerun;
    j["deepestRollback"] = c.deepestRollback;
    // Passes of the game that ran no frame: at the guess limit, and let
    // pass so the other side catches up.
    j["waitedFrames"] = c.framesWaited;
    j["skippedFrames"] = c.framesSkipped;
    // Most screen passes from reading a local press to the first picture
    // that shows it (1: the picture drawn in the same pass).
    j["pressToPicture"] = o->pressToPicture;
    // The same passes for every press: the count at each number of passes
    // (element 0: 1 pass), and the median and 99th percentile of them (0
    // before the first press is shown).
    j["pressToPictureCounts"] = o->pressCounts;
    j["pressToPictureMedian"] = PassesAtShare(o->pressCounts, 50);
    j["pressToPictureP99"] = PassesAtShare(o->pressCounts, 99);
  }
  // How long the game has been waiting for the other side's frames.
  j["waitingMs"] = s.MsWithoutProgress(SteadyMs());
  j["game"] = s.GameNumber();
  j["message"] = s.EndMessage();
  dump["Online"] = std::move(j);
}

}  // namespace plodix
