#include "net/session.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "input/settings.h"

namespace plodix::net {
namespace {

constexpr std::int64_t kPingEveryMs = 250;
constexpr int kPongsBeforeStart = 3;
// The longest the host holds its start for the joiner to hear of it.
constexpr int kMaxStartHoldMs = 250;

}  // namespace

std::string SettingsDifference(const Hello& mine, const Hello& theirs) {
  auto num = [](int v) { return std::to_string(v); };
  if (mine.protocol != theirs.protocol) {
    return "Different network protocols: " + num(mine.protocol) + " here, " + num(theirs.protocol) +
           " there";
  }
  if (mine.version != theirs.version) {
    return "Different game versions: " + mine.version + " here, " + theirs.version +
           " there";
  }
  if (mine.handling != theirs.handling) {
    return "Different Handling: " + HandlingName(mine.handling) + " here, " +
           HandlingName(theirs.handling) + " there";
  }
  if (mine.repeatDelay != theirs.repeatDelay) {
    return "Different RepeatDelay: " + num(mine.repeatDelay) + " here, " +
           num(theirs.repeatDelay) + " there";
  }
  if (mine.repeatInterval != theirs.repeatInterval) {
    return "Different RepeatInterval: " + num(mine.repeatInterval) + " here, " +
           num(theirs.repeatInterval) + " there";
  }
  return "";
}

Session::Session(Transport* transport, Role role, SessionSettings settings,
                 std::function<std::array<std::uint64_t, 4>()> randomForGame)
    : transport_(transport), role_(role), settings_(std::move(settings)),
      randomForGame_(std::move(randomForGame)) {}

void Session::Send(const Message& m) {
  if (phase_ != Phase::kEnded) transport_->Send(Encode(m));
}

void Session::SendUnreliable(const Message& m) {
  if (phase_ != Phase::kEnded) transport_->SendUnreliable(Encode(m));
}

void Session::End(const std::string& why, bool tellOther) {
  if (phase_ == Phase::kEnded) return;
  if (tellOther) transport_->Send(Encode(PlainMessage(MessageType::kLeave)));
  transport_->Close();
  phase_ = Phase::kEnded;
  endMessage_ = why;
}

void Session::EndOutOfSync() {
  // The other side hears the reason, not just a goodbye, so both say the
  // games went apart.
  Message why = PlainMessage(MessageType::kRefuse);
  why.text = rollback_->error();
  Send(why);
  End(rollback_->error(), false);
}

void Session::EndOrWait(const std::string& why, bool tellOther) {
  if (phase_ == Phase::kEnded) return;
  if (role_ != Role::kHost || anyGame_) return End(why, tellOther);
  if (tellOther) transport_->Send(Encode(PlainMessage(MessageType::kLeave)));
  transport_->Drop();
  phase_ = Phase::kConnecting;
  helloOk_ = false;
  pongs_ = 0;
  rtt_ = minRtt_ = -1;
  connectedAt_ = -1;
  lastPing_ = -1000000;
  lastRefusal_ = why;
}

std::string Session::JoinFailure(const std::string& why) const {
  if (role_ == Role::kJoin && !anyGame_ && why == "Opponent left") return "Could not reach the host";
  return why;
}

std::int64_t Session::MsWithoutProgress(std::int64_t nowMs) const {
  return phase_ == Phase::kPlaying ? std::max<std::int64_t>(0, nowMs - lastProgress_) : 0;
}

void Session::Leave() { End("You left", true); }

void Session::AttachRollback(RollbackLink* link) {
  if (phase_ != Phase::kPlaying) return;
  rollback_ = link;
}

void Session::AskRematch() {
  if (phase_ != Phase::kAfterGame || localRematch_) return;
  localRematch_ = true;
  Send(PlainMessage(MessageType::kRematch));
  if (role_ == Role::kHost && remoteRematch_) StartGame(randomForGame_());
}

bool Session::TakeGameStart(std::array<std::uint64_t, 4>* random) {
  if (!startPending_) return false;
  startPending_ = false;
  *random = startRandom_;
  return true;
}

void Session::StartGame(const std::array<std::uint64_t, 4>& random) {
  if (anyGame_) ++game_;
  anyGame_ = true;
  startRandom_ = random;
  // Actions of the new game that arrive before it begins wait for its
  // engine (the other side sends them again until they are acknowledged).
  rollback_ = nullptr;
  if (role_ == Role::kJoin) return BeginGame();
  Message start = PlainMessage(MessageType::kStart);
  start.random = random;
  start.game = game_;
  Send(start);
  // Copies on the unreliable way as well: a start lost on the reliable
  // channel would reach the joiner only with the resend, hundreds of
  // milliseconds on, and the two sides would begin that far apart. The
  // joiner takes whichever comes first.
  SendUnreliable(start);
  SendUnreliable(start);
  // The joiner begins when the start reaches it, about half a round trip
  // from now; beginning then as well keeps the two sides' frames together
  // from the first one, instead of the host running ahead by the time the
  // message takes (which costs waits at the guess limit until time keeping
  // has closed the gap).
  const std::int64_t hold = std::clamp(minRtt_ / 2, 0, kMaxStartHoldMs);
  if (hold == 0) return BeginGame();
  startAt_ = now_ + hold;
}

void Session::BeginGame() {
  startAt_ = -1;
  localRematch_ = remoteRematch_ = false;
  startPending_ = true;
  // The next Update starts the clock of the other side's progress.
  remoteProgress_ = ~std::uint64_t{0};
  phase_ = Phase::kPlaying;
}

void Session::OnMessage(const Message& m, std::int64_t nowMs) {
  const bool greeted = helloOk_;
  switch (m.type) {
    case MessageType::kHello: {
      if (greeted) return EndOrWait("The other side sent a bad message (a second greeting)", true);
      Hello mine{kProtocolVersion, settings_.version, settings_.handling, settings_.repeatDelay,
                 settings_.repeatInterval};
      const std::string diff = SettingsDifference(mine, m.hello);
      if (!diff.empty()) {
        Message refuse = PlainMessage(MessageType::kRefuse);
        refuse.text = diff;
        Send(refuse);
        return EndOrWait("Refused: " + diff, false);
      }
      helloOk_ = true;
      phase_ = Phase::kMeasuring;
      return;
    }
    case MessageType::kRefuse:
      // Once a game was played, a refusal is the other side ending the
      // session for a reason both should show (the games went apart).
      if (anyGame_) return End(m.text, false);
      return EndOrWait("Refused by the other side: " + m.text, false);
    case MessageType::kLeave:
      return EndOrWait("Opponent left", false);
    case MessageType::kPing:
      if (greeted && pongsThisUpdate_ < kPongsPerUpdate) {
        ++pongsThisUpdate_;
        SendUnreliable(StampMessage(MessageType::kPong, m.stamp));
      }
      return;
    case MessageType::kPong: {
      const std::uint32_t sample = static_cast<std::uint32_t>(nowMs) - m.stamp;
      const int ms = static_cast<int>(std::min<std::uint32_t>(sample, 10000));
      rtt_ = rtt_ < 0 ? ms : (rtt_ * 7 + ms) / 8;
      minRtt_ = minRtt_ < 0 ? ms : std::min(minRtt_, ms);
      ++pongs_;
      return;
    }
    default:
      break;
  }
  if (!greeted) return EndOrWait("The other side sent a bad message (no greeting)", true);
  switch (m.type) {
    case MessageType::kStart:
      // The other copies of a start already taken (a late one may come
      // from the game before).
      if (role_ == Role::kJoin && anyGame_ &&
          (m.game < game_ || (m.game == game_ && m.random == startRandom_))) {
        return;
      }
      if (role_ != Role::kJoin ||
          !(phase_ == Phase::kMeasuring || (phase_ == Phase::kAfterGame && localRematch_)) ||
          m.game != (anyGame_ ? game_ + 1 : 0)) {
        return EndOrWait("The other side sent a bad message (an unexpected start)", true);
      }
      // The host starts a rematch only once it asked itself, so its rematch
      // message is still to come when the start overtook it.
      rematchOvertaken_ = phase_ == Phase::kAfterGame && !remoteRematch_;
      return StartGame(m.random);
    case MessageType::kRematch:
      if (rematchOvertaken_) {
        rematchOvertaken_ = false;
        return;
      }
      if (phase_ != Phase::kAfterGame || remoteRematch_) {
        // A rematch asked just before this side saw the end counts as well.
        if (phase_ != Phase::kPlaying || remoteRematch_) {
          return EndOrWait("The other side sent a bad message (an unexpected rematch)", true);
        }
      }
      remoteRematch_ = true;
      if (role_ == Role::kHost && localRematch_ && phase_ == Phase::kAfterGame) {
        StartGame(randomForGame_());
      }
      return;
    case MessageType::kActions:
      // Sent unreliably: one may come late from the last game, or before
      // this side's engine for the next is attached. The engine checks the
      // game's number.
      if (rollback_) TakeRollback(m);
      return;
    case MessageType::kGameOver:
      if (!rollback_) return EndOrWait("The other side sent a bad message (no game running)", true);
      return TakeRollback(m);
    default:
      return;
  }
}

void Session::TakeRollback(const Message& m) {
  if (rollback_->OnMessage(m)) return;
  if (rollback_->status() == RollbackLink::Status::kOutOfSync) return EndOutOfSync();
  EndOrWait("The other side sent a bad message (" + rollback_->error() + ")", true);
}

void Session::Update(std::int64_t nowMs) {
  if (phase_ == Phase::kEnded) return;
  now_ = nowMs;
  if (startedAt_ < 0) {
    startedAt_ = nowMs;
    lastHeard_ = nowMs;
  }
  pongsThisUpdate_ = 0;
  TransportEvent event;
  for (int events = 0;
       events < kEventsPerUpdate && phase_ != Phase::kEnded && transport_->Poll(&event); ++events) {
    switch (event.kind) {
      case TransportEvent::kConnected: {
        if (phase_ != Phase::kConnecting) break;
        phase_ = Phase::kGreeting;
        lastHeard_ = nowMs;
        connectedAt_ = nowMs;
        Message hello = PlainMessage(MessageType::kHello);
        hello.hello = {kProtocolVersion, settings_.version, settings_.handling,
                       settings_.repeatDelay, settings_.repeatInterval};
        Send(hello);
        break;
      }
      case TransportEvent::kClosed:
        EndOrWait(JoinFailure(event.reason.empty() ? "Opponent left" : event.reason), false);
        break;
      case TransportEvent::kMessage: {
        lastHeard_ = nowMs;
        Message m;
        std::string error;
        if (!Decode(event.data.data(), event.data.size(), &m, &error)) {
          EndOrWait("The other side sent a bad message (" + error + ")", true);
          break;
        }
        OnMessage(m, nowMs);
        break;
      }
    }
  }
  if (phase_ == Phase::kEnded) return;
  if (phase_ == Phase::kConnecting) {
    if (role_ == Role::kJoin && nowMs - startedAt_ > kConnectLimitMs) {
      End("Could not reach the host", false);
    }
    return;
  }
  // A joiner that never greets, or never lets the first game start, does not
  // hold the host's only place. A joiner waits for the host's greeting as
  // long as for the first game: it links before the host does, and on a
  // lossy link the host may take seconds to link and greet.
  const bool greetingLate =
      role_ == Role::kHost && phase_ == Phase::kGreeting && nowMs - connectedAt_ > kGreetingLimitMs;
  if (!anyGame_ && (greetingLate || nowMs - connectedAt_ > kConnectLimitMs)) {
    return EndOrWait(role_ == Role::kHost ? "A joiner did not start a game in time"
                                          : "Could not reach the host",
                     true);
  }
  if (nowMs - lastHeard_ > kSilenceLimitMs) return EndOrWait(JoinFailure("Opponent left"), true);
  if (startAt_ >= 0 && nowMs >= startAt_) BeginGame();
  if (phase_ == Phase::kPlaying) {
    // A check of the frames just run (a hash that differs or never came).
    if (rollback_ && rollback_->status() == RollbackLink::Status::kOutOfSync) return EndOutOfSync();
    const std::uint64_t progress = rollback_ ? rollback_->RemoteProgress() : 0;
    if (progress != remoteProgress_) {
      remoteProgress_ = progress;
      lastProgress_ = nowMs;
    } else {
      // Once this side's game has ended the other side's frames stop as
      // well, and only its report of the end (on the reliable channel,
      // which a lossy link may hold up for seconds) is awaited.
      const std::int64_t limit =
          rollback_ && rollback_->LocalEnded() ? kEndReportLimitMs : kProgressLimitMs;
      if (nowMs - lastProgress_ > limit) {
        return End("Opponent stopped playing (nothing for " + std::to_string(limit / 1000) +
                       " s)",
                   true);
      }
    }
  }
  if (!helloOk_) return;
  if (nowMs - lastPing_ >= kPingEveryMs) {
    lastPing_ = nowMs;
    // Pings and their answers go the unreliable way: one lost costs one
    // sample, where on the reliable channel its resends (whose waits double
    // each time) would hold up every message behind it, the end of a game
    // or a rematch, for seconds on a lossy link.
    SendUnreliable(StampMessage(MessageType::kPing, static_cast<std::uint32_t>(nowMs)));
  }
  if (phase_ == Phase::kMeasuring && role_ == Role::kHost && pongs_ >= kPongsBeforeStart &&
      startAt_ < 0) {
    StartGame(randomForGame_());
  }
}

}  // namespace plodix::net
