// The real game hosting on 127.0.0.1 against a peer played by this test
// through ENet: one that greets and then stalls (the waiting notice, Escape
// leaving during the wait), floods the host with messages (the loop keeps
// presenting frames, memory stays put, a close request still ends the
// process at once), sends a datagram over the size bound (the session ends
// at once), goes silent (the host's goodbye reaches it), or holds the
// host's place without greeting (a second joiner hears "busy", the place is
// freed after the greeting's deadline). Every run and wait is bounded.
#include <gtest/gtest.h>

#if __has_include(<enet/enet.h>)
#include <enet/enet.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "net/codec.h"
#include "net/rollback.h"
#include "support/prerequisite.h"

namespace {

using plodix::testsupport::kAddressSanitizer;


namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const std::string kGame = PLODIX_BINARY_DIR "/plodix";

std::int64_t MsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

nlohmann::json ReadJson(const fs::path& path) {
  nlohmann::json j;
  std::ifstream in(path);
  if (in) j = nlohmann::json::parse(in, nullptr, false);
  return j;
}

// The game hosting (port 0, seed 5) with a script, headless at the display
// rate, in a folder of its own; killed if still running when destroyed.
struct Host {
  Host(const std::string& name, const std::string& script) {
    dir = fs::temp_directory_path() / ("plodix_hostile_" + name + "_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / "game.script") << script;
    int out[2];
    if (pipe(out) != 0) return;
    pid = fork();
    if (pid == 0) {
      dup2(out[1], 1);
      close(out[0]);
      const int err = open((dir / "err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (err >= 0) dup2(err, 2);
      if (chdir(dir.c_str()) != 0) _exit(127);
      unsetenv("XDG_CONFIG_HOME");
      setenv("APPDATA", dir.c_str(), 1);
      setenv("SDL_AUDIODRIVER", "dummy", 1);
      execl(kGame.c_str(), kGame.c_str(), "--headless", "--script", "game.script", "--host", "0",
            "--seed", "5", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(out[1]);
    // The port it reports, within 10 s.
    pollfd p{out[0], POLLIN, 0};
    std::string line;
    char c;
    while (poll(&p, 1, 10000) > 0 && read(out[0], &c, 1) == 1 && c != '\n') line += c;
    close(out[0]);
    std::sscanf(line.c_str(), "plodix: hosting on port %d", &port);
  }
  ~Host() {
    if (pid > 0 && !exited) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    if (!::testing::Test::HasFailure() && !std::getenv("PLODIX_E2E_KEEP")) fs::remove_all(dir);
  }
  // Waits up to ms for the process to end; true when it did.
  bool Wait(int ms) {
    const auto start = Clock::now();
    while (!exited) {
      if (waitpid(pid, &status, WNOHANG) == pid) {
        exited = true;
      } else if (MsSince(start) >= ms) {
        break;
      } else {
        usleep(2000);
      }
    }
    return exited;
  }
  // Resident memory in KiB (0 when unknown).
  long RssKiB() const {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    long value = 0;
    while (in >> key) {
      if (key == "VmRSS:") {
        in >> value;
        return value;
      }
    }
    return 0;
  }
  fs::path dir;
  pid_t pid = -1;
  int port = 0;
  int status = 0;
  bool exited = false;
};

bool Never(const ENetEvent&) { return false; }

// The test's own end of the link.
struct Peer {
  Peer() {
    static const bool ready = enet_initialize() == 0;
    // Two channels, as the game opens: its pings come the unreliable way.
    if (ready) host = enet_host_create(nullptr, 1, 2, 0, 0);
  }
  ~Peer() {
    if (host) enet_host_destroy(host);
  }
  bool Connect(int port) {
    ENetAddress address{};
    enet_address_set_host(&address, "127.0.0.1");
    address.port = static_cast<enet_uint16>(port);
    peer = host ? enet_host_connect(host, &address, 2, 0) : nullptr;
    if (!peer) return false;
    return Service(3000, [&](const ENetEvent& ev) { return ev.type == ENET_EVENT_TYPE_CONNECT; });
  }
  void Send(const std::vector<std::uint8_t>& bytes, enet_uint32 flags = ENET_PACKET_FLAG_RELIABLE) {
    ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), flags);
    if (enet_peer_send(peer, 0, packet) != 0) enet_packet_destroy(packet);
  }
  // Serves the link for up to ms, answering the host's greeting with its
  // own and its pings with pongs, until done says an event is the one
  // waited for (true then).
  bool Service(int ms, const std::function<bool(const ENetEvent&)>& done) {
    const auto start = Clock::now();
    ENetEvent e;
    while (MsSince(start) < ms) {
      if (enet_host_service(host, &e, 5) <= 0) continue;
      if (e.type == ENET_EVENT_TYPE_DISCONNECT) disconnected = true;
      const bool stop = done(e);
      if (e.type == ENET_EVENT_TYPE_RECEIVE) {
        plodix::net::Message m;
        if (plodix::net::Decode(e.packet->data, e.packet->dataLength, &m, nullptr)) {
          if (m.type == plodix::net::MessageType::kHello && greet) Send(plodix::net::Encode(m));
          if (m.type == plodix::net::MessageType::kPing && greet) {
            Send(plodix::net::Encode(plodix::net::StampMessage(plodix::net::MessageType::kPong, m.stamp)));
          }
          if (m.type == plodix::net::MessageType::kStart) {
            started = true;
            game = m.game;
          }
        }
        enet_packet_destroy(e.packet);
      }
      enet_host_flush(host);
      if (stop) return true;
    }
    return false;
  }
  // Greets and waits for the game's start, then sends the actions of its
  // first frames (nothing pressed) and no more.
  bool Join(int port, int frames) {
    if (!Connect(port)) return false;
    if (!Service(5000, [&](const ENetEvent&) { return started; })) return false;
    // The host begins its game half a round trip after it sent the start;
    // actions that come before are dropped (the game's own peer sends them
    // again until acknowledged, this one only once).
    Service(200, Never);
    plodix::net::ActionRun run;
    run.game = game;
    run.actions.assign(static_cast<std::size_t>(frames), 0);
    run.frame = static_cast<std::uint32_t>(frames);
    Send(plodix::net::Encode(plodix::net::ActionsMessage(run)));
    enet_host_flush(host);
    return true;
  }
  ENetHost* host = nullptr;
  ENetPeer* peer = nullptr;
  bool greet = true;
  bool started = false;
  std::uint32_t game = 0;
  bool disconnected = false;
};

// A peer that stops sending actions but keeps answering: the host's picture
// stays with a notice of the wait, and Escape leaves during it.
TEST(HostilePeer, AStallShowsTheWaitAndEscapeLeavesDuringIt) {
  if (!fs::exists(kGame)) GTEST_SKIP() << "the game is not built";
  Host host("stall", "4000 dump stall.json\n4000 screenshot stall.png\n4100 key down 1\n"
                     "4200 key up 1\n4500 dump left.json\n5000 quit\n");
  ASSERT_GT(host.port, 0);
  Peer peer;
  ASSERT_TRUE(peer.Join(host.port, 20));
  peer.Service(8000, [&](const ENetEvent&) { return host.Wait(0); });
  ASSERT_TRUE(host.Wait(5000));
  const nlohmann::json stall = ReadJson(host.dir / "stall.json");
  EXPECT_EQ(stall["AppState"], 2);
  EXPECT_EQ(stall["Online"]["phase"], "playing");
  // The host runs on guesses of the silent side's actions up to their limit.
  EXPECT_EQ(stall["Online"]["frame"], 20 + plodix::net::kMaxPrediction);
  EXPECT_GT(stall["Online"]["waitedFrames"].get<int>(), 0);
  EXPECT_GE(stall["Online"]["waitingMs"].get<int>(), 1000);
  const nlohmann::json left = ReadJson(host.dir / "left.json");
  EXPECT_EQ(left["AppState"], 5);
  EXPECT_EQ(left["Online"]["message"], "You left");
  EXPECT_TRUE(peer.disconnected);
}

// A flood of pings, reliable and unsequenced, after the first frames: the
// host's loop keeps running its script's frames, its memory stays bounded,
// and a close request ends it within 1 s during the flood.
TEST(HostilePeer, AFloodNeitherStallsTheLoopNorHoldsOffAClose) {
  if (!fs::exists(kGame)) GTEST_SKIP() << "the game is not built";
  std::string script;
  for (int t = 1000; t < 30000; t += 500) script += std::to_string(t) + " dump d" + std::to_string(t) + ".json\n";
  Host host("flood", script + "60000 quit\n");
  ASSERT_GT(host.port, 0);
  Peer peer;
  ASSERT_TRUE(peer.Join(host.port, 20));
  peer.Service(300, Never);
  const long rssBefore = host.RssKiB();
  const auto start = Clock::now();
  int sent = 0;
  long rssMost = rssBefore;
  auto dumps = [&] {
    int n = 0;
    for (const auto& entry : fs::directory_iterator(host.dir)) n += entry.path().extension() == ".json";
    return n;
  };
  const int dumpsBefore = dumps();
  // Four seconds of flood, then a close request while it goes on.
  bool closedInTime = false;
  std::int64_t closeMs = -1;
  Clock::time_point closeAt{};
  while (MsSince(start) < 6000) {
    for (int i = 0; i < 50; ++i, ++sent) {
      peer.Send(plodix::net::Encode(plodix::net::StampMessage(plodix::net::MessageType::kPing, sent)),
                i % 2 ? ENET_PACKET_FLAG_UNSEQUENCED : ENET_PACKET_FLAG_RELIABLE);
    }
    enet_host_flush(peer.host);
    ENetEvent e;
    while (enet_host_service(peer.host, &e, 0) > 0) {
      if (e.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(e.packet);
    }
    rssMost = std::max(rssMost, host.RssKiB());
    if (closeMs < 0 && MsSince(start) >= 4000) {
      closeAt = Clock::now();
      closeMs = 0;
      kill(host.pid, SIGTERM);
    }
    if (closeMs == 0 && host.Wait(0)) {
      closeMs = MsSince(closeAt);
      closedInTime = true;
      break;
    }
    usleep(2000);
  }
  const int dumpsDuring = dumps() - dumpsBefore;
  if (!closedInTime && host.Wait(1000)) closeMs = MsSince(closeAt);
  std::printf("flood: %d pings in %lld ms; host resident %ld KiB before, at most %ld KiB; %d dumps "
              "written during it; closed %lld ms after SIGTERM\n",
              sent, static_cast<long long>(MsSince(start)), rssBefore, rssMost, dumpsDuring,
              static_cast<long long>(closeMs));
  EXPECT_TRUE(closedInTime) << closeMs;
  EXPECT_LE(closeMs, 1000);
  EXPECT_TRUE(WIFEXITED(host.status)) << host.status;
  // At the display rate, 4 s of script time is 8 dumps; a loop held up by
  // the flood writes none (a machine shared with other work may write fewer
  // than 8).
  EXPECT_GE(dumpsDuring, 2);
  // Under AddressSanitizer every freed packet waits in its quarantine (up
  // to 256 MB), so resident memory says nothing about the game there.
  if (!kAddressSanitizer) {
    EXPECT_LE(rssMost - rssBefore, 4096);
  }
}

// A peer that goes silent (no datagrams at all) is given up after 4.5 s,
// and the host says goodbye on the link: the peer, answering again, finds
// it waiting at once instead of waiting out its own limits.
TEST(HostilePeer, ASideThatGivesUpOnSilenceSaysGoodbye) {
  if (!fs::exists(kGame)) GTEST_SKIP() << "the game is not built";
  Host host("silent", "9000 dump gone.json\n9100 quit\n");
  ASSERT_GT(host.port, 0);
  Peer peer;
  ASSERT_TRUE(peer.Join(host.port, 20));
  usleep(6500 * 1000);
  const auto back = Clock::now();
  const bool heard = peer.Service(1000, [](const ENetEvent& e) { return e.type == ENET_EVENT_TYPE_DISCONNECT; });
  EXPECT_TRUE(heard);
  EXPECT_LE(MsSince(back), 100);
  ASSERT_TRUE(host.Wait(8000));
  const nlohmann::json dump = ReadJson(host.dir / "gone.json");
  EXPECT_EQ(dump["Online"]["message"], "Opponent left");
}

// A datagram larger than any message ends the session at once, and names why.
TEST(HostilePeer, AnOversizedPacketEndsTheSessionAtOnce) {
  if (!fs::exists(kGame)) GTEST_SKIP() << "the game is not built";
  Host host("large", "3000 dump large.json\n3100 quit\n");
  ASSERT_GT(host.port, 0);
  Peer peer;
  ASSERT_TRUE(peer.Join(host.port, 20));
  peer.Send(std::vector<std::uint8_t>(2000, 6));
  const auto sentAt = Clock::now();
  const bool heard = peer.Service(3000, [](const ENetEvent& e) { return e.type == ENET_EVENT_TYPE_DISCONNECT; });
  const std::int64_t ms = MsSince(sentAt);
  EXPECT_TRUE(heard);
  EXPECT_LE(ms, 500);
  ASSERT_TRUE(host.Wait(6000));
  const nlohmann::json dump = ReadJson(host.dir / "large.json");
  EXPECT_EQ(dump["Online"]["message"], "The other side sent a bad message (too large)");
}

// A connection that never greets holds the host's place only until the
// greeting's deadline; meanwhile a real joiner hears that the host is busy.
TEST(HostilePeer, ASilentConnectionIsLetGoAndASecondJoinerHearsBusy) {
  if (!fs::exists(kGame)) GTEST_SKIP() << "the game is not built";
  Host host("busy", "7000 dump waiting.json\n7100 quit\n");
  ASSERT_GT(host.port, 0);
  Peer peer;
  peer.greet = false;
  ASSERT_TRUE(peer.Connect(host.port));
  const auto connectedAt = Clock::now();
  const fs::path joinDir = host.dir / "join";
  fs::create_directories(joinDir);
  // A real joiner meanwhile, while this side keeps serving its link.
  FILE* joiner = popen(("cd '" + joinDir.string() + "' && env -u XDG_CONFIG_HOME APPDATA='" +
                        joinDir.string() + "' SDL_AUDIODRIVER=dummy timeout 20 '" + kGame +
                        "' --headless --join 127.0.0.1:" + std::to_string(host.port) + " 2>&1")
                           .c_str(),
                       "r");
  ASSERT_NE(joiner, nullptr);
  peer.Service(7000, [&](const ENetEvent&) { return peer.disconnected; });
  EXPECT_TRUE(peer.disconnected);
  std::string said;
  char line[256];
  while (std::fgets(line, sizeof line, joiner)) said += line;
  const int joined = pclose(joiner);
  EXPECT_TRUE(WIFEXITED(joined) && WEXITSTATUS(joined) == 3) << joined;
  EXPECT_NE(said.find("Host busy"), std::string::npos) << said;
  const std::int64_t heldMs = MsSince(connectedAt);
  std::printf("a connection that never greets held the host's place for %lld ms\n",
              static_cast<long long>(heldMs));
  EXPECT_GE(heldMs, 4500);
  EXPECT_LE(heldMs, 6000);
  ASSERT_TRUE(host.Wait(8000));
  const nlohmann::json dump = ReadJson(host.dir / "waiting.json");
  EXPECT_EQ(dump["Online"]["phase"], "connecting");
}

}  // namespace

#endif
