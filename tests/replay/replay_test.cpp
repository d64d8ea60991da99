// Replay files: the reader's answer for damaged files, and whole games
// recorded by the game and played back by it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "game/player.h"
#include "input/settings.h"
#include "platform/scripted_devices.h"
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
  r.heldKeys[0] = {2, 1, 0, 1, 0, 1, 0};
  r.heldKeys[1] = {1, 0, 1, 0, 1, 0, 1};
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
  EXPECT_EQ(back.formatVersion, kReplayFormatVersion);
  EXPECT_EQ(back.heldKeys, r.heldKeys);
  // A replay of format 3 holds no held keys, and is written back as it was.
  Replay old = r;
  old.formatVersion = 3;
  const std::string oldBytes = EncodeReplay(old);
  EXPECT_EQ(oldBytes.size() + 14, EncodeReplay(r).size());
  ASSERT_TRUE(Decode(oldBytes, &back, &error)) << error;
  EXPECT_EQ(back.formatVersion, 3);
  EXPECT_EQ(back.heldKeys, (std::array<HeldKeys, 2>{}));
  EXPECT_EQ(back.frames.size(), r.frames.size());
  EXPECT_EQ(EncodeReplay(back), oldBytes);
}

std::string Binary() { return std::string(PLODIX_BINARY_DIR) + "/plodix"; }

int RunCommand(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ReplayFile, DamagedFilesAreRefusedWithExitTwo) {
  const std::string good = EncodeReplay(SmallReplay());
  std::string versionBumped = good;
  versionBumped[8] = static_cast<char>(kReplayFormatVersion + 1);
  std::string tooOld = good;
  tooOld[8] = static_cast<char>(kReplayOldestFormat - 1);
  std::string otherGame = good;
  otherGame[0] = 'X';
  // One run of one frame, its count written in ten bytes with a bit past the
  // 64th set: read with that bit dropped it would be a count of 1.
  Replay one = SmallReplay();
  one.frames.resize(1);
  one.digests.resize(1);
  std::string overlongCount = EncodeReplay(one);
  Replay read;
  ASSERT_TRUE(Decode(overlongCount, &read, nullptr)) << "sound as written";
  ASSERT_EQ(overlongCount[overlongCount.size() - 4], 1);
  overlongCount.replace(overlongCount.size() - 4, 1,
                        "\x81\x80\x80\x80\x80\x80\x80\x80\x80\x02");
  // The held keys follow the version text, the random state, three
  // settings, the mode and the kinds: player 1's shift state, then a latch.
  const std::size_t held = 8 + 2 + 1 + SmallReplay().gameVersion.size() + 32 + 12 + 3;
  EXPECT_EQ(good[held], 2);
  EXPECT_EQ(good[held + 1], 1);
  std::string shiftOutOfRange = good;
  shiftOutOfRange[held] = 3;
  std::string latchOutOfRange = good;
  latchOutOfRange[held + 1] = 2;
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"truncated", good.substr(0, good.size() / 2)},
      {"cut by one byte", good.substr(0, good.size() - 1)},
      {"foreign", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(200, 'x')},
      {"format version", versionBumped},
      {"a format too old", tooOld},
      {"a shift state out of range", shiftOutOfRange},
      {"a latch out of range", latchOutOfRange},
      {"other magic", otherGame},
      {"trailing data", good + "x"},
      {"a count past 64 bits", overlongCount},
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

// Only regular files of the recorder's names go, oldest by name (a -N
// suffix counts as a number), never the one just written.
TEST(ReplayFile, NamesOfTheRecorderAloneArePrunedByName) {
  const fs::path folder = fs::temp_directory_path() / ("plodix-prune-" + std::to_string(getpid()));
  fs::create_directories(folder);
  const char* names[] = {"replay-20260101-000000.replay", "replay-20260101-000001.replay",
                         "replay-20260101-000001-2.replay", "replay-20260101-000001-10.replay",
                         "replay-20260101-000002.replay"};
  for (const char* name : names) std::ofstream(folder / name) << name;
  // The newest by time written, the oldest by name.
  fs::last_write_time(folder / names[0], fs::file_time_type::clock::now() + std::chrono::hours(1));
  std::ofstream(folder / "my best game.replay") << "kept";
  std::ofstream(folder / "replay-20260101-000009.replay.txt") << "kept";
  fs::create_directory(folder / "replay-20250101-000000.replay");
  PruneReplays(folder.string(), 3);
  for (const char* kept : {"my best game.replay", "replay-20260101-000009.replay.txt",
                           "replay-20250101-000000.replay", names[2], names[3], names[4]}) {
    EXPECT_TRUE(fs::exists(folder / kept)) << kept;
  }
  EXPECT_FALSE(fs::exists(folder / names[0]));
  EXPECT_FALSE(fs::exists(folder / names[1]));
  // The file just written stays, though its name is the oldest.
  std::ofstream(folder / names[0]) << "new";
  PruneReplays(folder.string(), 3, (folder / names[0]).string());
  EXPECT_TRUE(fs::exists(folder / names[0]));
  EXPECT_FALSE(fs::exists(folder / names[2]));
  EXPECT_TRUE(fs::exists(folder / names[3]));
  fs::remove_all(folder);
}

// In a window, Escape pauses the playback: nothing is fed and the game does
// not step (the frame is held at the last frame's clock, even the one that
// paused); another game key goes on with the replay's next frame, and Escape
// while paused leaves the game. Leaving gives the player's settings back.
TEST(ReplayPlaybackWindow, APausedReplayHoldsTheGameAndEscapeLeaves) {
  // No game runs here: its digest stays the same, and so are the stored ones.
  Replay replay = SmallReplay();
  for (ReplayFrame& f : replay.frames) f.actions[0] = 1u << static_cast<int>(GameAction::Down);
  GameMode = replay.mode;
  for (std::uint64_t& d : replay.digests) d = GameDigest();
  replay.finalDigest = GameDigest();
  ReplayPlayback playback(replay, true);
  ScriptedClock clock;
  playback.DriveClock(&clock);
  Prefs.repeatDelay = 123;
  playback.ApplySettings();
  EXPECT_EQ(Prefs.repeatDelay, 300);
  auto frame = [&](bool escape, bool other) {
    clock.now = playback.NextClock();
    FrameActions actions;
    actions.player[0][GameAction::Menu] = escape;
    actions.player[0][GameAction::Hold] = other;
    playback.OnFrame(clock.now, actions);
    return actions;
  };
  const auto soft = static_cast<std::uint8_t>(1u << static_cast<int>(GameAction::Down));
  FrameActions played = frame(false, false);
  EXPECT_EQ(clock.now, 5000 + 17);
  EXPECT_EQ(PackActions(played.player[0]), soft);
  frame(false, false);
  const std::int64_t second = clock.now;
  EXPECT_EQ(second, 5000 + 17 + 16);
  for (int i = 0; i < 3; ++i) {
    const FrameActions held = frame(i == 0, false);
    EXPECT_TRUE(held.hold);
    EXPECT_EQ(PackActions(held.player[0]), 0) << "a held frame feeds nothing";
    EXPECT_EQ(clock.now, second) << "time stands at the last frame played";
    EXPECT_EQ(playback.nextFrame(), 2u);
  }
  EXPECT_TRUE(frame(false, true).hold) << "the key that goes on does not act itself";
  played = frame(false, false);
  EXPECT_FALSE(played.hold);
  EXPECT_EQ(PackActions(played.player[0]), soft);
  EXPECT_EQ(clock.now, second + 16) << "the replay's next reading";
  EXPECT_EQ(playback.nextFrame(), 3u);
  frame(true, false);
  frame(false, false);
  EXPECT_TRUE(frame(true, false).leave);
  playback.OnLeaveGame();
  EXPECT_TRUE(playback.gameLeft());
  EXPECT_EQ(playback.divergedAt(), -1) << "the person leaving is no divergence";
  EXPECT_EQ(Prefs.repeatDelay, 123) << "the player's own settings are back";
  FrameActions live;
  live.player[0][GameAction::Hold] = true;
  playback.OnFrame(0, live);
  EXPECT_TRUE(live.player[0][GameAction::Hold]) << "after leaving, the person's keys play";
  Prefs = GameSettings{};
  GameMode = 0;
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

// A game restarted from the pause menu with Down (the menu's cursor) still
// held: the new game takes the held keys over, which its replay keeps, so
// it plays back as it went (a held Down waits to be let go before it drops
// the piece). A replay of format 3 made by an earlier build plays back
// with the digest it was written with.
TEST(ReplayGame, ARestartWithKeysHeldAndAnOlderFormatPlayBackAsRecorded) {
  if (!fs::exists(Binary())) GTEST_SKIP() << "the game is not built";
  const fs::path folder = fs::temp_directory_path() / ("plodix-replay-held-" + std::to_string(getpid()));
  fs::create_directories(folder);
  const fs::path script = folder / "restart.script";
  // Title, a solo game, a few pieces; Escape, Down to "Restart" and held,
  // W chooses it; Down let go in the new game's first seconds.
  std::ofstream(script) << "0 key down 1\n150 key up 1\n600 key down 28\n700 key up 28\n"
                           "2000 key down 37\n2060 key up 37\n2200 key down 24\n2260 key up 24\n"
                           "2800 key down 24\n2860 key up 24\n4000 key down 1\n4060 key up 1\n"
                           "4300 key down 38\n4600 key down 17\n4700 key up 17\n6400 key up 38\n"
                           "6600 key down 39\n6700 key up 39\n7000 key down 24\n7060 key up 24\n"
                           "8100 quit\n";
  ASSERT_EQ(RunCommand("APPDATA=" + folder.string() + " " + Binary() +
                       " --headless --fast --seed 7 --script " + script.string()),
            0);
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder / "Plodix" / "Replays")) files.push_back(entry.path());
  // Oldest first: by the time in the name, then by the suffix a game ending
  // in the same second takes ("replay-T.replay", then "replay-T-2.replay"),
  // which plain name order would put first.
  const auto order = [](const fs::path& file) {
    const std::string stem = file.stem().string();  // replay-YYYYMMDD-HHMMSS[-N]
    const std::size_t time = std::string("replay-YYYYMMDD-HHMMSS").size();
    const int suffix = stem.size() > time ? std::stoi(stem.substr(time + 1)) : 1;
    return std::make_pair(stem.substr(0, time), suffix);
  };
  std::sort(files.begin(), files.end(),
            [&](const fs::path& a, const fs::path& b) { return order(a) < order(b); });
  ASSERT_EQ(files.size(), 2u);
  Replay restarted;
  std::string error;
  ASSERT_TRUE(ReadReplayFile(files[1].string(), &restarted, &error)) << error;
  EXPECT_EQ(restarted.heldKeys[0].shiftState, 1) << "Down held on from the menu";
  EXPECT_EQ(restarted.heldKeys[0].rotateLatch, 1) << "W held on from the menu";
  files.push_back(fs::path(PLODIX_SOURCE_DIR) / "fuzz" / "corpus" / "replay" / "versus_format3.replay");
  for (const fs::path& file : files) {
    EXPECT_EQ(RunCommand("APPDATA=" + (folder / "other").string() + " " + Binary() +
                         " --headless --replay " + file.string()),
              0)
        << file;
  }
  fs::remove_all(folder);
}

}  // namespace
}  // namespace plodix
