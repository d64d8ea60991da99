// A UDP relay on 127.0.0.1 in a thread of the test: the joiner sends to its
// port, it forwards to the host's port and back, each datagram late by a
// seeded amount (jitter lets later ones overtake) unless the test's drop
// rule loses it. Stops when destroyed.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <iterator>
#include <random>
#include <thread>
#include <utility>
#include <vector>

namespace plodix::test {

class UdpRelay {
 public:
  using Clock = std::chrono::steady_clock;
  struct Datagram {
    bool towardHost;    // from the joiner to the host
    int index;          // datagrams seen on this way before it
    Clock::duration at; // since the relay started
  };
  struct Options {
    int lateMinMs = 0;
    int lateSpreadMs = 0;  // each datagram is late by min + [0, spread] ms
    std::uint32_t seed = 1;
    // Whether a datagram is lost; the random source is the relay's own.
    std::function<bool(const Datagram&, std::mt19937&)> drop;
  };

  UdpRelay(int hostPort, Options options) : options_(std::move(options)) {
    front_ = Bound();
    back_ = Bound();
    host_.sin_family = AF_INET;
    host_.sin_port = htons(static_cast<std::uint16_t>(hostPort));
    host_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    thread_ = std::thread([this] { Run(); });
  }
  UdpRelay(const UdpRelay&) = delete;
  UdpRelay& operator=(const UdpRelay&) = delete;
  ~UdpRelay() {
    stop_ = true;
    thread_.join();
    close(front_);
    close(back_);
  }
  int Port() const {
    sockaddr_in a{};
    socklen_t n = sizeof a;
    getsockname(front_, reinterpret_cast<sockaddr*>(&a), &n);
    return ntohs(a.sin_port);
  }
  std::atomic<int> lost{0}, forwarded{0};

 private:
  struct Queued {
    Clock::time_point due;
    int socket;
    sockaddr_in to;
    std::vector<std::uint8_t> data;
  };
  static int Bound() {
    const int s = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    return s;
  }
  void Run() {
    std::mt19937 random(options_.seed);
    const Clock::time_point start = Clock::now();
    int seen[2] = {0, 0};
    std::deque<Queued> queue;
    sockaddr_in joiner{};
    bool haveJoiner = false;
    std::uint8_t buffer[2048];
    while (!stop_) {
      pollfd fds[2] = {{front_, POLLIN, 0}, {back_, POLLIN, 0}};
      poll(fds, 2, 1);
      for (int i = 0; i < 2; ++i) {
        if (!(fds[i].revents & POLLIN)) continue;
        sockaddr_in from{};
        socklen_t n = sizeof from;
        const ssize_t got =
            recvfrom(fds[i].fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &n);
        if (got <= 0) continue;
        if (i == 0) {
          joiner = from;
          haveJoiner = true;
        } else if (!haveJoiner) {
          continue;
        }
        const Datagram seenNow{i == 0, seen[i]++, Clock::now() - start};
        if (options_.drop && options_.drop(seenNow, random)) {
          ++lost;
          continue;
        }
        int lateMs = options_.lateMinMs;
        if (options_.lateSpreadMs > 0) lateMs += static_cast<int>(random() % (options_.lateSpreadMs + 1));
        Queued d{Clock::now() + std::chrono::milliseconds(lateMs), i == 0 ? back_ : front_,
                 i == 0 ? host_ : joiner, std::vector<std::uint8_t>(buffer, buffer + got)};
        // Kept in order of delivery, so jitter lets later ones overtake.
        auto at = queue.end();
        while (at != queue.begin() && std::prev(at)->due > d.due) --at;
        queue.insert(at, std::move(d));
      }
      while (!queue.empty() && queue.front().due <= Clock::now()) {
        const Queued& d = queue.front();
        sendto(d.socket, d.data.data(), d.data.size(), 0, reinterpret_cast<const sockaddr*>(&d.to),
               sizeof d.to);
        ++forwarded;
        queue.pop_front();
      }
    }
  }
  Options options_;
  int front_ = -1, back_ = -1;
  sockaddr_in host_{};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace plodix::test
