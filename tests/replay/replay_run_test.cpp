// Replays played by the real binary: how each kind of replay ends (exit
// code, and where it matters how long it took and how much memory it held),
// what a watched replay does while paused, and which files the recorder
// prunes.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/resource.h>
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

#include "game/player.h"
#include "replay/replay_feeds.h"
#include "replay/replay_file.h"
#include "platform/key_codes.h"

namespace plodix {
namespace {

namespace fs = std::filesystem;

std::string Binary() { return std::string(PLODIX_BINARY_DIR) + "/plodix"; }

struct GameRun {
  int exitCode = -1;  // -1: killed (the time bound ran out)
  long peakKb = 0;  // the child's peak resident memory
  std::string err;
};

// Runs the game from the build folder with APPDATA=appData and the given
// arguments and extra environment; a run still going after 60 s is killed.
GameRun RunGame(const fs::path& appData, const std::vector<std::string>& args,
            const std::vector<std::string>& env = {}) {
  const fs::path errFile = appData / "stderr.txt";
  fs::create_directories(appData);
  std::string binary = Binary();
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("APPDATA", appData.c_str(), 1);
    for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
    if (!std::freopen(errFile.c_str(), "w", stderr) || !std::freopen("/dev/null", "w", stdout) ||
        chdir(PLODIX_BINARY_DIR) != 0) {
      _exit(127);
    }
    alarm(60);  // kept across exec: a run that never ends is killed
    std::vector<char*> argv{binary.data()};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  GameRun run;
  int status = 0;
  rusage usage{};
  if (pid > 0 && wait4(pid, &status, 0, &usage) == pid) {
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.peakKb = usage.ru_maxrss;
  }
  std::ifstream in(errFile, std::ios::binary);
  run.err.assign(std::istreambuf_iterator<char>(in), {});
  return run;
}

fs::path TempFolder(const std::string& name) {
  const fs::path folder = fs::temp_directory_path() / (name + "-" + std::to_string(getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

nlohmann::json ReadJson(const fs::path& path) {
  std::ifstream in(path);
  return nlohmann::json::parse(in, nullptr, false);
}

// DirectInput codes of the keys the scripts press.
constexpr int kEscape = kKeyEscape, kReturn = kKeyReturn, kHardDrop = kKeyO, kSoftDrop = kKeyL,
              kHold = kKeySpace;

std::string Tap(int ms, int code) {
  return std::to_string(ms) + " key down " + std::to_string(code) + "\n" + std::to_string(ms + 50) +
         " key up " + std::to_string(code) + "\n";
}

// Past the title into a solo game (its countdown starts at about 700 ms).
std::string StartSolo() { return Tap(0, kEscape) + Tap(600, kReturn); }
// The same into a versus game.
std::string StartVersus() { return Tap(0, kEscape) + Tap(300, kKeyDown) + Tap(600, kReturn); }

// Records one game played by script; the replay it left (the longest, where
// a restart or a rematch began another).
Replay Record(const fs::path& folder, const std::string& name, const std::string& script) {
  const fs::path appData = folder / name;
  const fs::path scriptFile = folder / (name + ".script");
  std::ofstream(scriptFile) << script;
  const GameRun run = RunGame(appData, {"--headless", "--fast", "--seed", "5", "--script", scriptFile.string()});
  EXPECT_EQ(run.exitCode, 0) << name << ": " << run.err;
  Replay replay;
  std::string error;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(appData / "Plodix" / "Replays", ec)) {
    Replay read;
    EXPECT_TRUE(ReadReplayFile(entry.path().string(), &read, &error)) << error;
    if (read.frames.size() > replay.frames.size()) replay = std::move(read);
  }
  EXPECT_FALSE(replay.frames.empty()) << name;
  return replay;
}

fs::path Write(const fs::path& folder, const std::string& name, const std::string& bytes) {
  const fs::path path = folder / name;
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

// Each way a played-back replay can end, through the real binary. Every run
// is bounded (killed after 60 s), so a playback that never ends fails.
TEST(ReplayRun, EachWayOfEndingGivesItsExitCode) {
  if (!fs::exists(Binary())) GTEST_SKIP() << "the game is not built";
  const fs::path folder = TempFolder("plodix-replay-run");

  // Left for the main menu from the pause menu ("Restart", "Main menu").
  const Replay pauseToMenu = Record(folder, "pause-menu",
                                    StartSolo() + Tap(3500, kHardDrop) + Tap(4000, kEscape) +
                                        Tap(4300, kSoftDrop) + Tap(4500, kSoftDrop) + Tap(4800, kHold) +
                                        "5600 dump " + (folder / "pause-menu.json").string() + "\n");
  EXPECT_EQ(ReadJson(folder / "pause-menu.json")["AppState"], 1) << "the recorded game was left";
  // Topped out by hard drops, then "Main menu" on the game-over menu.
  std::string drops;
  for (int ms = 3000; ms < 9000; ms += 200) drops += Tap(ms, kHardDrop);
  const Replay overToMenu = Record(folder, "over-menu",
                                   StartSolo() + drops + Tap(11000, kSoftDrop) + Tap(11300, kHold) +
                                       "12000 dump " + (folder / "over-menu.json").string() + "\n");
  EXPECT_EQ(ReadJson(folder / "over-menu.json")["AppState"], 1) << "the recorded game was left";
  // "Exit" from the pause menu.
  const Replay pauseExit = Record(folder, "pause-exit",
                                  StartSolo() + Tap(3500, kHardDrop) + Tap(4000, kEscape) +
                                      Tap(4300, kSoftDrop) + Tap(4500, kSoftDrop) + Tap(4700, kSoftDrop) +
                                      Tap(5000, kHold) + "9000 quit\n");

  // A versus game paused and resumed, topped out by player 1, then
  // "Rematch"; and one left by "Restart" from the pause menu.
  const Replay rematch = Record(folder, "rematch",
                                StartVersus() + Tap(3500, kEscape) + Tap(3800, kHold) + drops +
                                    Tap(11000, kHold) + "12000 quit\n");
  const Replay restart = Record(folder, "restart",
                                StartVersus() + Tap(3500, kHardDrop) + Tap(4000, kEscape) +
                                    Tap(4300, kSoftDrop) + Tap(4600, kHold) + "5500 quit\n");
  EXPECT_EQ(rematch.mode, kModeVersus);
  EXPECT_EQ(restart.mode, kModeVersus);

  // Idle frames after the recorded "Main menu": the game is left before the
  // replay's end, so it went another way.
  Replay leftEarly = pauseToMenu;
  leftEarly.frames.insert(leftEarly.frames.end(), 100, ReplayFrame{17, {0, 0}});
  leftEarly.digests.resize((leftEarly.frames.size() + kReplayDigestEvery - 1) / kReplayDigestEvery);
  Replay finalDiffers = pauseExit;
  finalDiffers.finalDigest ^= 1;
  Replay secondDigestDiffers = pauseToMenu;
  secondDigestDiffers.digests[1] ^= 1;
  // A day's frames in one run, every digest wrong: stopped at the first (the
  // script's dump at 2 s is never written).
  const std::string huge = [&pauseToMenu] {
    Replay r = pauseToMenu;
    r.frames.assign(kReplayMaxFrames - 1, ReplayFrame{17, {0, 0}});
    r.digests.assign((r.frames.size() + kReplayDigestEvery - 1) / kReplayDigestEvery, 0);
    return EncodeReplay(r);
  }();
  Replay fewDigests = pauseToMenu;
  fewDigests.digests.pop_back();
  Replay startOverflows = pauseToMenu;
  startOverflows.startMs = INT64_MAX - 100;
  Replay stepsOverflow = pauseToMenu;
  stepsOverflow.startMs = kReplayMaxClockMs - 1000;
  Replay hostileVersion = pauseToMenu;
  hostileVersion.gameVersion = std::string("\x1b[2J\x07" "evil\0tail", 14);

  // A script that outlasts every replay here: the run takes the full media
  // path and still ends with the replay.
  const fs::path longScript = folder / "long.script";
  std::ofstream(longScript) << "3600000 quit\n";
  const fs::path dumpScript = folder / "dump.script";
  std::ofstream(dumpScript) << "100 dump " << (folder / "played.json").string() << "\n"
                            << "2000 dump " << (folder / "late.json").string() << "\n";
  // Over the size bound: a sparse file, which must not be read.
  const fs::path big = Write(folder, "big.replay", EncodeReplay(pauseToMenu));
  fs::resize_file(big, kReplayMaxBytes + (1 << 20));

  const struct Case {
    const char* name;
    fs::path file;
    int exitCode;
    const char* message;  // a part of stderr, or empty
    std::vector<std::string> extra;
    long maxExtraKb;    // the peak memory above a refused empty file's; 0: not checked
  } cases[] = {
      {"main menu from pause", Write(folder, "a.replay", EncodeReplay(pauseToMenu)), 0, "", {}, 0},
      {"main menu from game over", Write(folder, "b.replay", EncodeReplay(overToMenu)), 0, "", {}, 0},
      {"exit from pause", Write(folder, "c.replay", EncodeReplay(pauseExit)), 0, "", {}, 0},
      {"versus rematch after a pause", Write(folder, "l.replay", EncodeReplay(rematch)), 0, "", {}, 0},
      {"versus restart", Write(folder, "m.replay", EncodeReplay(restart)), 0, "", {}, 0},
      {"main menu before the replay's end", Write(folder, "k.replay", EncodeReplay(leftEarly)), 3,
       "diverged at frame", {}, 0},
      {"exit after the last digest differed", Write(folder, "d.replay", EncodeReplay(finalDiffers)), 3,
       "diverged at frame", {}, 0},
      {"a script's run after a digest differed", Write(folder, "e.replay", EncodeReplay(secondDigestDiffers)),
       3, "diverged at frame 60 ", {"--script", dumpScript.string()}, 0},
      {"a day of frames with wrong digests", Write(folder, "f.replay", huge), 3,
       "diverged at frame 0 ", {"--script", dumpScript.string()}, 0},
      {"a digest missing", Write(folder, "g.replay", EncodeReplay(fewDigests)), 2, "not a readable replay",
       {}, 0},
      {"start clock near the top", Write(folder, "h.replay", EncodeReplay(startOverflows)), 2,
       "start clock out of range", {}, 0},
      {"clock steps past the top", Write(folder, "i.replay", EncodeReplay(stepsOverflow)), 2,
       "clock readings out of range", {}, 0},
      {"over the size bound", big, 2, "too large", {}, 8 * 1024},
      {"control characters in the version", Write(folder, "j.replay", EncodeReplay(hostileVersion)), 2,
       "version \\x1b[2J\\x07evil, this", {}, 0},
  };
  // The child's peak counts the pages it shares with this process at the
  // fork, so memory is measured against a run that reads nothing.
  const GameRun empty = RunGame(folder / "play", {"--headless", "--replay", Write(folder, "empty", "").string()});
  ASSERT_EQ(empty.exitCode, 2);
  // The player's own settings, which no playback may change.
  const std::string own = "Width = 1280\nHeight = 720\nRepeatDelay = 150\n";
  fs::create_directories(folder / "play" / "Plodix");
  std::ofstream(folder / "play" / "Plodix" / "Settings.ini", std::ios::binary) << own;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(folder / "late.json");
    std::vector<std::string> args{"--headless", "--fast", "--replay", c.file.string()};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const GameRun run = RunGame(folder / "play", args);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    if (*c.message) {
      EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
    if (c.exitCode == 3) {
      // Then every field of its match by name: what a replay of digests
      // can tell of where it parted.
      EXPECT_NE(run.err.find("the match at frame "), std::string::npos) << run.err;
      EXPECT_NE(run.err.find("\"player1\":{\"attackOut\":"), std::string::npos) << run.err;
    }
    if (c.maxExtraKb > 0) {
      EXPECT_LT(run.peakKb, empty.peakKb + c.maxExtraKb);
    }
    for (const char bad : {'\x1b', '\x07', '\0'}) {
      EXPECT_EQ(run.err.find(bad), std::string::npos) << "raw control character " << int(bad);
    }
    EXPECT_EQ(run.err.find("tail"), std::string::npos) << "printed past a NUL";
    EXPECT_FALSE(fs::exists(folder / "late.json")) << "ran on after the divergence";
    // Checked without a script the game is never shown and no media loads;
    // with one it is drawn: the verdict is the same either way.
    std::vector<std::string> other{"--headless", "--fast", "--replay", c.file.string()};
    if (c.extra.empty()) other.insert(other.end(), {"--script", longScript.string()});
    const GameRun twin = RunGame(folder / "play", other);
    EXPECT_EQ(twin.exitCode, run.exitCode) << twin.err;
    EXPECT_EQ(twin.err, run.err);
  }
  EXPECT_FALSE(fs::exists(folder / "play" / "Plodix" / "Replays")) << "playback records nothing";
  EXPECT_FALSE(fs::exists(folder / "play" / "Plodix" / "Records.json")) << "a solo game over counted";
  std::ifstream in(folder / "play" / "Plodix" / "Settings.ini", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), own);
  fs::remove_all(folder);
}

// libpng's simple reader: the picture as RGBA, empty when unreadable.
std::vector<std::uint8_t> ReadPng(const fs::path& path, int* width) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  std::vector<std::uint8_t> pixels;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return pixels;
  image.format = PNG_FORMAT_RGBA;
  pixels.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) pixels.clear();
  *width = static_cast<int>(image.width);
  png_image_free(&image);
  return pixels;
}

// White pixels of the band where the pause title stands.
int TitleBandWhite(const fs::path& shot) {
  int width = 0;
  const std::vector<std::uint8_t> rgba = ReadPng(shot, &width);
  int white = 0;
  for (int y = 10; y < 90 && !rgba.empty(); ++y) {
    for (int x = 381; x < 900; ++x) {
      const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
      white += p[0] > 240 && p[1] > 240 && p[2] > 240;
    }
  }
  return white;
}

// A replay watched in a window (scripted keys, a window nobody sees): paused
// while the recorded player holds the soft drop, nothing moves and the pause
// title shows; going on, the replay ends as recorded.
TEST(ReplayRun, APausedWindowReplayStandsStill) {
  if (!fs::exists(Binary())) GTEST_SKIP() << "the game is not built";
  const fs::path folder = TempFolder("plodix-replay-pause");
  // A hard drop, then the soft drop held: the next piece falls a row a frame.
  const Replay held = Record(folder, "held", StartSolo() + Tap(3500, kHardDrop) +
                                                 "3550 key down 38\n9000 key up 38\n9500 quit\n");
  const fs::path file = Write(folder, "held.replay", EncodeReplay(held));
  const std::string at = (folder / "").string();
  const long long end = static_cast<long long>(held.frames.size()) * 1000 / 60 + 3000;
  std::ofstream(folder / "watch.script")
      // Paused while the piece is half-way down (the replay's frame 0 is the
      // recording's at about 617 ms).
      << "3000 screenshot " << at << "before.png\n" << Tap(3050, kEscape)
      << "3067 dump " << at << "a.json\n3200 screenshot " << at << "paused.png\n"
      << "4000 dump " << at << "b.json\n" << Tap(4600, kHold)
      << end << " dump " << at << "end.json\n" << end + 100 << " quit\n";
  const GameRun run = RunGame(folder / "watch", {"--fast", "--replay", file.string(), "--script",
                                             (folder / "watch.script").string()},
                          {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const nlohmann::json a = ReadJson(folder / "a.json"), b = ReadJson(folder / "b.json");
  const nlohmann::json last = ReadJson(folder / "end.json");
  ASSERT_FALSE(a.is_discarded() || b.is_discarded() || last.is_discarded());
  EXPECT_EQ(a["Player1"]["pieceY"], b["Player1"]["pieceY"]);
  EXPECT_LT(b["Player1"]["pieceY"].get<int>(), 15) << "paused when the piece had landed";
  EXPECT_EQ(a["Replay"]["paused"], 1);
  EXPECT_EQ(a["Replay"]["frame"], b["Replay"]["frame"]);
  EXPECT_EQ(a["Player1"], b["Player1"]) << "the paused game moved";
  EXPECT_EQ(a["GameState"], 0) << "the replay's pause is not the game's";
  EXPECT_GT(TitleBandWhite(folder / "paused.png"), TitleBandWhite(folder / "before.png") + 200)
      << "no pause title";
  EXPECT_EQ(last["Replay"]["frame"], held.frames.size());
  EXPECT_EQ(last["Replay"]["divergedAt"], -1) << "the replay went another way after the pause";

  // Escape while paused leaves for the main menu; from there the player's
  // own settings are in force again, and leaving the game-settings page
  // saves nothing of the replay's.
  const fs::path settings = folder / "menu" / "Plodix" / "Settings.ini";
  fs::create_directories(settings.parent_path());
  const std::string own = "Width = 1280\nHeight = 720\nFullScreen = 0\nRepeatDelay = 200\nHandling = 1\n";
  std::ofstream(settings, std::ios::binary) << own;
  constexpr int kDown = kKeyDown;
  std::ofstream(folder / "menu.script")
      << Tap(500, kEscape) << Tap(800, kEscape) << Tap(1500, kDown) << Tap(1800, kDown)
      << Tap(2100, kReturn) << Tap(2500, kDown) << Tap(2800, kDown) << Tap(3100, kDown)
      << Tap(3400, kReturn) << "3800 dump " << at << "page.json\n" << Tap(4000, kEscape)
      << "4400 dump " << at << "left.json\n4500 quit\n";
  ASSERT_EQ(RunGame(folder / "menu", {"--fast", "--replay", file.string(), "--script",
                                      (folder / "menu.script").string()},
                    {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"})
                .exitCode,
            0);
  const nlohmann::json page = ReadJson(folder / "page.json"), left = ReadJson(folder / "left.json");
  EXPECT_EQ(page["GameSettingsOpen"], 1) << "not on the game-settings page";
  EXPECT_EQ(page["RepeatDelay"], 200);
  EXPECT_EQ(page["Handling"], 1);
  EXPECT_EQ(left["GameSettingsOpen"], 0);
  std::ifstream in(settings, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), own) << "Settings.ini was rewritten";
  EXPECT_FALSE(fs::exists(settings.parent_path() / "Records.json"));
  fs::remove_all(folder);
}

// The recorder keeps the newest 50 of its own regular files by name: a new
// replay beside 50 dated in the future survives, links named like replays
// and their targets are left alone.
TEST(ReplayRun, PruningTakesOnlyTheRecordersOwnOldestFiles) {
  if (!fs::exists(Binary())) GTEST_SKIP() << "the game is not built";
  const fs::path folder = TempFolder("plodix-replay-prune");
  const fs::path replays = folder / "game" / "Plodix" / "Replays";
  fs::create_directories(replays);
  for (int i = 0; i < 50; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "replay-29990101-0000%02d.replay", i);
    std::ofstream(replays / name) << "future";
    fs::last_write_time(replays / name, fs::file_time_type::clock::now() + std::chrono::hours(24 * 365));
  }
  std::ofstream(folder / "target") << "mine";
  fs::create_symlink(folder / "target", replays / "replay-19990101-000000.replay");
  std::ofstream(folder / "game.script") << StartSolo() << "3000 quit\n";
  ASSERT_EQ(RunGame(folder / "game", {"--headless", "--fast", "--script", (folder / "game.script").string()})
                .exitCode,
            0);
  int future = 0, fresh = 0;
  for (const auto& entry : fs::directory_iterator(replays)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("replay-2999", 0) == 0) ++future;
    else if (name.rfind("replay-1999", 0) != 0) ++fresh;
  }
  EXPECT_EQ(fresh, 1) << "the replay just written was removed";
  EXPECT_EQ(future, 49);
  EXPECT_TRUE(fs::is_symlink(replays / "replay-19990101-000000.replay"));
  EXPECT_TRUE(fs::exists(folder / "target"));
  fs::remove_all(folder);
}

}  // namespace
}  // namespace plodix
