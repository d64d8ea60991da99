// The records table: solo games kept best first and capped at ten, versus
// results by opponent, and Records.json read, written and kept aside when it
// is not a table.
#include "game/records.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/state.h"
#include "game/player.h"
#include "game/player_kind.h"
#include "input/settings.h"
#include "platform/files.h"
#include "support/processes_together.h"

namespace plodix {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class RecordsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetAllState();
    folder = fs::path(::testing::TempDir()) / ("plodix_records_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    SettingsFolder = folder.string() + "/";
    file = folder / "Records.json";
  }
  void TearDown() override {
    ResetAllState();
    fs::remove_all(folder);
  }
  void Write(const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }
  // A solo game of this score ends.
  static void EndSoloGame(std::int64_t score) {
    GameMode = kModeSolo;
    BeginRecordedGame();
    Player1.score = score;
    Player1.lines = score / 100;
    RecordGameEnd(Player1);
  }
  static std::vector<std::int64_t> Scores() {
    std::vector<std::int64_t> scores;
    for (const SoloRecord& r : Records().solo) scores.push_back(r.score);
    return scores;
  }

  fs::path folder, file;
};

TEST_F(RecordsTest, SoloGamesKeptBestFirstAndCappedAtTen) {
  struct Step {
    std::int64_t score;
    int place;  // 0-based, -1 when not entered
  };
  const Step steps[] = {{500, 0}, {900, 0}, {700, 1}, {700, 2}, {100, 4},  {800, 1}, {300, 5},
                        {200, 6}, {600, 4}, {400, 6}, {50, -1}, {1000, 0}, {100, -1}};
  for (const Step& s : steps) {
    EndSoloGame(s.score);
    EXPECT_EQ(LastSoloPlace(), s.place) << s.score;
  }
  const std::vector<std::int64_t> best = {1000, 900, 800, 700, 700, 600, 500, 400, 300, 200};
  EXPECT_EQ(Scores(), best);
  // The file holds the same table, read back by a fresh start.
  ResetRecords();
  EXPECT_EQ(Scores(), best);
  EXPECT_EQ(Records().solo[0].lines, 10);
  EXPECT_EQ(Records().solo[0].date.size(), 20u);  // 2026-01-31T12:00:00Z
}

TEST_F(RecordsTest, OnlyGamesOfAPersonCount) {
  struct Case {
    bool enabled;
    PlayerKind player1;
    bool counted;
  };
  const Case cases[] = {{true, PlayerKind::kHuman, true},
                        {false, PlayerKind::kHuman, false},  // a replay played back
                        {true, PlayerKind::kHard, false}};   // the computer playing alone
  for (const Case& c : cases) {
    ResetRecords();
    fs::remove(file);
    SetRecordsEnabled(c.enabled);
    PlayerKinds[0] = c.player1;
    EndSoloGame(1234);
    EXPECT_EQ(Records().solo.size(), c.counted ? 1u : 0u);
    EXPECT_EQ(fs::exists(file), c.counted);
  }
}

TEST_F(RecordsTest, VersusCountedFromThePersonsSide) {
  struct Case {
    PlayerKind p1, p2;
    PlayerState* loser;
    PlayerKind opponent;  // whose tally changes
    int wins, losses;
  };
  const Case cases[] = {
      {PlayerKind::kHuman, PlayerKind::kEasy, &Player2, PlayerKind::kEasy, 1, 0},
      {PlayerKind::kHard, PlayerKind::kHuman, &Player1, PlayerKind::kHard, 1, 0},
      {PlayerKind::kHuman, PlayerKind::kHuman, &Player1, PlayerKind::kHuman, 0, 1},
      {PlayerKind::kOnline, PlayerKind::kHuman, &Player2, PlayerKind::kOnline, 0, 1},
      {PlayerKind::kEasy, PlayerKind::kHard, &Player2, PlayerKind::kHuman, 0, 0},
  };
  for (const Case& c : cases) {
    ResetRecords();
    fs::remove(file);
    GameMode = kModeVersus;
    PlayerKinds = {c.p1, c.p2};
    BeginRecordedGame();
    RecordGameEnd(*c.loser);
    const VersusTally& t = Records().versus[static_cast<int>(c.opponent)];
    EXPECT_EQ(t.wins, c.wins) << static_cast<int>(c.p1) << " " << static_cast<int>(c.p2);
    EXPECT_EQ(t.losses, c.losses) << static_cast<int>(c.p1) << " " << static_cast<int>(c.p2);
  }
  // Both wells top out in one frame: the later one lost, counted once.
  ResetRecords();
  PlayerKinds = {PlayerKind::kHuman, PlayerKind::kNormal};
  BeginRecordedGame();
  RecordGameEnd(Player1);
  RecordGameEnd(Player2);
  const VersusTally& t = Records().versus[static_cast<int>(PlayerKind::kNormal)];
  EXPECT_EQ(t.wins, 1);
  EXPECT_EQ(t.losses, 0);
}

TEST_F(RecordsTest, AFileThatIsNotATableIsKeptAsideAndAFreshOneBegins) {
  const std::string table = [] {
    RecordsTable t;
    t.solo.push_back({300, 3, 0, 60000, "2026-01-01T00:00:00Z"});
    return SerializeRecords(t);
  }();
  const std::string damaged[] = {
      "{\"Format\": \"Plodix records\", \"Version\": 1, \"Solo\": [",  // cut short
      "{\"Format\": \"Plodix records\", \"Version\": 1, \"Solo\": [{\"score\": -5}], "
      "\"Versus\": {}}",  // a bad entry
      "{\"Format\": \"Plodix records\", \"Version\": 1, \"Solo\": \"x\", \"Versus\": {}}",
      "{\"Format\": \"Another game\", \"Version\": 1, \"Solo\": [], \"Versus\": {}}",
      "[1, 2, 3]",
      std::string(100, '[') + std::string(100, ']'),
      table.substr(0, table.size() / 2),
      std::string("\xff\xfe\0\0", 4),
  };
  int n = 0;
  for (const std::string& bytes : damaged) {
    ++n;
    ResetRecords();
    Write(bytes);
    EXPECT_TRUE(Records().solo.empty()) << bytes;
    const fs::path aside =
        folder / (n == 1 ? "Records.json.damaged" : "Records.json.damaged-" + std::to_string(n));
    EXPECT_EQ(ReadAll(aside), bytes) << "kept aside, never over an earlier one";
    EXPECT_FALSE(fs::exists(file));
    EndSoloGame(100);
    EXPECT_EQ(Scores(), std::vector<std::int64_t>{100});
    EXPECT_TRUE(fs::exists(file));
  }
  // A sound table is read as it is.
  ResetRecords();
  Write(table);
  EXPECT_EQ(Scores(), std::vector<std::int64_t>{300});
  EXPECT_EQ(Records().solo[0].durationMs, 60000);
}

TEST_F(RecordsTest, AnOversizeFileIsNeitherReadNorRewritten) {
  const std::string big(kMaxRecordsFileSize + 1, ' ');
  Write(big);
  EndSoloGame(100);
  EXPECT_EQ(LastSoloPlace(), 0);  // the game still shows its place
  EXPECT_EQ(ReadAll(file), big);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

// Games sharing one settings folder, each a process of its own that read the
// table before any of the others saved: every result of every game is in
// the file afterwards.
TEST_F(RecordsTest, GamesSharingTheFolderKeepEachOthersResults) {
  struct Case {
    int processes;
    int soloGames;    // each
    int versusLosses;  // each, against the easy computer
  };
  const Case cases[] = {{2, 5, 0}, {6, 0, 7}, {4, 4, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.processes) + " processes");
    ResetRecords();
    fs::remove(file);
    const auto ready = [](int) {
      ResetRecords();
      Records();  // read once at start, as a game does
    };
    const std::vector<int> statuses = RunTogether(c.processes, ready, [&](int p) {
      for (int g = 0; g < c.soloGames; ++g) {
        EndSoloGame(1000 * (p + 1) + g);
        SaveRecordsWhenFree();
      }
      GameMode = kModeVersus;
      PlayerKinds = {PlayerKind::kHuman, PlayerKind::kEasy};
      for (int g = 0; g < c.versusLosses; ++g) {
        BeginRecordedGame();
        RecordGameEnd(Player1);
        SaveRecordsWhenFree();  // the next frame
      }
      // A save that met another's lock goes at the latest as the game ends.
      SaveRecordsAtExit();
      return 0;
    });
    EXPECT_EQ(statuses, std::vector<int>(static_cast<std::size_t>(c.processes), 0));
    std::vector<std::int64_t> all;
    for (int p = 0; p < c.processes; ++p) {
      for (int g = 0; g < c.soloGames; ++g) all.push_back(1000 * (p + 1) + g);
    }
    std::sort(all.rbegin(), all.rend());
    if (all.size() > 10) all.resize(10);
    ResetRecords();
    EXPECT_EQ(Scores(), all);
    EXPECT_EQ(Records().versus[static_cast<int>(PlayerKind::kEasy)].losses,
              c.processes * c.versusLosses);
  }
}

// What a save makes of the file when it changed after the game read it.
TEST_F(RecordsTest, ASaveAddsThisGamesResultsToTheFileAsItIsThen) {
  const auto tableOf = [](std::vector<std::int64_t> scores, std::int64_t easyWins) {
    RecordsTable t;
    for (std::int64_t s : scores) t.solo.push_back({s, 1, 0, 1000, "2026-01-01T00:00:00Z"});
    t.versus[static_cast<int>(PlayerKind::kEasy)].wins = easyWins;
    return SerializeRecords(t);
  };
  const std::string garbage = "{\"Format\": \"Plodix records\", \"Solo\": [";
  struct Case {
    const char* name;
    std::function<void()> meanwhile;
    std::vector<std::int64_t> scores;  // the table afterwards
    std::int64_t easyWins;
    std::string fileAfter;             // empty: the table afterwards
    const char* said;                  // on stderr, empty: nothing
  };
  const Case cases[] = {
      {"another game saved", [&] { Write(tableOf({700, 300}, 4)); },
       {700, 500, 300}, 4, "", ""},
      {"removed", [&] { fs::remove(file); }, {500, 300}, 1, "", ""},
      {"replaced by something else, kept aside",
       [&] { Write(garbage); }, {500, 300}, 1, "",
       "kept as"},
      {"made read-only", [&] { fs::permissions(file, fs::perms::owner_read); },
       {500, 300}, 1, tableOf({300}, 1), "read-only"},
      {"damaged with no name left to keep it aside",
       [&] {
         Write(garbage);
         std::ofstream(folder / "Records.json.damaged") << "1";
         for (int n = 2; n < 1000; ++n)
           std::ofstream(folder / ("Records.json.damaged-" + std::to_string(n))) << n;
       },
       {500, 300}, 1, garbage, "cannot be kept aside"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetRecords();
    fs::remove_all(folder);
    fs::create_directories(folder);
    Write(tableOf({300}, 1));
    ASSERT_EQ(Scores(), std::vector<std::int64_t>{300});
    c.meanwhile();
    ::testing::internal::CaptureStderr();
    EndSoloGame(500);
    EndSoloGame(400);  // below the table kept in memory: no second line
    const std::string said = ::testing::internal::GetCapturedStderr();
    std::vector<std::int64_t> scores = c.scores;
    scores.insert(std::find_if(scores.begin(), scores.end(), [](std::int64_t s) { return s < 400; }),
                  400);
    EXPECT_EQ(Scores(), scores);
    EXPECT_EQ(Records().versus[static_cast<int>(PlayerKind::kEasy)].wins, c.easyWins);
    EXPECT_EQ(LastSoloPlace(), static_cast<int>(std::find(scores.begin(), scores.end(), 400) -
                                                 scores.begin()));
    if (c.fileAfter.empty()) {
      RecordsTable read;
      ASSERT_TRUE(ParseRecords(ReadAll(file), &read));
      EXPECT_EQ(SerializeRecords(read), SerializeRecords(Records()));
    } else {
      EXPECT_EQ(ReadAll(file), c.fileAfter);
    }
    if (*c.said == 0) {
      EXPECT_EQ(said, "");
    } else {
      EXPECT_NE(said.find(c.said), std::string::npos) << said;
      EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    }
    if (std::string(c.name).find("kept aside") != std::string::npos) {
      EXPECT_EQ(ReadAll(folder / "Records.json.damaged"), garbage);
    }
    fs::permissions(file, fs::perms::owner_all, fs::perm_options::add);
  }
}

// Another game holding the lock never holds this one up: the results show
// at once, are saved the first frame the lock is free, and at exit get one
// more, bounded, try; when that fails too, stderr says what was lost.
TEST_F(RecordsTest, ALockHeldElsewhereNeverHoldsTheGameUp) {
  struct Case {
    const char* name;
    bool freeForAFrame;  // let go while the game still runs
    bool heldAtExit;
    bool saved;
    const char* said;  // on stderr, empty: nothing
  };
  const Case cases[] = {
      {"let go while the game runs", true, false, true, ""},
      {"let go before the exit", false, false, true, ""},
      {"held through the exit", false, true, false,
       "; lost: the solo game of 500 points, 1 loss against easy\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetRecords();
    fs::remove(file);
    std::optional<FileLock> other(std::in_place, (folder / "Records.json.lock").string(), 0);
    ASSERT_TRUE(other->held());
    ::testing::internal::CaptureStderr();
    EndSoloGame(500);
    GameMode = kModeVersus;
    PlayerKinds = {PlayerKind::kHuman, PlayerKind::kEasy};
    BeginRecordedGame();
    RecordGameEnd(Player1);
    EXPECT_EQ(Scores(), std::vector<std::int64_t>{500});
    EXPECT_EQ(Records().versus[static_cast<int>(PlayerKind::kEasy)].losses, 1);
    for (int frame = 0; frame < 3; ++frame) SaveRecordsWhenFree();
    EXPECT_FALSE(fs::exists(file)) << "nothing written while the lock is held";
    if (!c.heldAtExit) other.reset();
    if (c.freeForAFrame) {
      SaveRecordsWhenFree();
      EXPECT_TRUE(fs::exists(file)) << "saved the first frame the lock is free";
    }
    SaveRecordsAtExit(c.heldAtExit ? 20 : kRecordsExitWaitMs);
    const std::string said = ::testing::internal::GetCapturedStderr();
    other.reset();
    if (*c.said == 0) {
      EXPECT_EQ(said, "");
    } else {
      EXPECT_NE(said.find(c.said), std::string::npos) << said;
      EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    }
    EXPECT_EQ(fs::exists(file), c.saved);
    if (c.saved) {
      ResetRecords();
      EXPECT_EQ(Scores(), std::vector<std::int64_t>{500});
      EXPECT_EQ(Records().versus[static_cast<int>(PlayerKind::kEasy)].losses, 1);
    }
  }
}

// A lock file that can never serve (a link or a folder in its place, one this
// game may not open) turns saving off for the run, said once; the results
// count in memory and the file is left as it was.
TEST_F(RecordsTest, ALockFileThatCannotServeLeavesTheFileAloneSaidOnce) {
  const fs::path lock = folder / "Records.json.lock";
  struct Case {
    const char* name;
    std::function<void()> plant;
  };
  const Case cases[] = {
      {"a link", [&] { fs::create_symlink(folder / "elsewhere", lock); }},
      {"a folder", [&] { fs::create_directories(lock / "inside"); }},
      {"unreadable",
       [&] {
         std::ofstream(lock) << "";
         fs::permissions(lock, fs::perms::none);
       }},
  };
  RecordsTable t;
  t.solo.push_back({300, 3, 0, 60000, "2026-01-01T00:00:00Z"});
  const std::string table = SerializeRecords(t);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Permissions hold nothing back from the superuser.
    if (std::string(c.name) == "unreadable" && ::geteuid() == 0) continue;
    ResetRecords();
    fs::remove_all(folder);
    fs::create_directories(folder);
    Write(table);
    c.plant();
    ::testing::internal::CaptureStderr();
    EndSoloGame(500);
    EndSoloGame(400);
    SaveRecordsWhenFree();
    SaveRecordsAtExit(0);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("kept in memory only"), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_EQ(Scores(), (std::vector<std::int64_t>{500, 400, 300}));
    EXPECT_EQ(ReadAll(file), table);
    EXPECT_FALSE(fs::exists(folder / "elsewhere"));
    std::error_code ec;
    fs::permissions(lock, fs::perms::owner_all, fs::perm_options::add, ec);
  }
}

TEST_F(RecordsTest, WhatTheGameDoesNotKnowIsKeptAsItWas) {
  const std::string before = R"({"Format": "Plodix records", "Version": 1, "Notes": ["mine", {"a": 1}],
    "Solo": [], "Versus": {"easy": {"wins": 2, "losses": 0}, "wizard": {"wins": 9, "x": [true]}},
    "Zone": "UTC"})";
  Write(before);
  EndSoloGame(100);
  const auto after = nlohmann::json::parse(ReadAll(file));
  const auto was = nlohmann::json::parse(before);
  EXPECT_EQ(after["Notes"], was["Notes"]);
  EXPECT_EQ(after["Zone"], "UTC");
  EXPECT_EQ(after["Versus"]["wizard"], was["Versus"]["wizard"]);
  EXPECT_EQ(after["Versus"]["easy"]["wins"], 2);
  EXPECT_EQ(after["Solo"].size(), 1u);
  // The state dump shows the game's own figures only.
  const nlohmann::json dump = RecordsJson();
  EXPECT_FALSE(dump.contains("Notes"));
  EXPECT_FALSE(dump["Versus"].contains("wizard"));
}

}  // namespace
}  // namespace plodix
