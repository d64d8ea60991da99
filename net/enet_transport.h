// The real link: one ENet peer over UDP with two channels: a reliable
// sequenced one for Send, and one of unsequenced packets for SendUnreliable,
// which ENet neither resends nor orders, so a loss there holds nothing up.
// A host waits for one joiner on a port; a joiner connects to an address.
// A host holds a few links at once until one of them sends a message, and
// that one is its joiner (kConnected, then the message): a link that stays
// silent is let go after 10 s and keeps no one else out meanwhile. Once it
// has its joiner, a host tells any other that it is busy.
// The link drops a peer that has not acknowledged within a few seconds, and
// refuses packets larger than any message, so a vanished or hostile peer can
// neither hang nor flood this side.
// Uses: net/transport.h, ENet.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "net/transport.h"

namespace plodix::net {

// "HOST", "HOST:PORT" or ":PORT" into its parts (the default port when none
// is given). False for an empty host, a port outside 1..65535 or anything
// that is not a port after the colon.
bool ParseAddress(const std::string& text, std::string* host, int* port, int defaultPort);

// Waits for a joiner on port (0: a free port, see BoundPort) of every local
// address. Null, with *error set, when the port cannot be opened.
std::unique_ptr<Transport> HostOn(int port, std::string* error);
// Connects to host:port. Null, with *error set, when the name does not
// resolve or no link can be made.
std::unique_ptr<Transport> JoinAt(const std::string& host, int port, std::string* error);
// The port a host transport listens on (0 for any other transport).
int BoundPort(const Transport& transport);

// The largest packet a raw ENet datagram announces (0 when it announces
// none or does not parse). The link drops a datagram announcing more than
// any message before ENet reads it.
std::size_t LargestDatagramPayload(const std::uint8_t* data, std::size_t size);

}  // namespace plodix::net
