// The real game hosting on 127.0.0.1 against a peer played by this test
// through ENet: one that greets and then stalls (the waiting notice, Escape
// leaving during the wait), floods the host with messages (the loop keeps
// presenting frames, memory stays put, a close request still ends the
// process), sends a datagram over the size bound (the session ends at
// once), goes silent (the host's goodbye reaches it), or links without ever
// greeting (a real joiner beside it gets the game). Every run and wait is
// bounded; where a test shows that something comes soon, it waits for it
// up to a generous limit that is still well short of the other ways it
// could come about.
#include <gtest/gtest.h>

#if __has_include(<enet/enet.h>)
#include <enet/enet.h>
#include <fcntl.h>
#include <png.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "input/settings.h"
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
    if (!Service(10000, [&](const ENetEvent& ev) { return ev.type == ENET_EVENT_TYPE_CONNECT; })) {
      return false;
    }
    if (greet) {
      // The greeting of a game of this build with the first-run settings,
      // sent at once as a game's joiner does (a host answers a joiner only
      // once it speaks).
      const plodix::GameSettings defaults;
      plodix::net::Message hello = plodix::net::PlainMessage(plodix::net::MessageType::kHello);
      hello.hello = {plodix::net::kProtocolVersion, PLODIX_VERSION,
                     static_cast<std::uint8_t>(defaults.handling),
                     static_cast<std::uint16_t>(defaults.repeatDelay),
                     static_cast<std::uint16_t>(defaults.repeatInterval)};
      Send(plodix::net::Encode(hello));
    }
    return true;
  }
  void Send(const std::vector<std::uint8_t>& bytes, enet_uint32 flags = ENET_PACKET_FLAG_RELIABLE) {
    ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), flags);
    if (enet_peer_send(peer, 0, packet) != 0) enet_packet_destroy(packet);
  }
  // Serves the link for up to ms, answering the host's pings with pongs,
  // until done says an event is the one waited for (true then).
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
    if (!Service(15000, [&](const ENetEvent&) { return started; })) return false;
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

// Near-white pixels of the band half-way down the screen where the notice of
// a wait stands; -1 when the picture cannot be read.
int NoticeBandWhite(const fs::path& shot) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, shot.c_str())) return -1;
  image.format = PNG_FORMAT_RGBA;
  std::vector<std::uint8_t> rgba(PNG_IMAGE_SIZE(image));
  const bool read = png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr);
  png_image_free(&image);
  if (!read || image.width < 1280 || image.height < 400) return -1;
  int white = 0;
  for (std::size_t y = 340; y < 390; ++y) {
    for (std::size_t x = 200; x < 1080; ++x) {
      const std::uint8_t* p = &rgba[(y * image.width + x) * 4];
      white += p[0] > 230 && p[1] > 230 && p[2] > 230;
    }
  }
  return white;
}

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
  EXPECT_GT(NoticeBandWhite(host.dir / "stall.png"), 500) << "no notice of the wait";
  const nlohmann::json left = ReadJson(host.dir / "left.json");
  EXPECT_EQ(left["AppState"], 5);
  EXPECT_EQ(left["Online"]["message"], "You left");
  EXPECT_TRUE(peer.disconnected);
}

// A flood of pings, reliable and unsequenced, after the first frames: the
// host's loop keeps running its script's frames, its memory stays bounded,
// and a close request during the flood ends it.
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
  bool closed = false;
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
      closed = true;
      break;
    }
    usleep(2000);
  }
  const int dumpsDuring = dumps() - dumpsBefore;
  // The close is awaited up to a generous limit (the process's own end
  // runs at 60000 ms of its script).
  if (!closed && host.Wait(10000)) {
    closeMs = MsSince(closeAt);
    closed = true;
  }
  std::printf("flood: %d pings in %lld ms; host resident %ld KiB before, at most %ld KiB; %d dumps "
              "written during it; closed %lld ms after SIGTERM\n",
              sent, static_cast<long long>(MsSince(start)), rssBefore, rssMost, dumpsDuring,
              static_cast<long long>(closeMs));
  EXPECT_TRUE(closed) << closeMs;
  EXPECT_TRUE(WIFEXITED(host.status)) << host.status;
  // At the display rate, 4 s of script time is 8 dumps; a loop held up by
  // the flood writes none (a machine shared with other work may write far
  // fewer than 8).
  EXPECT_GE(dumpsDuring, 1);
  // Under AddressSanitizer every freed packet waits in its quarantine (up
  // to 256 MB), so resident memory says nothing about the game there.
  if (!kAddressSanitizer) {
    EXPECT_LE(rssMost - rssBefore, 4096);
  }
}

// A peer that goes silent (no datagrams at all) is given up after 4.5 s,
// and the host says goodbye on the link: the peer, answering again, finds
// it waiting instead of waiting out its own limits (ENet would notice a
// host that no longer answers only 5 s or more after it asked again, so
// hearing the goodbye within 3 s is hearing the host's own).
TEST(HostilePeer, ASideThatGivesUpOnSilenceSaysGoodbye) {
  if (!fs::exists(kGame)) GTEST_SKIP() << "the game is not built";
  Host host("silent", "9000 dump gone.json\n9100 quit\n");
  ASSERT_GT(host.port, 0);
  Peer peer;
  ASSERT_TRUE(peer.Join(host.port, 20));
  usleep(6500 * 1000);
  const auto back = Clock::now();
  const bool heard = peer.Service(3000, [](const ENetEvent& e) { return e.type == ENET_EVENT_TYPE_DISCONNECT; });
  EXPECT_TRUE(heard);
  std::printf("the goodbye was heard %lld ms after answering again\n",
              static_cast<long long>(MsSince(back)));
  ASSERT_TRUE(host.Wait(8000));
  const nlohmann::json dump = ReadJson(host.dir / "gone.json");
  EXPECT_EQ(dump["Online"]["message"], "Opponent left");
}

// A datagram larger than any message ends the session at once, and names
// why: the peer hears the goodbye well within the 5 s and more its own
// link would take to notice a host that stopped answering.
TEST(HostilePeer, AnOversizedPacketEndsTheSessionAtOnce) {
  if (!fs::exists(kGame)) GTEST_SKIP() << "the game is not built";
  Host host("large", "3000 dump large.json\n3100 quit\n");
  ASSERT_GT(host.port, 0);
  Peer peer;
  ASSERT_TRUE(peer.Join(host.port, 20));
  peer.Send(std::vector<std::uint8_t>(2000, 6));
  const auto sentAt = Clock::now();
  const bool heard = peer.Service(3000, [](const ENetEvent& e) { return e.type == ENET_EVENT_TYPE_DISCONNECT; });
  EXPECT_TRUE(heard);
  std::printf("the goodbye was heard %lld ms after the packet\n",
              static_cast<long long>(MsSince(sentAt)));
  ASSERT_TRUE(host.Wait(6000));
  const nlohmann::json dump = ReadJson(host.dir / "large.json");
  EXPECT_EQ(dump["Online"]["message"], "The other side sent a bad message (too large)");
}

// A connection that never greets does not keep a real joiner away: the
// joiner gets the game beside it, and the silent link is let go in the end.
TEST(HostilePeer, ASilentConnectionDoesNotKeepARealJoinerAway) {
  if (!fs::exists(kGame)) GTEST_SKIP() << "the game is not built";
  Host host("silent_link", "8100 quit\n");
  ASSERT_GT(host.port, 0);
  Peer peer;
  peer.greet = false;
  ASSERT_TRUE(peer.Connect(host.port));
  const fs::path joinDir = host.dir / "join";
  fs::create_directories(joinDir);
  std::ofstream(joinDir / "join.script") << "4000 dump joined.json\n4010 quit\n";
  // The real joiner, while this side keeps serving its silent link.
  FILE* joiner = popen(("cd '" + joinDir.string() + "' && env -u XDG_CONFIG_HOME APPDATA='" +
                        joinDir.string() + "' SDL_AUDIODRIVER=dummy timeout 30 '" + kGame +
                        "' --headless --script join.script --join 127.0.0.1:" +
                        std::to_string(host.port) + " 2>&1")
                           .c_str(),
                       "r");
  ASSERT_NE(joiner, nullptr);
  std::string said;
  std::atomic<bool> joinerDone = false;
  std::thread reader([&] {
    char line[256];
    while (std::fgets(line, sizeof line, joiner)) said += line;
    joinerDone = true;
  });
  while (!joinerDone) peer.Service(50, Never);
  reader.join();
  const int joined = pclose(joiner);
  EXPECT_TRUE(WIFEXITED(joined) && WEXITSTATUS(joined) == 0) << joined << ": " << said;
  EXPECT_EQ(said.find("Host busy"), std::string::npos) << said;
  const nlohmann::json dump = ReadJson(joinDir / "joined.json");
  EXPECT_EQ(dump.value(nlohmann::json::json_pointer("/Online/phase"), std::string()), "playing");
  // Let go once the session ends (or 10 s after it linked, whichever is
  // first).
  if (!peer.disconnected) peer.Service(20000, [&](const ENetEvent&) { return peer.disconnected; });
  EXPECT_TRUE(peer.disconnected);
  ASSERT_TRUE(host.Wait(20000));
}

}  // namespace

#endif
