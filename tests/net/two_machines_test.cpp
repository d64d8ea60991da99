// Real online games: two processes of the game, host and joiner, headless
// on 127.0.0.1, each driven by a script: hard drops until both wells top out
// (both must end with the same final state and no session error), or a game
// one side leaves midway. The host listens on a free port it reports; every
// wait is bounded. The runs keep the display rate (no --fast): a side
// waiting for the other then spends its script's time at the real pace
// rather than racing through it. Also the online screens of one machine,
// reached from the main menu, through a scripted run, and a game played
// while strangers flood the host's port with oversized datagrams.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/key_codes.h"

namespace {

namespace fs = std::filesystem;

const std::string kGame = PLODIX_BINARY_DIR "/plodix";

std::string Script(int dumpAt = 30000, int quitAt = 30010) {
  std::ostringstream s;
  for (int t = 3300; t < 8000; t += 60) s << t << " key down 24\n" << t + 30 << " key up 24\n";
  s << dumpAt << " dump final.json\n" << quitAt << " quit\n";
  return s.str();
}

struct PairRun {
  fs::path dir;
  int hosted = -1, joined = -1;  // the processes' wait statuses
};

// Runs the host (port 0, seed 5) and a joiner, each headless with its own
// script, settings folder and stderr under a folder of the test's own.
// alongside, when given, runs beside the joiner with the host's port.
PairRun RunPair(const std::string& name, const std::string& hostScript,
                const std::string& joinScript, const std::string& hostArgs = "",
                const std::string& joinArgs = "",
                const std::function<void(int)>& alongside = {}) {
  PairRun run;
  run.dir = fs::temp_directory_path() / ("plodix_net_" + name + "_" + std::to_string(getpid()));
  fs::remove_all(run.dir);
  for (const char* side : {"host", "join"}) {
    fs::create_directories(run.dir / side);
    std::ofstream(run.dir / side / "game.script") << (side[0] == 'h' ? hostScript : joinScript);
  }
  auto command = [&](const char* side, const std::string& args) {
    return "cd '" + (run.dir / side).string() + "' && env -u XDG_CONFIG_HOME APPDATA='" +
           (run.dir / side).string() + "' SDL_AUDIODRIVER=dummy timeout 150 '" + kGame +
           "' --headless --script game.script " + args + " 2>err.txt";
  };
  FILE* host = popen(command("host", "--host 0 --seed 5 " + hostArgs).c_str(), "r");
  if (!host) return run;
  char line[128] = {};
  int port = 0;
  if (std::fgets(line, sizeof line, host)) std::sscanf(line, "plodix: hosting on port %d", &port);
  if (port > 0) {
    std::thread beside;
    if (alongside) beside = std::thread(alongside, port);
    run.joined = std::system(
        command("join", "--join 127.0.0.1:" + std::to_string(port) + " " + joinArgs).c_str());
    if (beside.joinable()) beside.join();
  }
  while (std::fgets(line, sizeof line, host)) {
  }
  run.hosted = pclose(host);
  return run;
}

bool ExitedWith(int status, int code) { return WIFEXITED(status) && WEXITSTATUS(status) == code; }

nlohmann::json ReadJson(const fs::path& path) {
  nlohmann::json j;
  std::ifstream in(path);
  if (in) j = nlohmann::json::parse(in, nullptr, false);
  return j;
}

// The replays a side saved.
std::vector<fs::path> Replays(const fs::path& side) {
  std::vector<fs::path> found;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(side / "Plodix" / "Replays", ec)) {
    if (entry.path().extension() == ".replay") found.push_back(entry.path());
  }
  return found;
}

// Each side saved one replay of the game, and the game played back from it
// (headless, checked against its digests) ends as recorded: exit 0.
void ExpectOneReplayThatPlaysBack(const fs::path& side) {
  const std::vector<fs::path> saved = Replays(side);
  ASSERT_EQ(saved.size(), 1u) << side;
  const int status = std::system(("cd '" + side.string() + "' && env -u XDG_CONFIG_HOME APPDATA='" +
                                  side.string() + "' SDL_AUDIODRIVER=dummy timeout 60 '" + kGame +
                                  "' --headless --replay '" + saved[0].string() +
                                  "' >playback.txt 2>&1")
                                     .c_str());
  EXPECT_TRUE(ExitedWith(status, 0)) << status << " playing back " << saved[0];
}

TEST(TwoMachines, HostAndJoinerEndTheSameGameIdentically) {
  if (!fs::exists(kGame)) GTEST_SKIP() << "the game is not built";
  const PairRun run = RunPair("same", Script(), Script());
  const fs::path& dir = run.dir;
  EXPECT_TRUE(ExitedWith(run.joined, 0)) << run.joined;
  EXPECT_TRUE(ExitedWith(run.hosted, 0)) << run.hosted;

  nlohmann::json h, j;
  std::ifstream(dir / "host" / "final.json") >> h;
  std::ifstream(dir / "join" / "final.json") >> j;
  ASSERT_TRUE(h.is_object() && j.is_object());
  EXPECT_EQ(h["GameState"], 2);
  EXPECT_EQ(j["GameState"], 2);
  EXPECT_EQ(h["Player1"], j["Player1"]);
  EXPECT_EQ(h["Player2"], j["Player2"]);
  EXPECT_EQ(h["Online"]["role"], "host");
  EXPECT_EQ(j["Online"]["role"], "join");
  EXPECT_EQ(h["Online"]["frame"], j["Online"]["frame"]);
  EXPECT_GT(h["Online"]["frame"].get<int>(), 0);
  for (const nlohmann::json* d : {&h, &j}) {
    // No added delay, and every frame that ran ended up confirmed.
    const nlohmann::json& online = (*d)["Online"];
    EXPECT_EQ(online.value("inputDelay", -1), 0);
    EXPECT_EQ(online.value("confirmedFrames", -1), online.value("frame", -2));
    EXPECT_GE(online.value("pressToPicture", 0), 1);
    // The counts of passes per press agree with the figures drawn from them:
    // the median and 99th percentile by nearest rank, the largest count's
    // place the maximum.
    const std::vector<int> counts = online.value("pressToPictureCounts", std::vector<int>{});
    ASSERT_FALSE(counts.empty());
    int total = 0, largest = 0;
    for (std::size_t k = 0; k < counts.size(); ++k) {
      total += counts[k];
      if (counts[k] > 0) largest = static_cast<int>(k) + 1;
    }
    auto atShare = [&](int percent) {
      int running = 0;
      for (std::size_t k = 0; k < counts.size(); ++k) {
        running += counts[k];
        if (running * 100 >= total * percent) return static_cast<int>(k) + 1;
      }
      return 0;
    };
    EXPECT_GT(total, 0);
    EXPECT_EQ(largest, online.value("pressToPicture", -1));
    EXPECT_EQ(atShare(50), online.value("pressToPictureMedian", -1));
    EXPECT_EQ(atShare(99), online.value("pressToPictureP99", -1));
    EXPECT_GE(online.value("deepestRollback", -1), 0);
    const std::string message = (*d)["Online"]["message"];
    EXPECT_EQ(message.find("Out of sync"), std::string::npos) << message;
    EXPECT_EQ(message.find("bad message"), std::string::npos) << message;
  }
  // Both sides saved the confirmed game as an ordinary versus replay: the
  // same frames, digests and numbers, the files differing only in which
  // player is "online" (the two kind bytes).
  for (const char* side : {"host", "join"}) {
    SCOPED_TRACE(side);
    ExpectOneReplayThatPlaysBack(dir / side);
  }
  const std::vector<fs::path> hostReplays = Replays(dir / "host"), joinReplays = Replays(dir / "join");
  if (hostReplays.size() == 1 && joinReplays.size() == 1) {
    auto bytes = [](const fs::path& path) {
      std::ifstream in(path, std::ios::binary);
      return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string hostBytes = bytes(hostReplays[0]), joinBytes = bytes(joinReplays[0]);
    ASSERT_EQ(hostBytes.size(), joinBytes.size());
    int differing = 0;
    for (std::size_t i = 0; i < hostBytes.size(); ++i) differing += hostBytes[i] != joinBytes[i];
    EXPECT_EQ(differing, 2);
  }
  fs::remove_all(dir);
}

// The computer plays this machine's side when asked to, on either side: its
// moves reach the other machine like a person's, and both end identically.
// The other machine's player cannot be given to the computer.
TEST(TwoMachines, TheComputerPlaysEitherSideOnline) {
  if (!fs::exists(kGame)) GTEST_SKIP() << "the game is not built";
  std::string drops;
  for (int t = 3300; t < 9000; t += 60) drops += std::to_string(t) + " key down 24\n" + std::to_string(t + 30) + " key up 24\n";
  const std::string wait = "14000 dump final.json\n14010 quit\n";
  const struct {
    const char* name;
    std::string hostArgs, joinArgs;
    int computerSide;  // 0: the host's player 1, 1: the joiner's player 2
  } cases[] = {
      {"host", "--computer 1:hard", "", 0},
      {"joiner", "", "--computer 2:hard", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const PairRun run = RunPair(std::string("computer_") + c.name,
                                c.computerSide == 0 ? wait : drops + wait,
                                c.computerSide == 1 ? wait : drops + wait, c.hostArgs, c.joinArgs);
    const nlohmann::json h = ReadJson(run.dir / "host" / "final.json");
    const nlohmann::json j = ReadJson(run.dir / "join" / "final.json");
    ASSERT_TRUE(h.contains("Player1") && j.contains("Player1"));
    EXPECT_EQ(h.value("GameState", -1), 2);
    EXPECT_EQ(h["Player1"], j["Player1"]);
    EXPECT_EQ(h["Player2"], j["Player2"]);
    const nlohmann::json& mine = c.computerSide == 0 ? h : j;
    EXPECT_EQ(mine.value(c.computerSide == 0 ? "Player1Kind" : "Player2Kind", ""), "hard");
    EXPECT_EQ(mine.value(c.computerSide == 0 ? "Player2Kind" : "Player1Kind", ""), "online");
    // The person only hard-drops in the middle and tops out first.
    EXPECT_EQ(h.value("Winner", 0), c.computerSide + 1);
    EXPECT_EQ(j.value("Winner", 0), c.computerSide + 1);
    fs::remove_all(run.dir);
  }
  const int refused = std::system(("'" + kGame + "' --headless --join 127.0.0.1:9 --computer 1:easy 2>/dev/null").c_str());
  EXPECT_TRUE(ExitedWith(refused, 2)) << refused;
}

// The joiner leaves mid-game with Escape and keeps it held. On both sides
// the online screen takes over without the music ("You left" there,
// "Opponent left" on the host), the held Escape does not also leave that
// page, each side saves the frames it confirmed as a replay that plays back
// to the same point, and the main menu that follows is silent with its
// highlight on its cursor.
TEST(TwoMachines, AGameLeftMidwayStopsTheMusicKeepsTheEndPageAndSavesWhatWasConfirmed) {
  if (!fs::exists(kGame)) GTEST_SKIP() << "the game is not built";
  // The two processes start apart (the joiner only once the host has told
  // its port), so the host's dump of the end page comes well after the
  // joiner's Escape, leaving room for a slow start on a loaded machine.
  const std::string after =
      "9400 dump left.json\n9700 key down 28\n9750 key up 28\n10200 dump menu.json\n11000 quit\n";
  const PairRun run = RunPair("leave", "5800 dump playing.json\n" + after,
                              "5800 dump playing.json\n6000 key down 1\n9500 key up 1\n" + after);
  EXPECT_TRUE(ExitedWith(run.joined, 0)) << run.joined;
  EXPECT_TRUE(ExitedWith(run.hosted, 0)) << run.hosted;
  for (const char* side : {"host", "join"}) {
    SCOPED_TRACE(side);
    const fs::path dir = run.dir / side;
    const nlohmann::json playing = ReadJson(dir / "playing.json");
    ASSERT_EQ(playing["AppState"], 2) << "the game was not under way yet";
    ASSERT_EQ(playing["GameState"], 0);
    EXPECT_EQ(playing["MusicPlaying"], 1);
    const nlohmann::json left = ReadJson(dir / "left.json");
    EXPECT_EQ(left["AppState"], 5);
    EXPECT_EQ(left.value(nlohmann::json::json_pointer("/Online/message"), std::string()),
              side[0] == 'h' ? "Opponent left" : "You left");
    EXPECT_EQ(left["MusicPlaying"], 0);
    ExpectOneReplayThatPlaysBack(dir);
    const nlohmann::json menu = ReadJson(dir / "menu.json");
    EXPECT_EQ(menu["AppState"], 1);
    EXPECT_EQ(menu["MusicPlaying"], 0);
    EXPECT_EQ(menu["MenuSelection"], menu["MainMenuIndex"]);
  }
  fs::remove_all(run.dir);
}

// A stranger floods the host's port during the game with datagrams of 2 to
// 64 KiB of random bytes, larger than the link ever reads: the game goes on
// and ends as usual on both sides, and the session outlives the flood.
TEST(TwoMachines, AFloodOfOversizedDatagramsAtTheHostChangesNothing) {
  if (!fs::exists(kGame)) GTEST_SKIP() << "the game is not built";
  int sent = 0;
  std::int64_t floodMs = 0;
  const auto flood = [&](int port) {
    const int sock = socket(AF_INET, SOCK_DGRAM, 0);
    if (sock < 0) return;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::mt19937 random(11);
    std::vector<std::uint8_t> bytes(65507);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
    // From about the start of the game, 20 datagrams every 10 ms for 6 s at
    // most: 12,000 at most.
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));
    const auto start = std::chrono::steady_clock::now();
    const auto elapsed = [&] { return std::chrono::steady_clock::now() - start; };
    while (sent < 12000 && elapsed() < std::chrono::seconds(6)) {
      for (int i = 0; i < 20; ++i, ++sent) {
        const std::size_t size = std::uniform_int_distribution<std::size_t>(2048, bytes.size())(random);
        bytes[random() % size] = static_cast<std::uint8_t>(random());
        sendto(sock, bytes.data(), size, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    floodMs = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed()).count();
    close(sock);
  };
  // The final dumps come some 17 s after the flood stopped, beyond the
  // limits after which a link that heard nothing counts as gone; the joiner
  // quits only after both dumped, so neither sees the other side leave.
  const PairRun run = RunPair("flood", Script(25000), Script(25000, 25010), "", "", flood);
  std::printf("flood: %d datagrams of 2048 to 65507 bytes in %lld ms\n", sent,
              static_cast<long long>(floodMs));
  EXPECT_GT(sent, 1000);
  EXPECT_TRUE(ExitedWith(run.joined, 0)) << run.joined;
  EXPECT_TRUE(ExitedWith(run.hosted, 0)) << run.hosted;
  const nlohmann::json h = ReadJson(run.dir / "host" / "final.json");
  const nlohmann::json j = ReadJson(run.dir / "join" / "final.json");
  ASSERT_TRUE(h.contains("Online") && j.contains("Online"));
  EXPECT_EQ(h["GameState"], 2);
  EXPECT_EQ(j["GameState"], 2);
  EXPECT_EQ(h["Player1"], j["Player1"]);
  EXPECT_EQ(h["Player2"], j["Player2"]);
  for (const nlohmann::json* d : {&h, &j}) {
    EXPECT_EQ((*d)["Online"].value("phase", ""), "after game");
    EXPECT_EQ((*d)["Online"].value("message", "?"), "");
  }
  if (!::testing::Test::HasFailure()) fs::remove_all(run.dir);
}

// One machine, no network: the online lobby reached from the main menu, an
// address typed with ";" between characters, and "Back" to the main menu,
// whose highlight must be the entry its cursor (and Return) is on.
TEST(OnlineScreensRun, TheAddressTypesWhatIsPressedAndBackKeepsTheMenuInStep) {
  if (!fs::exists(kGame)) GTEST_SKIP() << "the game is not built";
  const fs::path dir = fs::temp_directory_path() / ("plodix_lobby_" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ostringstream script;
  int t = 0;
  auto tap = [&](int key) {
    script << t << " key down " << key << "\n" << t + 50 << " key up " << key << "\n";
    t += 100;
  };
  using namespace plodix;
  constexpr int kEscape = kKeyEscape, kReturn = kKeyReturn, kDown = kKeyDown, kLeft = kKeyLeft,
                kRight = kKeyRight, kBackspace = kKeyBackspace;
  tap(kEscape);  // past the title
  tap(kDown);    // the versus entry
  for (int i = 0; i < 4; ++i) tap(kRight);  // "Online game"
  tap(kReturn);
  tap(kDown);  // "Join a game"
  tap(kReturn);
  for (int i = 0; i < 14; ++i) tap(kBackspace);
  for (int key : {2, 3, kLeft, 39, 4}) tap(key);  // 1 2, back one, : then 3
  script << t << " dump address.json\n";
  tap(kEscape);  // back to the lobby, then its "Back"
  tap(kDown);
  tap(kDown);
  tap(kReturn);
  script << t + 200 << " dump menu.json\n" << t + 300 << " quit\n";
  std::ofstream(dir / "lobby.script") << script.str();
  const int status = std::system(("cd '" + dir.string() + "' && env -u XDG_CONFIG_HOME APPDATA='" +
                                  dir.string() + "' SDL_AUDIODRIVER=dummy timeout 60 '" + kGame +
                                  "' --headless --fast --script lobby.script 2>err.txt")
                                     .c_str());
  EXPECT_TRUE(ExitedWith(status, 0)) << status;
  const nlohmann::json address = ReadJson(dir / "address.json");
  EXPECT_EQ(address["AppState"], 5);
  EXPECT_EQ(address["OnlineAddress"], "1:32");
  const nlohmann::json menu = ReadJson(dir / "menu.json");
  EXPECT_EQ(menu["AppState"], 1);
  EXPECT_EQ(menu["MainMenuIndex"], 1);
  EXPECT_EQ(menu["MenuSelection"], 1);
  fs::remove_all(dir);
}

}  // namespace
