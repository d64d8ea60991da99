// Two in-process transports joined to each other, for tests: what one sends
// the other receives once the pair's clock reaches the message's delivery
// time. Faults can be added: a delay, sending each message twice, and
// swapping each pair of messages in flight (the games must cope with all
// three, even though the real link never reorders). Unreliable messages go
// through their own seeded faults: loss, a burst of loss, a delay with
// jitter (so later ones may overtake earlier ones) and duplicates.
// Uses: net/transport.h.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <random>
#include <vector>

#include "net/transport.h"

namespace plodix::net {

// What happens to each unreliable message, drawn from a random source seeded
// with seed, so a run repeats exactly.
struct LinkFaults {
  std::int64_t delayMs = 0;    // every message is this late...
  std::int64_t jitterMs = 0;   // ...plus 0..jitterMs more, drawn for each
  int lossPercent = 0;         // share of messages lost
  int duplicatePercent = 0;    // share of messages that arrive twice
  // Every message sent in [burstFromMs, burstToMs) of the pair's clock is lost.
  std::int64_t burstFromMs = -1, burstToMs = -1;
  std::uint32_t seed = 1;
};

class LoopbackPair {
 public:
  LoopbackPair();
  Transport& A();
  Transport& B();
  ~LoopbackPair();
  // The pair's clock; messages due at or before it can be received.
  std::int64_t now = 0;
  std::int64_t delayMs = 0;
  bool duplicate = false;
  bool reorder = false;
  // Faults of unreliable messages (SendUnreliable), in both directions.
  LinkFaults unreliable;
  // Unreliable messages sent, lost and delivered twice so far.
  int unreliableSent = 0, unreliableLost = 0, unreliableDoubled = 0;
  // Closes the link as if the other machine vanished: both sides see kClosed.
  void Cut();
  // Another joiner reaches A (which dropped the last one, see
  // Transport::Drop): the new B, which A announces as connected. The old B
  // stays valid, closed.
  Transport& Rejoin();

 private:
  struct InFlight {
    std::int64_t due;
    std::vector<std::uint8_t> data;
  };
  class End;
  std::mt19937 random_;
  bool seeded_ = false;
  std::unique_ptr<End> a_, b_;
  std::vector<std::unique_ptr<End>> gone_;
};

}  // namespace plodix::net
