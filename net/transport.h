// A link to the other machine: reliable, in-order delivery of whole messages
// once connected, an unreliable way beside it (a message may be lost,
// delayed, overtaken or repeated, but never holds up anything else), and an
// event when the link is gone. A host's link that
// lost its joiner before the session dropped it reports kClosed and stays
// open for the next one. The ENet link
// (net/enet_transport.h) is the real one; tests use the in-process pair of
// net/loopback.h.
// Uses: nothing else of the game.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plodix::net {

struct TransportEvent {
  enum Kind { kConnected, kMessage, kClosed };
  Kind kind = kMessage;
  std::vector<std::uint8_t> data;  // kMessage
  std::string reason;              // kClosed: why, for the player
};

class Transport {
 public:
  virtual ~Transport() = default;
  // Queues a message for the other side (dropped when not connected).
  virtual void Send(const std::vector<std::uint8_t>& message) = 0;
  // Queues a message that may be lost, arrive late, out of order or twice;
  // it arrives as a kMessage like any other. For messages repeated until
  // acknowledged, which must never wait behind a resend. A link without an
  // unreliable way sends it reliably.
  virtual void SendUnreliable(const std::vector<std::uint8_t>& message) { Send(message); }
  // Takes the next event, false when there is none now. Never blocks.
  virtual bool Poll(TransportEvent* event) = 0;
  // Sends what is queued and closes the link; further events are none.
  virtual void Close() = 0;
  // A host lets its current joiner go (what is queued goes out first) and
  // waits for another: a later kConnected is the next joiner. Elsewhere the
  // same as Close.
  virtual void Drop() { Close(); }
};

}  // namespace plodix::net
