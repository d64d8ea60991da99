#include "net/enet_transport.h"

#include <charconv>
#include <cstdlib>

#if PLODIX_HAVE_ENET
#include <enet/enet.h>

#include "net/codec.h"
#endif

namespace plodix::net {
#if PLODIX_HAVE_ENET
namespace {

// A peer from which nothing at all has come for this long (not even the
// link's own acknowledgements and pings, which keep coming while a lossy link
// retries) counts as gone: a vanished machine ends the session within 5 s,
// an outage of 3 s does not.
constexpr enet_uint32 kSilentMs = 4800;
// ENet's own timeouts stay long, so its doubling retry back-off on a lossy
// link never drops a peer that still answers.
constexpr enet_uint32 kTimeoutMinMs = 15000;
constexpr enet_uint32 kTimeoutMaxMs = 30000;
// A join keeps trying as long: on a lossy link the first exchange may need a
// few of those retries.
constexpr enet_uint32 kConnectTimeoutMs = 10000;
// Packets larger than any message are refused before they are gathered.
constexpr std::size_t kMaxPacket = 1024;

bool EnetReady() {
  static const bool ready = [] {
    if (enet_initialize() != 0) return false;
    std::atexit(enet_deinitialize);
    return true;
  }();
  return ready;
}

class EnetLink : public Transport {
 public:
  EnetLink(ENetHost* host, ENetPeer* peer, bool hosting) : host_(host), peer_(peer), hosting_(hosting) {
    host_->maximumPacketSize = kMaxPacket;
    host_->maximumWaitingData = 64 * kMaxPacket;
    host_->duplicatePeers = 1;
  }
  ~EnetLink() override {
    Close();
    enet_host_destroy(host_);
  }
  void Send(const std::vector<std::uint8_t>& message) override {
    if (!connected_ || !peer_) return;
    ENetPacket* packet = enet_packet_create(message.data(), message.size(), ENET_PACKET_FLAG_RELIABLE);
    if (packet && enet_peer_send(peer_, 0, packet) != 0) enet_packet_destroy(packet);
    enet_host_flush(host_);
  }
  bool Poll(TransportEvent* out) override {
    if (closed_) return false;
    ENetEvent event;
    while (enet_host_service(host_, &event, 0) > 0) {
      switch (event.type) {
        case ENET_EVENT_TYPE_CONNECT:
          if (connected_ && event.peer != peer_) {
            // One joiner at a time.
            enet_peer_disconnect_now(event.peer, 0);
            break;
          }
          peer_ = event.peer;
          connected_ = true;
          lastHeard_ = enet_time_get();
          enet_peer_timeout(peer_, 0, kTimeoutMinMs, kTimeoutMaxMs);
          out->kind = TransportEvent::kConnected;
          return true;
        case ENET_EVENT_TYPE_RECEIVE: {
          const bool ours = event.peer == peer_ && connected_;
          if (ours) {
            lastHeard_ = enet_time_get();
            out->kind = TransportEvent::kMessage;
            out->data.assign(event.packet->data, event.packet->data + event.packet->dataLength);
          }
          enet_packet_destroy(event.packet);
          if (ours) return true;
          break;
        }
        case ENET_EVENT_TYPE_DISCONNECT:
          if (event.peer != peer_) break;
          // A host still waiting for its joiner goes on waiting.
          if (!connected_ && hosting_) {
            peer_ = nullptr;
            break;
          }
          closed_ = true;
          peer_ = nullptr;
          out->kind = TransportEvent::kClosed;
          out->reason = connected_ ? "Opponent left" : "Could not reach the host";
          return true;
        default:
          break;
      }
    }
    // Heard from: a message, or a change of the link's own receive time
    // (acknowledgements and pings).
    const enet_uint32 now = enet_time_get();
    if (peer_ && peer_->lastReceiveTime != lastReceive_) {
      lastReceive_ = peer_->lastReceiveTime;
      lastHeard_ = now;
    }
    if (connected_ && peer_ && now - lastHeard_ > kSilentMs) {
      closed_ = true;
      enet_peer_reset(peer_);
      peer_ = nullptr;
      out->kind = TransportEvent::kClosed;
      out->reason = "Opponent left";
      return true;
    }
    return false;
  }
  void Close() override {
    if (closed_) return;
    closed_ = true;
    if (peer_) {
      // Queued messages (a last "leave") go out before the goodbye.
      enet_host_flush(host_);
      enet_peer_disconnect_later(peer_, 0);
      ENetEvent event;
      for (int i = 0; i < 20 && enet_host_service(host_, &event, 5) >= 0; ++i) {
        if (event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
        if (event.type == ENET_EVENT_TYPE_DISCONNECT) break;
      }
      enet_peer_reset(peer_);
      peer_ = nullptr;
    }
  }
  int Port() const { return hosting_ ? host_->address.port : 0; }

 private:
  ENetHost* host_;
  ENetPeer* peer_;
  bool hosting_;
  bool connected_ = false;
  bool closed_ = false;
  enet_uint32 lastHeard_ = 0;
  enet_uint32 lastReceive_ = 0;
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
  ENetHost* host = enet_host_create(&address, 1, 1, 0, 0);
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
  ENetHost* host = enet_host_create(nullptr, 1, 1, 0, 0);
  if (!host) {
    if (error) *error = "the network could not start";
    return nullptr;
  }
  ENetPeer* peer = enet_host_connect(host, &address, 1, 0);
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
constexpr const char* kNoLink = "online play is not part of this build";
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

}  // namespace plodix::net
