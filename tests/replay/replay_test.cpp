// Replay files: the reader's answer for damaged files, and whole games
// recorded by the game and played back by it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "replay/replay_feeds.h"
#include "replay/replay_file.h"

namespace plodix {
namespace {

namespace fs = std::filesystem;

Replay SmallReplay() {
  Replay r;
  r.gameVersion = "1.0.0";
  r.random = {1, 2, 3, 4};
  r.repeatDelay = 300;
  r.repeatInterval = 100;
  r.mode = 2;
  r.kinds[1] = 3;
  r.startMs = 5000;
  for (int i = 0; i < 130; ++i) {
    ReplayFrame f;
    f.step = i % 3 == 0 ? 17 : 16;
    f.actions[0] = static_cast<std::uint8_t>(i / 40);
    f.actions[1] = static_cast<std::uint8_t>(i % 2);
    r.frames.push_back(f);
  }
  r.digests = {11, 22, 33};
  r.finalDigest = 99;
  r.finalNumbers = {1, 2, 3, 4, 5, 6};
  return r;
}

bool Decode(const std::string& bytes, Replay* out, std::string* error) {
  return DecodeReplay(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), out,
                      error);
}

TEST(ReplayFile, RoundTripsEveryField) {
  const Replay r = SmallReplay();
  Replay back;
  std::string error;
  ASSERT_TRUE(Decode(EncodeReplay(r), &back, &error)) << error;
  EXPECT_EQ(back.gameVersion, r.gameVersion);
  EXPECT_EQ(back.random, r.random);
  EXPECT_EQ(back.kinds[1], 3);
  EXPECT_EQ(back.startMs, 5000);
  ASSERT_EQ(back.frames.size(), r.frames.size());
  for (std::size_t i = 0; i < r.frames.size(); ++i) {
    EXPECT_EQ(back.frames[i].step, r.frames[i].step);
    EXPECT_EQ(back.frames[i].actions[0], r.frames[i].actions[0]);
    EXPECT_EQ(back.frames[i].actions[1], r.frames[i].actions[1]);
  }
  EXPECT_EQ(back.digests, r.digests);
  EXPECT_EQ(back.finalNumbers, r.finalNumbers);
}

std::string Binary() { return std::string(PLODIX_BINARY_DIR) + "/plodix"; }

int RunCommand(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ReplayFile, DamagedFilesAreRefusedWithExitTwo) {
  const std::string good = EncodeReplay(SmallReplay());
  std::string versionBumped = good;
  versionBumped[8] = 2;
  std::string otherGame = good;
  otherGame[0] = 'X';
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"truncated", good.substr(0, good.size() / 2)},
      {"cut by one byte", good.substr(0, good.size() - 1)},
      {"foreign", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(200, 'x')},
      {"format version", versionBumped},
      {"other magic", otherGame},
      {"trailing data", good + "x"},
  };
  const fs::path folder = fs::temp_directory_path() / ("plodix-replay-test-" + std::to_string(getpid()));
  fs::create_directories(folder);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Replay r;
    std::string error;
    EXPECT_FALSE(Decode(c.bytes, &r, &error));
    EXPECT_FALSE(error.empty());
    const fs::path file = folder / "damaged.replay";
    std::ofstream(file, std::ios::binary) << c.bytes;
    if (fs::exists(Binary())) {
      const std::string command = "APPDATA=" + folder.string() + " " + Binary() +
                                  " --headless --replay " + file.string() + " 2>" +
                                  (folder / "err").string();
      EXPECT_EQ(RunCommand(command), 2);
      std::ifstream err(folder / "err");
      std::string message((std::istreambuf_iterator<char>(err)), {});
      EXPECT_NE(message.find("not a readable replay"), std::string::npos) << message;
      EXPECT_FALSE(fs::exists(folder / "Plodix")) << "nothing else is touched";
    }
  }
  // A folder, a missing file and a FIFO given as the replay.
  const fs::path fifo = folder / "fifo.replay";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const fs::path& path : {folder, folder / "missing.replay", fifo}) {
    EXPECT_EQ(RunCommand(Binary() + " --headless --replay " + path.string() + " 2>/dev/null"), 2) << path;
  }
  fs::remove_all(folder);
}

TEST(ReplayFile, NamesOfTheRecorderAloneArePruned) {
  const fs::path folder = fs::temp_directory_path() / ("plodix-prune-" + std::to_string(getpid()));
  fs::create_directories(folder);
  for (int i = 0; i < 5; ++i) {
    std::ofstream(folder / ("replay-20260101-00000" + std::to_string(i) + ".replay")) << i;
  }
  std::ofstream(folder / "my best game.replay") << "kept";
  std::ofstream(folder / "replay-20260101-000009.replay.txt") << "kept";
  PruneReplays(folder.string(), 2);
  EXPECT_TRUE(fs::exists(folder / "my best game.replay"));
  EXPECT_TRUE(fs::exists(folder / "replay-20260101-000009.replay.txt"));
  EXPECT_TRUE(fs::exists(folder / "replay-20260101-000004.replay"));
  EXPECT_TRUE(fs::exists(folder / "replay-20260101-000003.replay"));
  EXPECT_FALSE(fs::exists(folder / "replay-20260101-000000.replay"));
  EXPECT_FALSE(fs::exists(folder / "replay-20260101-000002.replay"));
  fs::remove_all(folder);
}

// In a window, Escape pauses the playback: the clock stands at the last
// frame played and that frame's keys are held; another game key goes on, Escape while
// paused asks to leave.
TEST(ReplayPlaybackWindow, EscapePausesAndLeaves) {
  ReplayPlayback playback(SmallReplay(), true);
  auto frame = [&playback](bool escape, bool other) {
    FrameActions actions;
    actions.player[0][GameAction::Menu] = escape;
    actions.player[0][GameAction::Hold] = other;
    playback.OnFrame(0, actions);
    return actions;
  };
  const std::int64_t first = playback.NextClock();
  EXPECT_EQ(first, 5000 + 17);
  frame(false, false);
  const std::int64_t second = playback.NextClock();
  EXPECT_EQ(second, first + 16);
  FrameActions held = frame(true, false);
  EXPECT_TRUE(playback.paused());
  EXPECT_EQ(PackActions(held.player[0]), 0) << "frame 0's keys, not Escape";
  EXPECT_EQ(playback.NextClock(), first) << "time stands at the last frame played";
  frame(false, false);
  EXPECT_TRUE(playback.paused());
  frame(false, true);
  EXPECT_FALSE(playback.paused());
  EXPECT_EQ(playback.NextClock(), second) << "the frame after the pause is the replay's next";
  EXPECT_FALSE(playback.leaveAsked());
  frame(true, false);
  frame(false, false);
  frame(true, false);
  EXPECT_TRUE(playback.leaveAsked());
}

// A scripted versus game between two computer players is recorded; played
// back headless it ends as recorded (exit 0); with one action changed it
// reports the frame where it went another way (exit 3).
TEST(ReplayGame, RecordedGamePlaysBackAndADamagedOneDiverges) {
  if (!fs::exists(Binary())) GTEST_SKIP() << "the game is not built";
  const fs::path folder = fs::temp_directory_path() / ("plodix-replay-game-" + std::to_string(getpid()));
  fs::create_directories(folder);
  const fs::path script = folder / "versus.script";
  std::ofstream(script) << "0 key down 1\n150 key up 1\n600 key down 208\n650 key up 208\n"
                           "1100 key down 28\n1200 key up 28\n9000 dump " +
                               (folder / "recorded.json").string() + "\n9000 quit\n";
  ASSERT_EQ(RunCommand("cd " + std::string(PLODIX_BINARY_DIR) + " && APPDATA=" + folder.string() + " " +
                Binary() + " --headless --fast --seed 7 --computer 1:hard --computer 2:normal --script " +
                script.string()),
            0);
  fs::path recorded;
  for (const auto& entry : fs::directory_iterator(folder / "Plodix" / "Replays")) recorded = entry.path();
  ASSERT_FALSE(recorded.empty());
  Replay replay;
  std::string error;
  ASSERT_TRUE(ReadReplayFile(recorded.string(), &replay, &error)) << error;
  EXPECT_EQ(replay.mode, 2);
  EXPECT_EQ(replay.kinds[0], 3);
  EXPECT_EQ(replay.kinds[1], 2);
  EXPECT_GT(replay.frames.size(), 400u);
  const std::string play = "cd " + std::string(PLODIX_BINARY_DIR) + " && APPDATA=" + folder.string() +
                           "/other " + Binary() + " --headless --fast --replay ";
  // The dump of the playback's last frame is the dump of the recorded game's
  // last frame.
  const fs::path dumpScript = folder / "dump.script";
  const long long lastFrame = static_cast<long long>(replay.frames.size()) - 1;
  std::ofstream(dumpScript) << (lastFrame * 1000 + 30) / 60 << " dump " << (folder / "played.json").string() << "\n";
  EXPECT_EQ(RunCommand(play + recorded.string() + " --script " + dumpScript.string()), 0);
  EXPECT_FALSE(fs::exists(folder / "other" / "Plodix" / "Replays")) << "playback records nothing";
  const auto recordedDump = nlohmann::json::parse(std::ifstream(folder / "recorded.json"), nullptr, false);
  const auto playedDump = nlohmann::json::parse(std::ifstream(folder / "played.json"), nullptr, false);
  ASSERT_FALSE(recordedDump.is_discarded());
  ASSERT_FALSE(playedDump.is_discarded());
  for (const char* key : {"GameMode", "GameState", "Player1", "Player2", "Player1Kind", "Player2Kind", "Effects"}) {
    EXPECT_EQ(recordedDump[key], playedDump[key]) << key;
  }

  // Player 1 holds its hard drop in the frames after 300: the game goes
  // another way from there.
  for (std::size_t i = 300; i < replay.frames.size(); ++i) replay.frames[i].actions[0] = 1;
  const fs::path changed = folder / "changed.replay";
  std::ofstream(changed, std::ios::binary) << EncodeReplay(replay);
  EXPECT_EQ(RunCommand(play + changed.string() + " 2>" + (folder / "err").string()), 3);
  std::ifstream err(folder / "err");
  std::string message((std::istreambuf_iterator<char>(err)), {});
  EXPECT_NE(message.find("diverged at frame"), std::string::npos) << message;
  fs::remove_all(folder);
}

}  // namespace
}  // namespace plodix
