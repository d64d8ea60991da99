// Online play without added delay: each side runs its own actions in the
// frame it reads them (or one or two frames later, when asked) and guesses
// the other side's as "the same as its last known ones". When the other
// side's real actions arrive and differ from the guess, the engine goes back
// to the saved state before the first wrongly guessed frame and runs the
// frames again up to the present with the real actions.
//
// Actions travel as kActions messages on the link's unreliable way, once a
// frame: each carries every local frame the other side has not acknowledged,
// so a lost message costs nothing but the next one's arrival. A frame is
// confirmed once both sides' actions for it are known and it has run with
// them; guesses run at most kMaxPrediction frames past the last confirmed
// frame, after which the engine waits (and says so, for the screen).
//
// Time keeping: both sides report their frame and how far ahead of the other
// they see themselves; a side that is further on than the other lets a frame
// pass now and then without running one, until they meet, so neither keeps
// going back. Desync check: every hash interval, the state after a confirmed
// frame is hashed and the hash sent along; a hash that differs from the one
// of the same frame on this side stops the engine, out of sync at that frame.
//
// The end of a game: given a test of a state for "ended", the engine runs no
// frame past one whose newest state ended (it holds, still correcting and
// sending); should a rerun take the end back, it runs on. Once the frame the
// game ended after is confirmed, it tells the other side (kGameOver on the
// reliable channel, with the final hash), and BothSawEnd() says when both
// sides reported the same end; a different end is out of sync.
//
// The engine knows nothing of the game. RollbackLink is the network half
// (actions of both sides by frame, acknowledgements, time keeping, hashes);
// Rollback<State> adds the states: the caller gives the first state, its step
// and its hash, and reads the newest state after each Advance.
//
// Presentation: the picture shows the newest (possibly guessed) state.
// Sounds and effects are meant to come from confirmed frames only: the step
// is told the frame it runs, so the caller can note what each frame set off
// (a frame run again overwrites its notes), and after each Advance play the
// notes of the frames that became confirmed (ConfirmedFrames() moves on).
// Nothing then plays twice or has to be taken back; the price is that a
// sound follows its press by the time the other side's actions take to
// arrive (about half the round trip). ConfirmedEvents (below) keeps those
// notes.
// Uses: net/codec.h, net/transport.h.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "net/codec.h"
#include "net/transport.h"

namespace plodix::net {

// Frames run on guesses past the last confirmed frame, at most.
inline constexpr int kMaxPrediction = 8;
// Input delays allowed: 0 (the default) to 2 frames.
inline constexpr int kMaxRollbackDelay = 2;
// Frames between two state hashes by default.
inline constexpr int kRollbackHashInterval = 30;
// Frames of the other side's actions accepted ahead of the first one not yet
// received: far more than it may run ahead (kMaxPrediction plus its delay).
inline constexpr int kRollbackWindow = 64;
// At most one frame let pass for time keeping in this many.
inline constexpr int kSkipSpacing = 10;

using FrameActions = std::array<std::uint8_t, 2>;  // [0] player 1, [1] player 2

struct RollbackOptions {
  // The session's number of this game: messages of any other game (late
  // copies from the one before a rematch) are left alone.
  std::uint32_t game = 0;
  int delay = 0;  // clamped to 0..kMaxRollbackDelay
  int hashInterval = kRollbackHashInterval;
  // For tests: every guess is wrong (the last known actions with every bit
  // flipped), so every frame that ran on a guess is run again.
  bool mispredict = false;
};

struct RollbackCounters {
  int rollbacks = 0;         // times the engine went back
  int framesRerun = 0;       // frames run again, in all
  int deepestRollback = 0;   // most frames run again at once
  int framesWaited = 0;      // Advance calls that waited at the guess limit
  int framesSkipped = 0;     // Advance calls let pass for time keeping
  int framesRun = 0;         // frames run forwards (not counting reruns)
};

class RollbackLink {
 public:
  enum class Status { kRunning, kOutOfSync, kProtocolError };

  // localPlayer is 0 (host) or 1 (joiner).
  RollbackLink(Transport* transport, int localPlayer, const RollbackOptions& options);

  // Takes a kActions message of this game, or a kGameOver (others, and
  // kActions of another game, are left to the caller and return true).
  // False, with the status set, for a frame number outside the window
  // around this side's frame (actions kRollbackWindow frames or more past
  // the first not yet received, the sender's own frame as far past this
  // side's, a lead of kRollbackWindow frames or more either way, a state
  // hash or a game's end at a frame this side has not sent its actions
  // for), two different actions for one frame, an acknowledgement of frames
  // never sent, or a state hash that disagrees.
  bool OnMessage(const Message& message);

  // Sends the kActions message of now: unacknowledged local frames, the
  // acknowledgement, this side's frame and its latest hash.
  void SendActions(std::uint32_t nextFrame);

  // The local actions of frame (the next one not yet known).
  void SetLocal(std::uint32_t frame, std::uint8_t bits);
  // The actions frame runs on: the local ones, and the other side's real
  // ones when known, else the guess. Notes what was used.
  FrameActions ActionsFor(std::uint32_t frame);
  // The first frame from first on (before end) that ran on a guess that
  // turned out wrong, or -1.
  std::int64_t FirstWrong(std::uint32_t first, std::uint32_t end) const;
  // Frames before this are known on both sides.
  std::uint32_t KnownBoth() const { return std::min(localKnown_, remoteKnown_); }
  std::uint32_t LocalKnown() const { return localKnown_; }
  std::uint32_t RemoteKnown() const { return remoteKnown_; }
  // The real actions of one of the last 128 frames below KnownBoth().
  FrameActions Confirmed(std::uint32_t frame) const;

  // The game ended after this confirmed frame with this state hash: tells
  // the other side once and checks its report when it has one.
  void GameOver(std::uint32_t frame, std::uint64_t hash);
  // The other side's game ended after a frame this side has confirmed
  // without ending there (call after GameOver): the two went apart.
  void CheckEndPassed(std::uint32_t confirmedFrames);
  // Both sides reported the same end.
  bool BothSawEnd() const { return localEnd_ >= 0 && remoteEnd_ >= 0 && status_ == Status::kRunning; }
  bool LocalEnded() const { return localEnd_ >= 0; }

  // This side hashed the state after a confirmed frame.
  void LocalHash(std::uint32_t frame, std::uint64_t hash);
  // Time keeping: this Advance should let a frame pass.
  bool ShouldSkip(std::uint32_t nextFrame);

  Status status() const { return status_; }
  const std::string& error() const { return error_; }
  // The frame whose hashes differed (-1 while in sync).
  std::int64_t OutOfSyncFrame() const { return outOfSyncFrame_; }
  int LocalPlayer() const { return local_; }
  int Delay() const { return delay_; }
  int HashInterval() const { return hashInterval_; }
  // Grows whenever something new of the other side's game arrives (actions
  // for a frame, its end): the other side is moving on.
  std::uint64_t RemoteProgress() const { return remoteKnown_ + (remoteEnd_ >= 0 ? 1 : 0); }
  // The other side's reported frame (the newest report).
  std::uint32_t RemoteFrame() const { return remoteFrame_; }

 private:
  static constexpr int kRing = 256;
  static constexpr int kHashRing = 16;
  struct Slot {
    std::int64_t frame = -1;
    std::uint8_t bits = 0;
  };
  struct HashSlot {
    std::int64_t frame = -1;
    std::uint64_t local = 0, remote = 0;
    bool haveLocal = false, haveRemote = false;
  };
  bool Fail(Status status, std::string why);
  bool TakeActions(const ActionRun& run);
  bool TakeHash(std::uint32_t frame, std::uint64_t hash, bool remote);
  std::uint8_t Guess() const;

  Transport* transport_;
  int local_;
  std::uint32_t game_;
  int delay_;
  int hashInterval_;
  bool mispredict_;
  std::array<Slot, kRing> localBits_{}, remoteBits_{}, usedRemote_{};
  std::uint32_t localKnown_ = 0;   // local frames known: all before this
  std::uint32_t remoteKnown_ = 0;  // remote frames received without a gap
  std::uint32_t acked_ = 0;        // local frames the other side has received
  std::uint32_t remoteFrame_ = 0;
  int remoteLead_ = 0;
  // Sixteenths of a frame by which this side runs ahead, smoothed.
  int ahead16_ = 0;
  int sinceSkip_ = 0;
  std::array<HashSlot, kHashRing> hashes_{};
  std::int64_t localEnd_ = -1, remoteEnd_ = -1;
  std::uint64_t localEndHash_ = 0, remoteEndHash_ = 0;
  std::int64_t latestHashFrame_ = -1;
  std::int64_t remoteHashFrame_ = -1;  // the other side's newest hashed frame
  std::uint64_t latestHash_ = 0;
  Status status_ = Status::kRunning;
  std::string error_;
  std::int64_t outOfSyncFrame_ = -1;
};

// The whole engine for a state type. Step is called as
// step(state, frame, actions) and must be deterministic; hash(state) gives
// the number both sides compare; ended(state), when given, says the game in
// that state is over. State is copied to save it (kMaxPrediction + 1 copies
// kept, made when the engine starts), so it must be default-constructible
// and copyable, best without allocating.
template <class State>
class Rollback {
 public:
  using Step = std::function<void(State&, std::uint32_t, const FrameActions&)>;
  using Hash = std::function<std::uint64_t(const State&)>;
  using Ended = std::function<bool(const State&)>;
  // Told of each frame as it becomes confirmed, in order: the frame, the
  // state before it ran and both sides' real actions.
  using Confirm = std::function<void(std::uint32_t, const State&, const FrameActions&)>;
  enum class Tick {
    kRan,      // a frame ran
    kWaiting,  // no frame: guesses reached their limit; the screen says so
    kSkipped,  // no frame: this side is ahead and lets the other catch up
    kStopped,  // the engine stopped (out of sync or a bad message)
  };

  Rollback(Transport* transport, int localPlayer, State first, Step step, Hash hash,
           RollbackOptions options = {}, Ended ended = nullptr)
      : link_(transport, localPlayer, options), state_(std::move(first)), step_(std::move(step)),
        hash_(std::move(hash)), ended_(std::move(ended)) {}

  // Takes a message (see RollbackLink::OnMessage).
  bool OnMessage(const Message& message) { return link_.OnMessage(message); }

  // Once a frame of the game's clock, with the local actions read now: goes
  // back and runs again where real actions proved a guess wrong, then runs
  // the next frame unless it must wait, and sends this side's actions.
  // Actions read while waiting are kept (added to the next ones) so no
  // press is lost.
  Tick Advance(std::uint8_t localBits) {
    if (link_.status() != RollbackLink::Status::kRunning) return Tick::kStopped;
    pending_ |= localBits & kActionBitsMask;
    Correct();
    Tick tick = Tick::kRan;
    if (link_.status() != RollbackLink::Status::kRunning) {
      tick = Tick::kStopped;
    } else if (Over()) {
      // The newest state ended: no frame runs past it unless a rerun takes
      // the end back.
      tick = Tick::kWaiting;
    } else if (next_ - confirmed_ >= static_cast<std::uint32_t>(kMaxPrediction)) {
      ++counters_.framesWaited;
      tick = Tick::kWaiting;
    } else if (link_.ShouldSkip(next_)) {
      ++counters_.framesSkipped;
      tick = Tick::kSkipped;
    } else {
      // Local actions read now belong to the frame delay frames on; the
      // first delay frames run with none.
      while (link_.LocalKnown() < next_ + static_cast<std::uint32_t>(link_.Delay())) {
        link_.SetLocal(link_.LocalKnown(), 0);
      }
      link_.SetLocal(link_.LocalKnown(), pending_);
      pending_ = 0;
      RunFrame();
      ++counters_.framesRun;
      Correct();
    }
    link_.SendActions(next_);
    return link_.status() == RollbackLink::Status::kRunning ? tick : Tick::kStopped;
  }

  // A pass of the clock on which no frame may run (the game has ended, or
  // waits for something else): corrections and sending only, so the last
  // frames still get confirmed on both sides.
  Tick Hold() {
    if (link_.status() != RollbackLink::Status::kRunning) return Tick::kStopped;
    Correct();
    link_.SendActions(next_);
    return link_.status() == RollbackLink::Status::kRunning ? Tick::kWaiting : Tick::kStopped;
  }

  // The frame the local actions read now will belong to: NextFrame() plus
  // the delay, or later when a game's end was guessed and taken back (the
  // frames between already have this side's actions, sent to the other).
  std::uint32_t InputFrame() const {
    return std::max(link_.LocalKnown(), next_ + static_cast<std::uint32_t>(link_.Delay()));
  }

  // The newest state ended, and the frame it ended after is confirmed: the
  // game is over on this side for good.
  bool EndConfirmed() const { return Over() && confirmed_ == next_; }
  // Both sides saw the game end after the same frame with the same state.
  bool BothSawEnd() const { return link_.BothSawEnd(); }

  // The newest state (frames before NextFrame() have run).
  const State& Current() const { return state_; }
  std::uint32_t NextFrame() const { return next_; }
  // Frames before this ran with both sides' real actions and are final.
  std::uint32_t ConfirmedFrames() const { return confirmed_; }
  // The state after the last confirmed frame (the first state before any).
  const State& ConfirmedState() const {
    return confirmed_ < next_ ? saved_[confirmed_ % kSaves] : state_;
  }
  // The state after a hashed frame (one of the last kHashedKept hashed),
  // null when it is no longer kept: what a hash that differs was taken of.
  const State* HashedState(std::int64_t frame) const {
    for (const Hashed& h : hashed_) {
      if (h.frame == frame && frame >= 0) return &h.state;
    }
    return nullptr;
  }
  // confirm(frame, before, actions) for every frame confirmed from now on.
  void OnConfirmed(Confirm confirm) { confirm_ = std::move(confirm); }
  // The real actions of one of the last 128 confirmed frames.
  FrameActions ConfirmedActions(std::uint32_t frame) const { return link_.Confirmed(frame); }
  const RollbackCounters& counters() const { return counters_; }
  RollbackLink& link() { return link_; }
  const RollbackLink& link() const { return link_; }
  RollbackLink::Status status() const { return link_.status(); }
  const std::string& error() const { return link_.error(); }

 private:
  static constexpr int kSaves = kMaxPrediction + 1;
  // Hashed states kept: the other side's hash of a frame comes within a few
  // intervals of this side's, or the link stops waiting for it.
  static constexpr int kHashedKept = 8;
  struct Hashed {
    std::int64_t frame = -1;
    State state{};
  };

  bool Over() const { return ended_ && next_ > 0 && ended_(state_); }

  void RunFrame() {
    saved_[next_ % kSaves] = state_;
    const FrameActions actions = link_.ActionsFor(next_);
    step_(state_, next_, actions);
    ++next_;
  }

  // Runs again from the first wrong guess (stopping where the game now
  // ends: frames guessed past an end are dropped), then moves the confirmed
  // frame on, hashing every hash-interval frame it passes.
  void Correct() {
    std::uint32_t known = std::min(next_, link_.KnownBoth());
    if (known > confirmed_) {
      const std::int64_t wrong = link_.FirstWrong(confirmed_, known);
      if (wrong >= 0) {
        const std::uint32_t present = next_;
        next_ = static_cast<std::uint32_t>(wrong);
        state_ = saved_[next_ % kSaves];
        while (next_ < present && !Over()) RunFrame();
        const int depth = static_cast<int>(present - static_cast<std::uint32_t>(wrong));
        ++counters_.rollbacks;
        counters_.framesRerun += depth;
        counters_.deepestRollback = std::max(counters_.deepestRollback, depth);
        known = std::min(known, next_);
      }
      const std::uint32_t interval = static_cast<std::uint32_t>(link_.HashInterval());
      for (std::uint32_t f = confirmed_; f < known; ++f) {
        if (f % interval != 0) continue;
        // The state after frame f: saved before f + 1 ran, or the newest.
        const State& after = f + 1 < next_ ? saved_[(f + 1) % kSaves] : state_;
        hashed_[(f / interval) % kHashedKept] = {f, after};
        link_.LocalHash(f, hash_(after));
      }
      // Every confirmed frame is at most kMaxPrediction frames behind the
      // newest, so the state before it is still saved.
      if (confirm_) {
        for (std::uint32_t f = confirmed_; f < known; ++f) {
          confirm_(f, saved_[f % kSaves], link_.Confirmed(f));
        }
      }
      confirmed_ = known;
    }
    // Checked on every pass: the other side's end may arrive after this
    // side confirmed the frames it concerns.
    if (!link_.LocalEnded() && EndConfirmed()) link_.GameOver(next_ - 1, hash_(state_));
    link_.CheckEndPassed(confirmed_);
  }

  RollbackLink link_;
  State state_;
  Step step_;
  Hash hash_;
  Ended ended_;
  Confirm confirm_;
  std::array<State, kSaves> saved_{};
  std::array<Hashed, kHashedKept> hashed_{};
  std::uint32_t next_ = 0;
  std::uint32_t confirmed_ = 0;
  std::uint8_t pending_ = 0;
  RollbackCounters counters_;
};

// What frames set off (sounds, effects), held until their frame is
// confirmed: the step begins each frame it runs here and notes its events; a
// frame run again forgets what its earlier run noted. TakeConfirmed hands out
// the events of frames confirmed since the last call, in frame order, so
// nothing is played twice or for a guess taken back. No allocation: at most
// kPerFrame events a frame are kept (more are dropped and counted), for the
// last kFrames frames (take them every pass; the engine runs at most
// kMaxPrediction frames unconfirmed).
template <class Event, int kPerFrame = 16>
class ConfirmedEvents {
 public:
  static constexpr int kFrames = 2 * (kMaxPrediction + 1);

  void BeginFrame(std::uint32_t frame) {
    current_ = &frames_[frame % kFrames];
    current_->frame = frame;
    current_->count = 0;
  }
  void Note(const Event& event) {
    if (!current_) return;
    if (current_->count == kPerFrame) {
      ++dropped_;
      return;
    }
    current_->events[current_->count++] = event;
  }
  // play(event) for each event of the frames from the last call's
  // confirmedFrames up to this one's.
  template <class Play>
  void TakeConfirmed(std::uint32_t confirmedFrames, Play&& play) {
    for (; taken_ < confirmedFrames; ++taken_) {
      const FrameEvents& f = frames_[taken_ % kFrames];
      if (f.frame != static_cast<std::int64_t>(taken_)) continue;  // nothing noted, or long gone
      for (int i = 0; i < f.count; ++i) play(f.events[i]);
    }
  }
  int Dropped() const { return dropped_; }

 private:
  struct FrameEvents {
    std::int64_t frame = -1;
    int count = 0;
    std::array<Event, kPerFrame> events{};
  };
  std::array<FrameEvents, kFrames> frames_{};
  FrameEvents* current_ = nullptr;
  std::uint32_t taken_ = 0;
  int dropped_ = 0;
};

}  // namespace plodix::net
