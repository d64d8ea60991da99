// A whole solo game played by a script through the built game, from the
// title to the game-over menu, entering a table that was already full.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(RecordsRun, AScriptedSoloGameEndsInTheTable) {
  const fs::path dir =
      fs::temp_directory_path() / ("plodix_records_run_" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "Plodix");
  // Ten games of 1000, 900, ... 100 points.
  nlohmann::json solo = nlohmann::json::array();
  for (int score = 1000; score >= 100; score -= 100) {
    solo.push_back({{"score", score},
                    {"lines", 0},
                    {"level", 0},
                    {"durationMs", 1000},
                    {"date", "2026-01-01T00:00:00Z"}});
  }
  const nlohmann::json table = {{"Format", "Plodix records"},
                                {"Version", 1},
                                {"Solo", solo},
                                {"Versus", nlohmann::json::object()}};
  std::ofstream(dir / "Plodix" / "Records.json") << table.dump();

  // Escape leaves the title, Return starts a solo game, then every piece is
  // hard-dropped where it enters until the stack reaches the top.
  std::ofstream script(dir / "game.txt");
  script << "0 key down 0x01\n150 key up 0x01\n600 key down 28\n700 key up 28\n";
  int t = 3500;
  for (int i = 0; i < 40; ++i, t += 150)
    script << t << " key down 24\n" << t + 50 << " key up 24\n";
  script << t + 3000 << " dump state.json\n" << t + 3100 << " quit\n";
  script.close();

  const std::string command = "cd '" + dir.string() + "' && env -u XDG_CONFIG_HOME APPDATA='" +
                              dir.string() +
                              "' SDL_AUDIODRIVER=dummy timeout 120 '" PLODIX_BINARY_DIR
                              "/plodix' --headless --fast --seed 7 --script game.txt 2>err.txt";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadFile(dir / "err.txt");

  const auto state = nlohmann::json::parse(ReadFile(dir / "state.json"));
  ASSERT_EQ(state["GameState"], 2) << "the game is over";
  const std::int64_t score = state["Player1"]["score"];
  ASSERT_GT(score, 100);
  ASSERT_LT(score, 200);
  EXPECT_EQ(state["Records"]["LastSoloPlace"], 10);
  const auto file = nlohmann::json::parse(ReadFile(dir / "Plodix" / "Records.json"));
  EXPECT_EQ(file["Solo"], state["Records"]["Solo"]);
  ASSERT_EQ(file["Solo"].size(), 10u);
  EXPECT_EQ(file["Solo"][8]["score"], 200);
  EXPECT_EQ(file["Solo"][9]["score"], score);
  EXPECT_GT(file["Solo"][9]["durationMs"].get<std::int64_t>(), 0);
  fs::remove_all(dir);
}

}  // namespace
