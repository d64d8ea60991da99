// One online session between a host and a joiner over a transport: the
// greeting (versions and handling settings must match, else both sides
// refuse with the difference named), the round-trip measurement, the start
// of each game from the host's random state, the games themselves,
// rematches agreed by both, and the end:
// either side leaving, the link dropping or going silent, a bad message, or
// the games going out of sync. Each end leaves a message for the player.
// The games run on a rollback engine of the caller's (net/rollback.h) whose
// messages the session hands on.
// Uses: net/codec.h, net/rollback.h, net/transport.h.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "net/codec.h"
#include "net/rollback.h"
#include "net/transport.h"

namespace plodix::net {

inline constexpr int kDefaultPort = 7788;
// Messages not heard for this long end the session even while the link
// itself still answers (the link ends a session with a vanished machine
// sooner, see net/enet_transport.h).
inline constexpr std::int64_t kSilenceLimitMs = 30000;
// During a game, the other side's frames not moving on for this long end the
// session, whatever else (pings, say) keeps arriving.
inline constexpr std::int64_t kProgressLimitMs = 10000;
// After this side's game ended, the other side's report of its end not
// arriving for this long ends the session the same way.
inline constexpr std::int64_t kEndReportLimitMs = 30000;
// A joiner gives up connecting after this long.
inline constexpr std::int64_t kConnectLimitMs = 10000;
// A joiner must greet within this long of connecting, and the first game
// must start within kConnectLimitMs of it; else a host lets it go and waits
// for another, and a joiner gives up (a joiner waits for the host's greeting
// until kConnectLimitMs too).
inline constexpr std::int64_t kGreetingLimitMs = 5000;
// Link events taken in one Update, and pings answered in one: a flood costs
// a bounded share of a frame (the rest waits for the next Update; surplus
// pings go unanswered).
inline constexpr int kEventsPerUpdate = 64;
inline constexpr int kPongsPerUpdate = 2;

struct SessionSettings {
  std::string version;
  std::uint8_t handling = 0;
  std::uint16_t repeatDelay = 0;
  std::uint16_t repeatInterval = 0;
};

// What differs between two greetings, for the player ("" when nothing).
std::string SettingsDifference(const Hello& mine, const Hello& theirs);

enum class Role { kHost, kJoin };

class Session {
 public:
  enum class Phase { kConnecting, kGreeting, kMeasuring, kPlaying, kAfterGame, kEnded };

  // randomForGame gives the host's random state for each new game (unused
  // on the joiner).
  Session(Transport* transport, Role role, SessionSettings settings,
          std::function<std::array<std::uint64_t, 4>()> randomForGame);

  // Takes every event the transport has and sends what is due; nowMs is a
  // real clock in milliseconds.
  void Update(std::int64_t nowMs);

  Phase phase() const { return phase_; }
  Role role() const { return role_; }
  int LocalPlayer() const { return role_ == Role::kHost ? 0 : 1; }
  // A game started since the last call: its random state and number.
  bool TakeGameStart(std::array<std::uint64_t, 4>* random);
  // For each game the caller runs a rollback engine (its game number
  // GameNumber()) on the session's transport and attaches the engine's link,
  // which from then on gets the game's kActions and kGameOver messages; the
  // link's errors end the session, and its received frames count as the
  // other side's progress (none while no link is attached).
  void AttachRollback(RollbackLink* link);
  // The caller saw the game end: the session waits for the rematch choice.
  void GameEnded() { if (phase_ == Phase::kPlaying) phase_ = Phase::kAfterGame; }
  // Rematch: a new game starts once both sides asked.
  void AskRematch();
  bool LocalRematch() const { return localRematch_; }
  bool RemoteRematch() const { return remoteRematch_; }
  // Leaves the session (tells the other side). The end message is "You left".
  void Leave();

  // The host let a joiner go before any game (a refused greeting, a bad
  // message, a missed deadline) and waits for another: why, "" when none.
  const std::string& LastRefusal() const { return lastRefusal_; }
  // Milliseconds since the other side's frames last moved on during a game
  // (0 outside one).
  std::int64_t MsWithoutProgress(std::int64_t nowMs) const;

  // Smoothed round trip, -1 before the first answer.
  int RoundTripMs() const { return rtt_; }
  const std::string& EndMessage() const { return endMessage_; }
  std::uint32_t GameNumber() const { return game_; }

 private:
  void Send(const Message& m);
  void SendUnreliable(const Message& m);
  void End(const std::string& why, bool tellOther);
  void OnMessage(const Message& m, std::int64_t nowMs);
  void StartGame(const std::array<std::uint64_t, 4>& random);
  // The game told to start begins here: the caller may take it, and the
  // session plays it.
  void BeginGame();
  // Hands a game message to the attached rollback link; its refusal ends
  // the session.
  void TakeRollback(const Message& m);
  // Before the first game a host refuses a joiner and waits for the next;
  // otherwise the session ends with why.
  void EndOrWait(const std::string& why, bool tellOther);
  // Ends a session whose games went apart, telling the other side why.
  void EndOutOfSync();
  // A session ended before its first game: a joiner says the host was not
  // reached unless the host said why.
  std::string JoinFailure(const std::string& why) const;

  Transport* transport_;
  Role role_;
  SessionSettings settings_;
  std::function<std::array<std::uint64_t, 4>()> randomForGame_;
  Phase phase_ = Phase::kConnecting;
  RollbackLink* rollback_ = nullptr;
  std::int64_t startedAt_ = -1;
  std::int64_t lastHeard_ = 0;
  std::int64_t connectedAt_ = -1;
  std::int64_t lastProgress_ = 0;
  std::uint64_t remoteProgress_ = 0;
  int pongsThisUpdate_ = 0;
  std::string lastRefusal_;
  std::int64_t lastPing_ = -1000000;
  int pongs_ = 0;
  int rtt_ = -1;
  // The shortest round trip measured: the way a start's first copy takes,
  // where jitter and a busy pass only ever lengthen a sample.
  int minRtt_ = -1;
  bool helloOk_ = false;
  bool localRematch_ = false, remoteRematch_ = false;
  bool startPending_ = false;
  // A joiner whose game began on a copy of the start that overtook the
  // host's rematch message: that message, still on its way, is not a
  // rematch of the game just begun.
  bool rematchOvertaken_ = false;
  // The host's start, told to the joiner, begins at this time (-1: none
  // held), half a round trip later, when the joiner hears of it.
  std::int64_t startAt_ = -1;
  std::int64_t now_ = 0;
  std::array<std::uint64_t, 4> startRandom_{};
  std::uint32_t game_ = 0;
  bool anyGame_ = false;
  std::string endMessage_;
};

}  // namespace plodix::net
