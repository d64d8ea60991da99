/*
 * Joins two in-process Transport ends through a shared LoopbackPair, whose clock, fault settings
 * and random source both ends read. A send inserts copies into the peer's inbox in order of due
 * time. Poll first reports kConnected, then hands out messages whose due time the pair's clock has
 * reached, and reports kClosed once after the inbox empties. Close, Drop and Cut mark ends closed
 * with a reason, and Rejoin attaches a new B to A.
 */
#include "net/loopback.h"

#include <algorithm>
#include <utility>

namespace plodix::net {

class LoopbackPair::End : public Transport {
 public:
  explicit End(LoopbackPair* pair) : pair_(pair) {}
  void Send(const std::vector<std::uint8_t>& message) override {
    if (closed_ || !peer_ || peer_->closed_) return;
    const int copies = pair_->duplicate ? 2 : 1;
    for (int i = 0; i < copies; ++i) {
      const bool last = Deliver(pair_->now + pair_->delayMs, message);
      const std::size_t n = peer_->inbox_.size();
      // Every second message overtakes the one before it.
      if (pair_->reorder && last && n >= 2 && (++sent_ % 2) == 0) {
        // Only the data is swapped, so the inbox stays sorted by due time. sent_ counts only sends
        // that land last with two or more queued: with nothing polled, the second message counts
        // 1, and the third counts 2 and swaps with the second.
        std::swap(peer_->inbox_[n - 1].data, peer_->inbox_[n - 2].data);
      }
    }
  }
  void SendUnreliable(const std::vector<std::uint8_t>& message) override {
    if (closed_ || !peer_ || peer_->closed_) return;
    LoopbackPair& p = *pair_;
    const LinkFaults& f = p.unreliable;
    // The source is seeded on the first unreliable send from either end, so one seeded sequence
    // drives both directions.
    if (!p.seeded_) {
      p.random_.seed(f.seed);
      p.seeded_ = true;
    }
    ++p.unreliableSent;
    const auto percent = [&p] { return static_cast<int>(p.random_() % 100); };
    // Both percent draws happen before the loss check, so every message uses them up whether or
    // not it is lost.
    const bool lost = percent() < f.lossPercent || (p.now >= f.burstFromMs && p.now < f.burstToMs);
    const int copies = percent() < f.duplicatePercent ? 2 : 1;
    if (lost) {
      ++p.unreliableLost;
      return;
    }
    if (copies == 2) ++p.unreliableDoubled;
    for (int i = 0; i < copies; ++i) {
      const std::int64_t jitter =
          f.jitterMs > 0 ? static_cast<std::int64_t>(p.random_() % (f.jitterMs + 1)) : 0;
      Deliver(p.now + f.delayMs + jitter, message);
    }
  }
  bool Poll(TransportEvent* event) override {
    if (!announced_) {
      announced_ = true;
      event->kind = TransportEvent::kConnected;
      return true;
    }
    // What was sent before the other side closed still arrives first.
    if (!inbox_.empty()) {
      // A message not yet due holds back the later ones and the close report alike.
      if (inbox_.front().due > pair_->now) return false;
      event->kind = TransportEvent::kMessage;
      event->data = std::move(inbox_.front().data);
      inbox_.pop_front();
      return true;
    }
    if (!closed_ || closeSeen_) return false;
    closeSeen_ = true;
    event->kind = TransportEvent::kClosed;
    event->reason = reason_;
    return true;
  }
  void Close() override {
    if (closed_) return;
    closed_ = true;
    // The side that closes gets no kClosed of its own.
    closeSeen_ = true;
    inbox_.clear();
    if (peer_ && !peer_->closed_) {
      peer_->closed_ = true;
      peer_->reason_ = "Opponent left";
    }
  }
  void Drop() override {
    if (peer_ && !peer_->closed_) {
      peer_->closed_ = true;
      peer_->reason_ = "Opponent left";
    }
    // Open again, with nothing pending, for the next joiner.
    peer_ = nullptr;
    inbox_.clear();
    // announced_ stays set until Attach gives this end a new peer.
    closed_ = closeSeen_ = false;
    reason_.clear();
  }
  // A new other end: this one announces the link again.
  void Attach(End* peer) {
    peer_ = peer;
    announced_ = false;
  }
  void CloseBoth() {
    closed_ = true;
    reason_ = "Opponent left";
    inbox_.clear();
  }

  End* peer_ = nullptr;

 private:
  // Into the other side's inbox, kept in order of delivery time (messages
  // due at once keep the order they were sent in). True when it went last.
  bool Deliver(std::int64_t due, const std::vector<std::uint8_t>& message) {
    auto& box = peer_->inbox_;
    // upper_bound puts the message after all others with the same due time: with dues 5, 5, 7, a
    // new 5 goes third.
    const auto at = std::upper_bound(box.begin(), box.end(), due,
                                     [](std::int64_t d, const InFlight& m) { return d < m.due; });
    const bool last = at == box.end();
    box.insert(at, {due, message});
    return last;
  }

  LoopbackPair* pair_;
  std::deque<InFlight> inbox_;
  bool announced_ = false;
  bool closed_ = false;
  bool closeSeen_ = false;
  std::string reason_;
  int sent_ = 0;
};

LoopbackPair::LoopbackPair() : a_(std::make_unique<End>(this)), b_(std::make_unique<End>(this)) {
  a_->peer_ = b_.get();
  b_->peer_ = a_.get();
}

LoopbackPair::~LoopbackPair() = default;
Transport& LoopbackPair::A() { return *a_; }
Transport& LoopbackPair::B() { return *b_; }

Transport& LoopbackPair::Rejoin() {
  // The old B is kept alive in gone_, so references to it stay valid.
  gone_.push_back(std::move(b_));
  b_ = std::make_unique<End>(this);
  b_->peer_ = a_.get();
  a_->Attach(b_.get());
  return *b_;
}

void LoopbackPair::Cut() {
  // closeSeen_ stays false on both ends, so each end's Poll reports kClosed once.
  a_->CloseBoth();
  b_->CloseBoth();
}

}  // namespace plodix::net
