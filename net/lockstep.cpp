#include "net/lockstep.h"

#include <algorithm>
#include <utility>

namespace plodix::net {

int InputDelayForRoundTrip(int roundTripMs) {
  // Frames of 1000/60 ms covering half the round trip, rounded up, plus one.
  const int oneWay = std::max(0, roundTripMs) / 2;
  const int frames = (oneWay * 60 + 999) / 1000 + 1;
  return std::clamp(frames, kMinInputDelay, kMaxInputDelay);
}

Lockstep::Lockstep(Transport* transport, int localPlayer, int delay)
    : transport_(transport), local_(localPlayer == 1 ? 1 : 0),
      delay_(std::clamp(delay, kMinInputDelay, kMaxInputDelay)) {
  // The first delay frames run with nothing held on this side.
  std::vector<std::uint8_t> none(static_cast<std::size_t>(delay_), 0);
  for (int f = 0; f < delay_; ++f) inputs_[local_][f % kRing] = {f, 0};
  localSent_ = static_cast<std::uint32_t>(delay_);
  transport_->Send(Encode(InputMessage(0, std::move(none))));
}

bool Lockstep::Fail(Status status, std::string why) {
  if (status_ == Status::kRunning) {
    status_ = status;
    error_ = std::move(why);
  }
  return false;
}

void Lockstep::SetDelay(int delay) { delay_ = std::clamp(delay, kMinInputDelay, kMaxInputDelay); }

bool Lockstep::OnMessage(const Message& m) {
  if (status_ != Status::kRunning) return false;
  const std::int64_t next = next_;
  const int remote = 1 - local_;
  switch (m.type) {
    case MessageType::kInput:
      for (std::size_t i = 0; i < m.actions.size(); ++i) {
        const std::int64_t frame = static_cast<std::int64_t>(m.frame) + static_cast<std::int64_t>(i);
        if (frame >= next + kInputWindowAhead || frame < next - kInputWindowBehind) {
          return Fail(Status::kProtocolError, "actions for a frame outside the window");
        }
        Slot& slot = inputs_[remote][frame % kRing];
        if (slot.frame == frame) {
          // A repeat is harmless; a change of what was already sent is not.
          if (slot.bits != m.actions[i]) {
            return Fail(Status::kProtocolError, "two different actions for one frame");
          }
          continue;
        }
        if (frame < next) return Fail(Status::kProtocolError, "actions for a frame already run");
        slot = {frame, m.actions[i]};
        ++remoteProgress_;
      }
      return true;
    case MessageType::kHash: {
      const std::int64_t frame = m.frame;
      if (frame % kHashInterval != 0 || frame >= next + kInputWindowAhead ||
          frame < next - static_cast<std::int64_t>(kHashInterval) * (kHashRing / 2)) {
        return Fail(Status::kProtocolError, "state hash for a frame outside the window");
      }
      HashSlot& slot = hashes_[(frame / kHashInterval) % kHashRing];
      if (slot.frame != frame) slot = HashSlot{frame};
      if (slot.haveRemote) {
        if (slot.remote == m.hash) return true;  // a repeat
        return Fail(Status::kProtocolError, "two different state hashes for one frame");
      }
      slot.remote = m.hash;
      slot.haveRemote = true;
      ++remoteProgress_;
      CheckHash(m.frame);
      return status_ == Status::kRunning;
    }
    case MessageType::kGameOver: {
      const std::int64_t frame = m.frame;
      if (remoteEnd_ == frame && remoteEndHash_ == m.hash) return true;  // a repeat
      if (remoteEnd_ >= 0 || frame >= next + kInputWindowAhead || frame < next - kInputWindowAhead) {
        return Fail(Status::kProtocolError, "game end for a frame outside the window");
      }
      remoteEnd_ = frame;
      remoteEndHash_ = m.hash;
      ++remoteProgress_;
      if (localEnd_ >= 0 && (localEnd_ != remoteEnd_ || localEndHash_ != remoteEndHash_)) {
        return Fail(Status::kOutOfSync, "Out of sync: the games ended differently");
      }
      // The other game ended at a frame this one has already run past.
      if (localEnd_ < 0 && remoteEnd_ < next) {
        return Fail(Status::kOutOfSync, "Out of sync: the other game ended earlier");
      }
      return true;
    }
    default:
      return true;
  }
}

bool Lockstep::Ready() const {
  if (status_ != Status::kRunning || localEnd_ >= 0) return false;
  const Slot& r = inputs_[1 - local_][next_ % kRing];
  const Slot& l = inputs_[local_][next_ % kRing];
  return r.frame == next_ && l.frame == next_;
}

void Lockstep::NoteStall() const {
  if (lastStallFrame_ == next_) return;
  lastStallFrame_ = next_;
  ++stalls_;
}

void Lockstep::SendLocal(std::uint32_t frame, std::uint8_t bits) {
  inputs_[local_][frame % kRing] = {frame, bits};
}

std::array<std::uint8_t, 2> Lockstep::Advance(std::uint8_t localBits) {
  localBits &= kActionBitsMask;
  // The other game ended after a frame this one ran on from.
  if (remoteEnd_ >= 0 && next_ > remoteEnd_) {
    Fail(Status::kOutOfSync, "Out of sync: the other game ended earlier");
  }
  // This side's actions for every frame up to next + delay not yet sent;
  // after the delay shrank there is none to send until the frames catch up,
  // and the actions read meanwhile go into the next frame sent, so a tap
  // held for a single frame is not lost.
  const std::uint32_t target = next_ + static_cast<std::uint32_t>(delay_);
  if (localSent_ > target) {
    unsent_ |= localBits;
  } else {
    const std::uint8_t bits = localBits | unsent_;
    unsent_ = 0;
    std::vector<std::uint8_t> run;
    const std::uint32_t first = localSent_;
    while (localSent_ <= target) {
      SendLocal(localSent_, bits);
      run.push_back(bits);
      ++localSent_;
    }
    transport_->Send(Encode(InputMessage(first, std::move(run))));
  }
  std::array<std::uint8_t, 2> both{};
  both[local_] = inputs_[local_][next_ % kRing].bits;
  both[1 - local_] = inputs_[1 - local_][next_ % kRing].bits;
  ++next_;
  return both;
}

void Lockstep::CheckHash(std::uint32_t frame) {
  const HashSlot& slot = hashes_[(frame / kHashInterval) % kHashRing];
  if (slot.frame != frame || !slot.haveLocal || !slot.haveRemote) return;
  if (slot.local != slot.remote) {
    Fail(Status::kOutOfSync, "Out of sync at frame " + std::to_string(frame));
  }
}

void Lockstep::AfterFrame(std::uint64_t hash) {
  if (next_ == 0) return;
  const std::uint32_t frame = next_ - 1;
  if (frame % kHashInterval != 0) return;
  HashSlot& slot = hashes_[(frame / kHashInterval) % kHashRing];
  if (slot.frame != frame) slot = HashSlot{frame};
  slot.local = hash;
  slot.haveLocal = true;
  transport_->Send(Encode(FrameMessage(MessageType::kHash, frame, hash)));
  CheckHash(frame);
  // The other side sends the hash of a frame before its actions for any
  // frame more than kMaxInputDelay later, and this frame ran on those: a
  // hash still missing from the interval before was never sent.
  if (frame >= static_cast<std::uint32_t>(kHashInterval)) {
    const std::uint32_t before = frame - kHashInterval;
    const HashSlot& earlier = hashes_[(before / kHashInterval) % kHashRing];
    if (earlier.frame == before && !earlier.haveRemote) {
      Fail(Status::kOutOfSync, "Out of sync: no state hash for frame " + std::to_string(before));
    }
  }
}

void Lockstep::GameOver(std::uint64_t hash) {
  if (localEnd_ >= 0 || next_ == 0) return;
  localEnd_ = next_ - 1;
  localEndHash_ = hash;
  transport_->Send(Encode(FrameMessage(MessageType::kGameOver, next_ - 1, hash)));
  if (remoteEnd_ >= 0 && (localEnd_ != remoteEnd_ || localEndHash_ != remoteEndHash_)) {
    Fail(Status::kOutOfSync, "Out of sync: the games ended differently");
  }
}

}  // namespace plodix::net
