// The records through the built game: a whole solo game played by a script,
// from the title to the game-over menu, entering a table that was already
// full (also while another game holds the records' lock); and the temporary
// files of a save killed halfway, removed at start.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "platform/files.h"

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// With the folder to itself, and with another game holding the records'
// lock until this one's game is over (its dump written): the game goes on
// and its result reaches the file once the lock is free.
TEST(RecordsRun, AScriptedSoloGameEndsInTheTable) {
  const struct Case {
    const char* name;
    bool lockHeld;
  } cases[] = {{"the folder to itself", false}, {"the lock held by another game", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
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

    std::optional<plodix::FileLock> other;
    if (c.lockHeld) {
      other.emplace((dir / "Plodix" / "Records.json.lock").string(), 0);
      ASSERT_TRUE(other->held());
    }
    const std::string command = "cd '" + dir.string() + "' && env -u XDG_CONFIG_HOME APPDATA='" +
                                dir.string() +
                                "' SDL_AUDIODRIVER=dummy timeout 120 '" PLODIX_BINARY_DIR
                                "/plodix' --headless --fast --seed 7 --script game.txt 2>err.txt";
    int status = -1;
    std::thread game([&] { status = std::system(command.c_str()); });
    if (c.lockHeld) {
      // Let go once the game is over and its dump written (or after a
      // generous bound, should it never be).
      for (int i = 0; i < 12000 && !fs::exists(dir / "state.json"); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      EXPECT_EQ(ReadFile(dir / "Plodix" / "Records.json"), table.dump())
          << "nothing written while the lock is held";
      other.reset();
    }
    game.join();
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadFile(dir / "err.txt");
    EXPECT_EQ(ReadFile(dir / "err.txt"), "");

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
}

TEST(RecordsRun, TemporariesOfASaveKilledHalfwayAreRemovedAtStart) {
  const fs::path dir =
      fs::temp_directory_path() / ("plodix_records_temps_" + std::to_string(getpid()));
  fs::remove_all(dir);
  const fs::path folder = dir / "Plodix";
  const fs::path replays = folder / "Replays";
  fs::create_directories(replays);
  const auto now = fs::file_time_type::clock::now();
  struct Entry {
    fs::path path;
    fs::file_time_type written;
    bool removed;
  };
  const auto old = now - std::chrono::hours(1);
  const Entry entries[] = {
      {folder / "Records.json.tmp-a1B2c3", old, true},
      {folder / "Records.json.123-456789", old, true},             // the Windows form
      {folder / "Records.json.tmp-Zz9Yy8", now + std::chrono::hours(1), false},  // a save running
      {folder / "Records.json.backup1", old, false},               // not the pattern
      {folder / "Records.json.backup", old, false},  // a player's own copy, six letters
      {folder / "Settings.ini.a1B2c3", old, false},                // no tmp- mark
      {folder / "Settings.ini.tmp-q1W2e3", old, true},             // a settings save killed
      {folder / "Settings.ini.tmp-NeW123", now + std::chrono::hours(1), false},  // one running
      {folder / "Settings.ini.4321-98765", old, true},             // the Windows form
      {replays / "replay-20260101-120000.replay.tmp-AbCdEf", old, true},
      {replays / "replay-20260101-120000-2.replay.tmp-x1y2z3", old, true},
      {replays / "mine.replay.tmp-AbCdEf", old, false},
  };
  for (const Entry& e : entries) {
    std::ofstream(e.path) << "{";
    fs::last_write_time(e.path, e.written);
  }
  // A link and a folder of the pattern are never touched.
  fs::create_symlink(folder / "Records.json.backup1", folder / "Records.json.tmp-LnK123");
  fs::create_directories(folder / "Records.json.tmp-dir123");
  std::ofstream(dir / "quit.txt") << "100 quit\n";

  const std::string command = "cd '" + dir.string() + "' && env -u XDG_CONFIG_HOME APPDATA='" +
                              dir.string() +
                              "' SDL_AUDIODRIVER=dummy timeout 60 '" PLODIX_BINARY_DIR
                              "/plodix' --headless --script quit.txt 2>err.txt";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadFile(dir / "err.txt");
  for (const Entry& e : entries) EXPECT_EQ(fs::exists(e.path), !e.removed) << e.path;
  EXPECT_TRUE(fs::is_symlink(folder / "Records.json.tmp-LnK123"));
  EXPECT_TRUE(fs::is_directory(folder / "Records.json.tmp-dir123"));
  fs::remove_all(dir);
}

}  // namespace
