#include "net/rollback.h"

#include <vector>

namespace plodix::net {

RollbackLink::RollbackLink(Transport* transport, int localPlayer, const RollbackOptions& options)
    : transport_(transport), local_(localPlayer == 1 ? 1 : 0), game_(options.game),
      delay_(std::clamp(options.delay, 0, kMaxRollbackDelay)),
      hashInterval_(std::max(1, options.hashInterval)), mispredict_(options.mispredict) {}

bool RollbackLink::Fail(Status status, std::string why) {
  if (status_ == Status::kRunning) {
    status_ = status;
    error_ = std::move(why);
  }
  return false;
}

bool RollbackLink::OnMessage(const Message& m) {
  if (status_ != Status::kRunning) return false;
  if (m.type == MessageType::kGameOver) {
    // The other side reports an end once the frame is confirmed there,
    // which takes this side's actions for it.
    if (m.frame >= localKnown_) {
      return Fail(Status::kProtocolError, "a game's end at a frame outside the window");
    }
    if (remoteEnd_ == m.frame && remoteEndHash_ == m.hash) return true;  // a repeat
    if (remoteEnd_ >= 0) return Fail(Status::kProtocolError, "two different game ends");
    remoteEnd_ = m.frame;
    remoteEndHash_ = m.hash;
    if (localEnd_ >= 0 && (localEnd_ != remoteEnd_ || localEndHash_ != remoteEndHash_)) {
      return Fail(Status::kOutOfSync, "Out of sync: the games ended differently");
    }
    return true;
  }
  if (m.type != MessageType::kActions || m.run.game != game_) return true;
  const ActionRun& run = m.run;
  if (run.received > localKnown_) {
    return Fail(Status::kProtocolError, "acknowledgement of frames never sent");
  }
  // The other side runs at most kMaxPrediction frames past what it has of
  // this side's, and sees this side's frame as late as its actions: its
  // frame and its lead stay well inside the window.
  if (run.frame >= localKnown_ + kRollbackWindow) {
    return Fail(Status::kProtocolError, "a frame outside the window");
  }
  if (run.lead >= kRollbackWindow || run.lead <= -kRollbackWindow) {
    return Fail(Status::kProtocolError, "a lead outside the window");
  }
  acked_ = std::max(acked_, run.received);
  if (!TakeActions(run)) return false;
  // Reports older than the newest one (overtaken on the way) are dropped.
  if (run.frame >= remoteFrame_) {
    remoteFrame_ = run.frame;
    remoteLead_ = run.lead;
  }
  if (run.hashFrame != kNoHashFrame) {
    if (!TakeHash(run.hashFrame, run.hash, true)) return false;
    remoteHashFrame_ = std::max<std::int64_t>(remoteHashFrame_, run.hashFrame);
  }
  // The other side confirms a frame once it has run it and has this side's
  // actions for it, and hashes every interval frame it confirms; each of
  // its runs carries its newest hash. One still without a hash two whole
  // intervals past what it could have confirmed is not being checked: that
  // counts as out of sync, as a hash that differs does.
  const std::int64_t confirmedThere =
      static_cast<std::int64_t>(std::min(acked_, remoteFrame_)) - 1;
  if (remoteEnd_ < 0 && confirmedThere >= remoteHashFrame_ + 3 * hashInterval_) {
    return Fail(Status::kOutOfSync, "Out of sync: no state hash from the other side since frame " +
                                        std::to_string(std::max<std::int64_t>(remoteHashFrame_, 0)));
  }
  return true;
}

bool RollbackLink::TakeActions(const ActionRun& run) {
  for (std::size_t i = 0; i < run.actions.size(); ++i) {
    const std::int64_t frame = static_cast<std::int64_t>(run.first) + static_cast<std::int64_t>(i);
    if (frame >= static_cast<std::int64_t>(remoteKnown_) + kRollbackWindow) {
      return Fail(Status::kProtocolError, "actions for a frame outside the window");
    }
    Slot& slot = remoteBits_[frame % kRing];
    if (slot.frame == frame) {
      // A repeat is harmless; a change of what was already sent is not.
      if (slot.bits != run.actions[i]) {
        return Fail(Status::kProtocolError, "two different actions for one frame");
      }
      continue;
    }
    // Too old to check against anything: a long-delayed copy.
    if (frame < static_cast<std::int64_t>(remoteKnown_)) continue;
    slot = {frame, run.actions[i]};
  }
  while (remoteBits_[remoteKnown_ % kRing].frame == remoteKnown_) ++remoteKnown_;
  return true;
}

bool RollbackLink::TakeHash(std::uint32_t frame, std::uint64_t hash, bool remote) {
  if (frame % static_cast<std::uint32_t>(hashInterval_) != 0) {
    return Fail(Status::kProtocolError, "state hash for a frame off the interval");
  }
  // The other side hashes a frame once it is confirmed there, which takes
  // this side's actions for it.
  if (remote && frame >= localKnown_) {
    return Fail(Status::kProtocolError, "state hash for a frame outside the window");
  }
  HashSlot& slot = hashes_[(frame / hashInterval_) % kHashRing];
  if (slot.frame != frame) {
    // A report older than the one held is of no use any more.
    if (slot.frame > static_cast<std::int64_t>(frame)) return true;
    slot = HashSlot{frame};
  }
  if (remote) {
    if (slot.haveRemote && slot.remote != hash) {
      return Fail(Status::kProtocolError, "two different state hashes for one frame");
    }
    slot.remote = hash;
    slot.haveRemote = true;
  } else {
    slot.local = hash;
    slot.haveLocal = true;
  }
  if (slot.haveLocal && slot.haveRemote && slot.local != slot.remote) {
    outOfSyncFrame_ = frame;
    return Fail(Status::kOutOfSync, "Out of sync at frame " + std::to_string(frame));
  }
  return true;
}

void RollbackLink::LocalHash(std::uint32_t frame, std::uint64_t hash) {
  if (status_ != Status::kRunning) return;
  latestHashFrame_ = frame;
  latestHash_ = hash;
  TakeHash(frame, hash, false);
}

void RollbackLink::GameOver(std::uint32_t frame, std::uint64_t hash) {
  if (status_ != Status::kRunning || localEnd_ >= 0) return;
  localEnd_ = frame;
  localEndHash_ = hash;
  transport_->Send(Encode(FrameMessage(MessageType::kGameOver, frame, hash)));
  if (remoteEnd_ >= 0 && (localEnd_ != remoteEnd_ || localEndHash_ != remoteEndHash_)) {
    Fail(Status::kOutOfSync, "Out of sync: the games ended differently");
  }
}

void RollbackLink::CheckEndPassed(std::uint32_t confirmedFrames) {
  if (remoteEnd_ >= 0 && localEnd_ < 0 && static_cast<std::int64_t>(confirmedFrames) > remoteEnd_) {
    Fail(Status::kOutOfSync, "Out of sync: the other game ended earlier");
  }
}

void RollbackLink::SetLocal(std::uint32_t frame, std::uint8_t bits) {
  if (frame != localKnown_) return;
  localBits_[frame % kRing] = {frame, static_cast<std::uint8_t>(bits & kActionBitsMask)};
  ++localKnown_;
}

std::uint8_t RollbackLink::Guess() const {
  const std::uint8_t last = remoteKnown_ > 0 ? remoteBits_[(remoteKnown_ - 1) % kRing].bits : 0;
  return mispredict_ ? static_cast<std::uint8_t>(~last & kActionBitsMask) : last;
}

FrameActions RollbackLink::ActionsFor(std::uint32_t frame) {
  const Slot& real = remoteBits_[frame % kRing];
  const std::uint8_t remote = frame < remoteKnown_ && real.frame == frame ? real.bits : Guess();
  usedRemote_[frame % kRing] = {frame, remote};
  FrameActions both{};
  both[local_] = localBits_[frame % kRing].bits;
  both[1 - local_] = remote;
  return both;
}

std::int64_t RollbackLink::FirstWrong(std::uint32_t first, std::uint32_t end) const {
  for (std::uint32_t f = first; f < end; ++f) {
    const Slot& used = usedRemote_[f % kRing];
    if (used.frame != f || used.bits != remoteBits_[f % kRing].bits) return f;
  }
  return -1;
}

FrameActions RollbackLink::Confirmed(std::uint32_t frame) const {
  FrameActions both{};
  both[local_] = localBits_[frame % kRing].bits;
  both[1 - local_] = remoteBits_[frame % kRing].bits;
  return both;
}

bool RollbackLink::ShouldSkip(std::uint32_t nextFrame) {
  // Each side sees the other's frame half a round trip late, so the two
  // leads differ by twice the true gap whatever the round trip: half their
  // difference is how far this side runs ahead.
  const int lead = std::clamp(static_cast<int>(static_cast<std::int64_t>(nextFrame) - remoteFrame_), -127, 127);
  const int gap16 = (lead - remoteLead_) * 8;
  ahead16_ += (gap16 - ahead16_) / 4;
  ++sinceSkip_;
  if (ahead16_ < 16 || sinceSkip_ < kSkipSpacing) return false;
  sinceSkip_ = 0;
  // The frame let pass closes the gap by one.
  ahead16_ -= 16;
  return true;
}

void RollbackLink::SendActions(std::uint32_t nextFrame) {
  ActionRun run;
  run.game = game_;
  run.first = acked_;
  const std::uint32_t end = std::min<std::uint32_t>(localKnown_, acked_ + kMaxActionRun);
  for (std::uint32_t f = acked_; f < end; ++f) run.actions.push_back(localBits_[f % kRing].bits);
  run.received = remoteKnown_;
  run.frame = nextFrame;
  run.lead = static_cast<std::int8_t>(
      std::clamp(static_cast<std::int64_t>(nextFrame) - static_cast<std::int64_t>(remoteFrame_),
                 std::int64_t{-127}, std::int64_t{127}));
  if (latestHashFrame_ >= 0) {
    run.hashFrame = static_cast<std::uint32_t>(latestHashFrame_);
    run.hash = latestHash_;
  }
  // Sent as two datagrams: on a link that loses one in k, both are lost
  // one time in k squared, so a loss seldom holds up the other side's
  // confirmed frames by a frame (the next frame's message repeats them
  // anyway). A copy that does arrive is the same message twice, which the
  // other side takes once.
  const std::vector<std::uint8_t> bytes = Encode(ActionsMessage(std::move(run)));
  transport_->SendUnreliable(bytes);
  transport_->SendUnreliable(bytes);
}

}  // namespace plodix::net
