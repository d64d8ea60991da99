// A real online game: two processes of the game, host and joiner, headless
// on 127.0.0.1, each driven by a script of hard drops until both wells top
// out. Both must end with the same final state and no session error. The
// host listens on a free port it reports; every wait is bounded. The runs
// keep the display rate (no --fast): a side waiting for the other then
// spends its script's time at the real pace rather than racing through it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

const std::string kGame = PLODIX_BINARY_DIR "/plodix";

std::string Script() {
  std::ostringstream s;
  for (int t = 3300; t < 8000; t += 60) s << t << " key down 24\n" << t + 30 << " key up 24\n";
  s << "30000 dump final.json\n30010 quit\n";
  return s.str();
}

TEST(TwoMachines, HostAndJoinerEndTheSameGameIdentically) {
  if (!fs::exists(kGame)) GTEST_SKIP() << "the game is not built";
  const fs::path dir = fs::temp_directory_path() / ("plodix_net_" + std::to_string(getpid()));
  fs::remove_all(dir);
  for (const char* side : {"host", "join"}) {
    fs::create_directories(dir / side);
    std::ofstream(dir / side / "game.script") << Script();
  }
  auto command = [&](const char* side, const std::string& args) {
    return "cd '" + (dir / side).string() + "' && env -u XDG_CONFIG_HOME APPDATA='" +
           (dir / side).string() + "' SDL_AUDIODRIVER=dummy timeout 150 '" + kGame +
           "' --headless --script game.script " + args + " 2>err.txt";
  };
  FILE* host = popen(command("host", "--host 0 --seed 5").c_str(), "r");
  ASSERT_NE(host, nullptr);
  char line[128] = {};
  int port = 0;
  if (std::fgets(line, sizeof line, host)) std::sscanf(line, "plodix: hosting on port %d", &port);
  ASSERT_GT(port, 0) << line;
  const int joined =
      std::system(command("join", "--join 127.0.0.1:" + std::to_string(port)).c_str());
  while (std::fgets(line, sizeof line, host)) {
  }
  const int hosted = pclose(host);
  EXPECT_TRUE(WIFEXITED(joined) && WEXITSTATUS(joined) == 0) << joined;
  EXPECT_TRUE(WIFEXITED(hosted) && WEXITSTATUS(hosted) == 0) << hosted;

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
    const std::string message = (*d)["Online"]["message"];
    EXPECT_EQ(message.find("Out of sync"), std::string::npos) << message;
    EXPECT_EQ(message.find("bad message"), std::string::npos) << message;
  }
  fs::remove_all(dir);
}

}  // namespace
