// A link to the other machine: reliable, in-order delivery of whole messages
// once connected, and an event when the link is gone. The ENet link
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
  // Takes the next event, false when there is none now. Never blocks.
  virtual bool Poll(TransportEvent* event) = 0;
  // Sends what is queued and closes the link; further events are none.
  virtual void Close() = 0;
};

}  // namespace plodix::net
