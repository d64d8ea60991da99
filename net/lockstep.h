// Deterministic lockstep for two machines: frame n of the game runs only once
// both players' actions for frame n are known. Each side sends its own
// actions ahead of time, input-delay frames ahead of the frame it runs, so a
// network shorter than the delay never stalls the game. Every 30 frames each
// side sends a hash of its game state; a hash that differs from the local one
// for the same frame means the two games went apart ("out of sync"), and so
// does a hash still missing a whole interval after its frame.
//
// The engine knows nothing of the game: the caller gives it the local actions
// and the state hash, and runs the frames it allows. Messages it does not
// handle (the session's) are the caller's.
// Uses: net/codec.h, net/transport.h.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "net/codec.h"
#include "net/transport.h"

namespace plodix::net {

inline constexpr int kMinInputDelay = 2;
inline constexpr int kMaxInputDelay = 8;
inline constexpr int kHashInterval = 30;

// Frames of the remote's actions accepted ahead of the next frame to run:
// more than the remote can have sent, which is at most two delays ahead.
inline constexpr int kInputWindowAhead = 48;
// Frames behind the next frame at which a repeated action is still checked.
inline constexpr int kInputWindowBehind = 16;

// The input delay for a measured round trip: enough frames for half the
// round trip plus one frame of margin, within kMinInputDelay..kMaxInputDelay.
int InputDelayForRoundTrip(int roundTripMs);

class Lockstep {
 public:
  enum class Status { kRunning, kOutOfSync, kProtocolError };

  // localPlayer is 0 (host) or 1 (joiner). Sends the local actions of the
  // first delay frames (none held) at once.
  Lockstep(Transport* transport, int localPlayer, int delay);

  // Takes a message of the game: kInput, kHash or kGameOver. False (and the
  // status set with a reason) for a message outside its window, a frame
  // given two different actions, or a hash that disagrees.
  bool OnMessage(const Message& message);

  // Both players' actions for NextFrame() are known.
  bool Ready() const;
  // The local actions held now become this side's actions for the frames up
  // to NextFrame() + delay not yet sent; then both players' actions for
  // NextFrame() are returned ([0] player 1, [1] player 2) and the frame
  // counts as run. Only when Ready().
  std::array<std::uint8_t, 2> Advance(std::uint8_t localBits);
  // After running frame NextFrame() - 1: its state hash, sent and checked
  // every kHashInterval frames.
  void AfterFrame(std::uint64_t hash);
  // The game ended after frame NextFrame() - 1 with this hash: tells the
  // other side, and checks its report when it has one.
  void GameOver(std::uint64_t hash);
  // Both sides saw the game end after the same frame with the same state.
  bool BothSawEnd() const { return localEnd_ >= 0 && remoteEnd_ >= 0; }

  // The next frame to run, counted from 0.
  std::uint32_t NextFrame() const { return next_; }
  int Delay() const { return delay_; }
  // Changes the delay (clamped to kMinInputDelay..kMaxInputDelay) from the
  // next Advance on.
  void SetDelay(int delay);
  Status status() const { return status_; }
  const std::string& error() const { return error_; }
  // Grows whenever something new of the other side's game arrives (actions
  // for a frame, a state hash, its end): the other side is moving on.
  std::uint64_t RemoteProgress() const { return remoteProgress_; }
  // Frames Ready() was asked and answered no, counted once per frame.
  int StalledFrames() const { return stalls_; }
  void NoteStall() const;

 private:
  static constexpr int kRing = 64;
  static constexpr int kHashRing = 16;
  bool Fail(Status status, std::string why);
  void SendLocal(std::uint32_t frame, std::uint8_t bits);
  void CheckHash(std::uint32_t frame);

  Transport* transport_;
  int local_;
  int delay_;
  std::uint32_t next_ = 0;
  // The first local frame not yet sent.
  std::uint32_t localSent_ = 0;
  // Actions read while no local frame was due (after the delay shrank).
  std::uint8_t unsent_ = 0;
  struct Slot {
    std::int64_t frame = -1;
    std::uint8_t bits = 0;
  };
  std::array<std::array<Slot, kRing>, 2> inputs_{};
  struct HashSlot {
    std::int64_t frame = -1;
    std::uint64_t local = 0, remote = 0;
    bool haveLocal = false, haveRemote = false;
  };
  std::array<HashSlot, kHashRing> hashes_{};
  std::int64_t localEnd_ = -1, remoteEnd_ = -1;
  std::uint64_t localEndHash_ = 0, remoteEndHash_ = 0;
  Status status_ = Status::kRunning;
  std::string error_;
  std::uint64_t remoteProgress_ = 0;
  mutable int stalls_ = 0;
  mutable std::int64_t lastStallFrame_ = -1;
};

}  // namespace plodix::net
