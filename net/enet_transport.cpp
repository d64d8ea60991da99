#include "net/enet_transport.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#if PLODIX_HAVE_ENET
#include <enet/enet.h>

#include "net/codec.h"
#endif

namespace plodix::net {
#if PLODIX_HAVE_ENET
namespace {

// A peer from which no datagram at all has come for this long counts as
// gone: a vanished machine ends the session within 5 s, an outage of 3 s
// does not. Every datagram counts, not only messages and acknowledgements:
// while a host's answer to the join is still unacknowledged (those
// acknowledgements lost on a lossy link), the host sends nothing but that
// answer again, and the joiner must not take it for gone meanwhile.
constexpr enet_uint32 kSilentMs = 4500;
// A joiner is linked once the host's answer arrives, the host only once the
// joiner's acknowledgement of it does; until then the host has nothing to
// send but its answer again, with waits that double (1, 2, then 4 s), and
// one of those lost on a lossy link leaves the joiner 6 s without a word.
// So until the host's first message shows it linked too, a joiner waits as
// long as a join may take.
constexpr enet_uint32 kSilentBeforeAnswerMs = 10000;
// ENet's own timeouts stay long, so its doubling retry back-off on a lossy
// link never drops a peer that still answers.
constexpr enet_uint32 kTimeoutMinMs = 15000;
constexpr enet_uint32 kTimeoutMaxMs = 30000;
// A join keeps trying as long: on a lossy link the first exchange may need a
// few of those retries.
constexpr enet_uint32 kConnectTimeoutMs = 10000;
// Packets larger than any message are refused before they are gathered.
constexpr std::size_t kMaxPacket = 1024;

// A host holds this many links that have not yet said anything, and lets
// each go after kWaitingMs: the first joiner to send a message gets the
// game, so strangers that link and stay silent cannot turn real joiners
// away. A newer link past the bound pushes out the oldest waiting one. A
// real joiner greets as soon as it is linked, but on a lossy link its
// greeting's resends may take as long as a join may.
constexpr std::size_t kWaitingMax = 4;
constexpr enet_uint32 kWaitingMs = 10000;
// A refused joiner hears why in the link's own goodbye.
constexpr enet_uint32 kGoodbyeBusy = 0x42555359;     // the host already has a player
constexpr enet_uint32 kGoodbyeRefused = 0x52454655;  // the host let this joiner go
// Link events taken in one Poll: a flood of datagrams from strangers costs a
// bounded share of a frame, and what is left waits for the next one.
constexpr int kServicesPerPoll = 8;
// Datagrams too large to read thrown away in one Poll. Each costs one small
// read, and the bound is above what a flood can send in a frame: the
// socket's queue drains faster than such a flood fills it.
constexpr int kRefusedPerPoll = 1024;
// Channel 0 is reliable and sequenced; channel 1 carries unsequenced packets.
constexpr std::size_t kChannels = 2;
constexpr enet_uint8 kUnreliableChannel = 1;

bool EnetReady() {
  static const bool ready = [] {
    if (enet_initialize() != 0) return false;
    std::atexit(enet_deinitialize);
    return true;
  }();
  return ready;
}

// The largest payload a raw datagram announces: the data length of each
// command that carries a packet, and the whole length of a fragmented one.
// Commands are walked with ENet's own wire structures; a datagram that does
// not parse is left to ENet, which refuses it.
std::size_t LargestPayload(const enet_uint8* data, std::size_t size) {
  if (!data) return 0;
  if (size < sizeof(enet_uint16)) return 0;
  enet_uint16 peerId;
  std::memcpy(&peerId, data, sizeof peerId);
  peerId = ENET_NET_TO_HOST_16(peerId);
  if (peerId & ENET_PROTOCOL_HEADER_FLAG_COMPRESSED) return 0;
  std::size_t pos = (peerId & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME) ? sizeof(ENetProtocolHeader)
                                                                    : offsetof(ENetProtocolHeader, sentTime);
  std::size_t largest = 0;
  const auto field16 = [&](std::size_t offset) {
    enet_uint16 v;
    std::memcpy(&v, data + pos + offset, sizeof v);
    return static_cast<std::size_t>(ENET_NET_TO_HOST_16(v));
  };
  const auto field32 = [&](std::size_t offset) {
    enet_uint32 v;
    std::memcpy(&v, data + pos + offset, sizeof v);
    return static_cast<std::size_t>(ENET_NET_TO_HOST_32(v));
  };
  while (pos + sizeof(ENetProtocolCommandHeader) <= size) {
    const int command = data[pos] & ENET_PROTOCOL_COMMAND_MASK;
    std::size_t fixed = 0, payload = 0;
    switch (command) {
      case ENET_PROTOCOL_COMMAND_ACKNOWLEDGE: fixed = sizeof(ENetProtocolAcknowledge); break;
      case ENET_PROTOCOL_COMMAND_CONNECT: fixed = sizeof(ENetProtocolConnect); break;
      case ENET_PROTOCOL_COMMAND_VERIFY_CONNECT: fixed = sizeof(ENetProtocolVerifyConnect); break;
      case ENET_PROTOCOL_COMMAND_DISCONNECT: fixed = sizeof(ENetProtocolDisconnect); break;
      case ENET_PROTOCOL_COMMAND_PING: fixed = sizeof(ENetProtocolPing); break;
      case ENET_PROTOCOL_COMMAND_BANDWIDTH_LIMIT: fixed = sizeof(ENetProtocolBandwidthLimit); break;
      case ENET_PROTOCOL_COMMAND_THROTTLE_CONFIGURE: fixed = sizeof(ENetProtocolThrottleConfigure); break;
      case ENET_PROTOCOL_COMMAND_SEND_RELIABLE:
        fixed = sizeof(ENetProtocolSendReliable);
        if (pos + fixed > size) return largest;
        payload = field16(offsetof(ENetProtocolSendReliable, dataLength));
        largest = std::max(largest, payload);
        break;
      case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE:
        fixed = sizeof(ENetProtocolSendUnreliable);
        if (pos + fixed > size) return largest;
        payload = field16(offsetof(ENetProtocolSendUnreliable, dataLength));
        largest = std::max(largest, payload);
        break;
      case ENET_PROTOCOL_COMMAND_SEND_UNSEQUENCED:
        fixed = sizeof(ENetProtocolSendUnsequenced);
        if (pos + fixed > size) return largest;
        payload = field16(offsetof(ENetProtocolSendUnsequenced, dataLength));
        largest = std::max(largest, payload);
        break;
      case ENET_PROTOCOL_COMMAND_SEND_FRAGMENT:
      case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE_FRAGMENT:
        fixed = sizeof(ENetProtocolSendFragment);
        if (pos + fixed > size) return largest;
        payload = field16(offsetof(ENetProtocolSendFragment, dataLength));
        largest = std::max({largest, payload, field32(offsetof(ENetProtocolSendFragment, totalLength))});
        break;
      default:
        return largest;
    }
    pos += fixed + payload;
  }
  return largest;
}

class EnetLink;

// The links of this process, for the datagram check (ENet's callback knows
// only its host).
std::vector<std::pair<ENetHost*, EnetLink*>>& Links() {
  static std::vector<std::pair<ENetHost*, EnetLink*>> links;
  return links;
}

class EnetLink : public Transport {
 public:
  EnetLink(ENetHost* host, ENetPeer* peer, bool hosting) : host_(host), peer_(peer), hosting_(hosting) {
    host_->maximumPacketSize = kMaxPacket;
    host_->maximumWaitingData = 64 * kMaxPacket;
    // Every slot may come from one address (strangers and the real joiner
    // on one machine, or behind one router).
    host_->duplicatePeers = host_->peerCount;
    host_->intercept = &EnetLink::Intercept;
    Links().emplace_back(host_, this);
  }
  ~EnetLink() override {
    Close();
    std::erase_if(Links(), [this](const auto& entry) { return entry.second == this; });
    enet_host_destroy(host_);
  }
  void Send(const std::vector<std::uint8_t>& message) override {
    if (!connected_ || !peer_) return;
    ENetPacket* packet = enet_packet_create(message.data(), message.size(), ENET_PACKET_FLAG_RELIABLE);
    if (packet && enet_peer_send(peer_, 0, packet) != 0) enet_packet_destroy(packet);
    enet_host_flush(host_);
  }
  void SendUnreliable(const std::vector<std::uint8_t>& message) override {
    if (!connected_ || !peer_) return;
    // A peer that opened only the reliable channel gets nothing here.
    if (peer_->channelCount <= kUnreliableChannel) return;
    ENetPacket* packet =
        enet_packet_create(message.data(), message.size(), ENET_PACKET_FLAG_UNSEQUENCED);
    if (packet && enet_peer_send(peer_, kUnreliableChannel, packet) != 0) enet_packet_destroy(packet);
    enet_host_flush(host_);
  }
  bool Poll(TransportEvent* out) override {
    if (closed_) return false;
    if (tooLarge_) {
      // A packet larger than any message: refused before ENet's reliable
      // channel could wait for it, and the session ends at once.
      tooLarge_ = false;
      return Lost(out, "The other side sent a bad message (too large)");
    }
    if (firstMessage_) {
      // The message that won a waiting joiner the game follows its link.
      out->kind = TransportEvent::kMessage;
      out->data = std::move(*firstMessage_);
      firstMessage_.reset();
      return true;
    }
    LetGoOfSilentLinks();
    ENetEvent event;
    for (int services = 0, refused = 0; services < kServicesPerPoll;) {
      const int serviced = enet_host_service(host_, &event, 0);
      // A datagram larger than ENet's receive buffer (anyone may send up to
      // 64 KiB) is thrown away with an error result; the datagrams behind it
      // are still to be read, so the reading goes on. Stopping there would
      // take one such datagram a frame while a flood of them fills the
      // socket's queue, and the peer's own datagrams, finding it full, would
      // be lost until the link went silent.
      if (serviced < 0) {
        if (++refused > kRefusedPerPoll) break;
        continue;
      }
      if (serviced == 0) break;
      ++services;
      switch (event.type) {
        case ENET_EVENT_TYPE_CONNECT:
          if (event.peer != peer_ && (connected_ || !hosting_)) {
            // One joiner at a time: a second one hears that the host is busy.
            enet_peer_disconnect(event.peer, kGoodbyeBusy);
            break;
          }
          if (hosting_) {
            // A joiner's link counts once it says something (a real joiner
            // greets at once).
            Wait(event.peer);
            break;
          }
          Link(event.peer);
          out->kind = TransportEvent::kConnected;
          return true;
        case ENET_EVENT_TYPE_RECEIVE: {
          const bool ours = event.peer == peer_ && connected_;
          const bool waiting = IsWaiting(event.peer);
          if (ours || (waiting && !connected_)) {
            answered_ = true;
            out->data.assign(event.packet->data, event.packet->data + event.packet->dataLength);
          }
          enet_packet_destroy(event.packet);
          if (ours) {
            out->kind = TransportEvent::kMessage;
            return true;
          }
          if (!waiting) break;
          std::erase(waiting_, event.peer);
          if (connected_) {
            // Another joiner won the game meanwhile.
            enet_peer_disconnect(event.peer, kGoodbyeBusy);
            break;
          }
          Link(event.peer);
          firstMessage_ = std::move(out->data);
          out->kind = TransportEvent::kConnected;
          return true;
        }
        case ENET_EVENT_TYPE_DISCONNECT:
          if (IsWaiting(event.peer)) {
            std::erase(waiting_, event.peer);
            break;
          }
          if (event.peer != peer_ || !peer_) break;
          // A host still waiting for its joiner goes on waiting.
          if (!connected_ && hosting_) {
            peer_ = nullptr;
            break;
          }
          if (event.data == kGoodbyeBusy) return Lost(out, "Host busy: it already has a player");
          if (event.data == kGoodbyeRefused) return Lost(out, "Refused by the other side");
          return Lost(out, connected_ ? "Opponent left" : "Could not reach the host");
        default:
          break;
      }
    }
    // Heard from: any datagram of the peer's, noted by the datagram check.
    const enet_uint32 now = enet_time_get();
    if (connected_ && peer_ && now - lastHeard_ > (answered_ ? kSilentMs : kSilentBeforeAnswerMs)) {
      // The other side, should it still listen, hears the goodbye at once
      // instead of waiting out its own silence limit.
      enet_peer_disconnect_now(peer_, 0);
      peer_ = nullptr;
      return Lost(out, answered_ ? "Opponent left" : "Could not reach the host");
    }
    return false;
  }
  void Close() override {
    if (closed_) return;
    closed_ = true;
    for (ENetPeer* peer : waiting_) enet_peer_disconnect_now(peer, kGoodbyeRefused);
    waiting_.clear();
    if (peer_) {
      // Queued messages (a last "leave") go out before the goodbye.
      enet_host_flush(host_);
      enet_peer_disconnect_later(peer_, 0);
      // A datagram too large to read (an error result) does not cut the
      // goodbye short.
      ENetEvent event;
      for (int i = 0; i < 20; ++i) {
        if (enet_host_service(host_, &event, 5) <= 0) continue;
        if (event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
        if (event.type == ENET_EVENT_TYPE_DISCONNECT) break;
      }
      enet_peer_reset(peer_);
      peer_ = nullptr;
    }
  }
  void Drop() override {
    if (!hosting_) return Close();
    if (peer_) {
      // The refusal queued before goes out first; ENet finishes the goodbye
      // while the host waits for the next joiner.
      enet_host_flush(host_);
      enet_peer_disconnect_later(peer_, kGoodbyeRefused);
    }
    peer_ = nullptr;
    connected_ = false;
    tooLarge_ = false;
    firstMessage_.reset();
  }
  int Port() const { return hosting_ ? host_->address.port : 0; }

 private:
  // peer is the one this link talks to from now on.
  void Link(ENetPeer* peer) {
    peer_ = peer;
    connected_ = true;
    answered_ = hosting_;
    lastHeard_ = enet_time_get();
    enet_peer_timeout(peer_, 0, kTimeoutMinMs, kTimeoutMaxMs);
    // ENet drops a share of unreliable packets while the round trip
    // rises; the actions sent unreliably are few and small, and each
    // one lost delays the other side's frames, so none is dropped on
    // purpose (the throttle never falls from its full value).
    enet_peer_throttle_configure(peer_, ENET_PEER_PACKET_THROTTLE_INTERVAL,
                                 ENET_PEER_PACKET_THROTTLE_ACCELERATION, 0);
  }
  bool IsWaiting(ENetPeer* peer) const {
    return std::find(waiting_.begin(), waiting_.end(), peer) != waiting_.end();
  }
  // A host's new link waits for its first message; past the bound the
  // oldest waiting one is let go at once, freeing its slot.
  void Wait(ENetPeer* peer) {
    peer->data = reinterpret_cast<void*>(static_cast<std::uintptr_t>(enet_time_get()));
    waiting_.push_back(peer);
    if (waiting_.size() > kWaitingMax) {
      enet_peer_disconnect_now(waiting_.front(), kGoodbyeBusy);
      waiting_.erase(waiting_.begin());
    }
  }
  void LetGoOfSilentLinks() {
    const enet_uint32 now = enet_time_get();
    std::erase_if(waiting_, [&](ENetPeer* peer) {
      const auto since = static_cast<enet_uint32>(reinterpret_cast<std::uintptr_t>(peer->data));
      if (now - since <= kWaitingMs) return false;
      enet_peer_disconnect_now(peer, kGoodbyeRefused);
      return true;
    });
  }

  // The link is gone for this peer. A host stays open for the next joiner
  // (the session decides whether it waits for one); a joiner is closed.
  bool Lost(TransportEvent* out, const std::string& reason) {
    if (peer_) enet_peer_disconnect_now(peer_, 0);
    peer_ = nullptr;
    connected_ = false;
    if (!hosting_) closed_ = true;
    out->kind = TransportEvent::kClosed;
    out->reason = reason;
    return true;
  }

  // Every datagram, before ENet reads it: one from the peer counts as
  // hearing from it. One announcing a packet larger than any message is
  // dropped whole (ENet would refuse the packet but keep the rest of its
  // reliable channel waiting for it); from the peer, it ends the session.
  static int ENET_CALLBACK Intercept(ENetHost* host, ENetEvent*) {
    const bool tooLarge = LargestPayload(host->receivedData, host->receivedDataLength) > kMaxPacket;
    for (auto& [h, link] : Links()) {
      if (h != host || !link->peer_) continue;
      const ENetAddress& a = link->peer_->address;
      if (a.host != host->receivedAddress.host || a.port != host->receivedAddress.port) continue;
      link->lastHeard_ = enet_time_get();
      if (tooLarge && link->connected_) link->tooLarge_ = true;
    }
    return tooLarge ? 1 : 0;
  }

  ENetHost* host_;
  ENetPeer* peer_;
  bool hosting_;
  bool connected_ = false;
  // A message came from the peer since it linked (a host's peer has
  // answered by linking).
  bool answered_ = false;
  bool closed_ = false;
  bool tooLarge_ = false;
  enet_uint32 lastHeard_ = 0;
  // A host's links that have said nothing yet, oldest first (each peer's
  // data holds when it linked).
  std::vector<ENetPeer*> waiting_;
  std::optional<std::vector<std::uint8_t>> firstMessage_;
};

}  // namespace

std::unique_ptr<Transport> HostOn(int port, std::string* error) {
  if (!EnetReady()) {
    if (error) *error = "the network could not start";
    return nullptr;
  }
  ENetAddress address{};
  address.host = ENET_HOST_ANY;
  address.port = static_cast<enet_uint16>(port);
  // The joiner, the links waiting to say something, and one slot more for
  // the next to link (which pushes out the oldest waiting one).
  ENetHost* host = enet_host_create(&address, kWaitingMax + 2, kChannels, 0, 0);
  if (!host) {
    if (error) *error = "port " + std::to_string(port) + " could not be opened";
    return nullptr;
  }
  return std::make_unique<EnetLink>(host, nullptr, true);
}

std::unique_ptr<Transport> JoinAt(const std::string& name, int port, std::string* error) {
  if (!EnetReady()) {
    if (error) *error = "the network could not start";
    return nullptr;
  }
  ENetAddress address{};
  if (enet_address_set_host(&address, name.c_str()) != 0) {
    if (error) *error = "the address " + name + " is not known";
    return nullptr;
  }
  address.port = static_cast<enet_uint16>(port);
  ENetHost* host = enet_host_create(nullptr, 1, kChannels, 0, 0);
  if (!host) {
    if (error) *error = "the network could not start";
    return nullptr;
  }
  ENetPeer* peer = enet_host_connect(host, &address, kChannels, 0);
  if (!peer) {
    enet_host_destroy(host);
    if (error) *error = "no link could be made";
    return nullptr;
  }
  enet_peer_timeout(peer, 0, kConnectTimeoutMs, kConnectTimeoutMs);
  return std::make_unique<EnetLink>(host, peer, false);
}

int BoundPort(const Transport& transport) {
  const auto* link = dynamic_cast<const EnetLink*>(&transport);
  return link ? link->Port() : 0;
}

#else

// A build without the ENet library (a Windows build whose libraries came
// without it) has no link to offer: hosting and joining say so.
namespace {
constexpr const char* kNoLink = PLODIX_NO_LINK_REASON;
}

std::unique_ptr<Transport> HostOn(int, std::string* error) {
  if (error) *error = kNoLink;
  return nullptr;
}

std::unique_ptr<Transport> JoinAt(const std::string&, int, std::string* error) {
  if (error) *error = kNoLink;
  return nullptr;
}

int BoundPort(const Transport&) { return 0; }

#endif

bool ParseAddress(const std::string& text, std::string* host, int* port, int defaultPort) {
  const std::size_t colon = text.rfind(':');
  *host = text.substr(0, colon);
  *port = defaultPort;
  if (colon != std::string::npos) {
    const std::string p = text.substr(colon + 1);
    int value = 0;
    auto [end, ec] = std::from_chars(p.data(), p.data() + p.size(), value);
    if (p.empty() || ec != std::errc() || end != p.data() + p.size() || value < 1 || value > 65535) {
      return false;
    }
    *port = value;
  }
  if (host->empty() && colon != std::string::npos && colon == 0) *host = "127.0.0.1";
  return !host->empty() && host->size() <= 253;
}

std::size_t LargestDatagramPayload(const std::uint8_t* data, std::size_t size) {
#if PLODIX_HAVE_ENET
  return LargestPayload(data, size);
#else
  (void)data;
  (void)size;
  return 0;
#endif
}

}  // namespace plodix::net
