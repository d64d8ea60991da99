// Two in-process transports joined to each other, for tests: what one sends
// the other receives once the pair's clock reaches the message's delivery
// time. Faults can be added: a delay, sending each message twice, and
// swapping each pair of messages in flight (the lockstep must cope with all
// three, even though the real link never reorders).
// Uses: net/transport.h.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "net/transport.h"

namespace plodix::net {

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
  std::unique_ptr<End> a_, b_;
  std::vector<std::unique_ptr<End>> gone_;
};

}  // namespace plodix::net
