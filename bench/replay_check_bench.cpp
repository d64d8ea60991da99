// A replay checked by the game binary against the binary's cheapest run.
// The benchmark first records a ten-minute versus game (36,000 frames, both
// sides played by the computer at its hard level, stepped here with nothing
// shown) into a replay file; each iteration then spawns `plodix --version`
// and `plodix --headless --replay FILE` one after the other, so both see the
// same machine load, and times each from just before the spawn to its exit.
// The iteration time is the replay check's wall time. Counters (averages):
//   version_ms, check_ms   wall time of each run
//   wall_ratio             check_ms / version_ms, per iteration
//   version_cpu_ms, check_cpu_ms, cpu_ratio   the CPU time of each child
//                          (steadier than wall time on a busy machine)
//   version_kb, check_kb   peak resident memory of each child (the largest)
//   extra_kb               check_kb - version_kb
// The aim: wall_ratio at most 1.5 and extra_kb at most 4096. Run with
// repetitions on a shared machine and read the medians.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "app/state.h"
#include "game/action_feed.h"
#include "game/player.h"
#include "game/player_kind.h"
#include "game/records.h"
#include "platform/random.h"
#include "platform/scripted_devices.h"
#include "platform/silent_services.h"
#include "replay/replay_feeds.h"
#include "screens/game_screen.h"

extern char** environ;

namespace plodix {
namespace {

constexpr int kTenMinutes = 36000;  // frames at 60 a second

long long NowNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// Records a versus game of kTenMinutes frames in folder, both sides played
// by the computer; the replay's path, empty when none was written.
std::string RecordTenMinuteVersus(const std::string& folder) {
  ResetAllState();
  static ScriptedClock clock;
  static ScriptedKeyboard keyboard;
  static ScriptedPads pads;
  static SeededRandom random(7);
  SetPlatform(WithScriptedInput(SilentPlatform(), &clock, &keyboard, &pads, &random));
  SetGameShown(false);
  SetRecordsEnabled(false);
  PlayerKinds = {PlayerKind::kHard, PlayerKind::kHard};
  GameMode = kModeVersus;
  ReplayRecorder recorder(PLODIX_VERSION);
  recorder.folder = folder;
  AddActionFeed(&recorder, kFeedObserver);
  clock.now = 1000;
  NewGame();
  for (int frame = 0; frame < kTenMinutes; ++frame) {
    clock.now += frame % 3 == 0 ? 17 : 16;
    GameScreen();
  }
  LeaveGameScreen();  // the recorder saves the game
  RemoveActionFeed(&recorder);
  ResetAllState();
  return recorder.lastSaved();
}

struct Folder {
  std::string work, replay;
  Folder() {
    char dir[] = "/tmp/plodix-replay-check-XXXXXX";
    work = mkdtemp(dir) ? dir : "";
    if (!work.empty()) replay = RecordTenMinuteVersus(work + "/Replays");
  }
  ~Folder() {
    std::error_code ec;
    if (!work.empty()) std::filesystem::remove_all(work, ec);
  }
};

struct Child {
  int exitCode = -1;
  long long wallNs = 0, cpuNs = 0;
  long peakKb = 0;
};

// Spawns the game with args (output to /dev/null, APPDATA in the work
// folder) and waits for it.
Child Spawn(const Folder& folder, std::vector<std::string> args) {
  std::vector<std::string> env = {"APPDATA=" + folder.work};
  for (char** e = environ; *e; ++e) {
    const std::string s = *e;
    if (s.rfind("APPDATA=", 0) != 0) env.push_back(s);
  }
  std::vector<char*> envp;
  for (std::string& s : env) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::string game = PLODIX_GAME_PATH;
  std::vector<char*> argv{game.data()};
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", 1, 0);  // O_WRONLY
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", 1, 0);
  Child child;
  const long long start = NowNs();
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, game.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return child;
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return child;
  child.wallNs = NowNs() - start;
  child.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  child.peakKb = usage.ru_maxrss;
  child.cpuNs = (static_cast<long long>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000 +
                 usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) *
                1000;
  return child;
}

void BM_TenMinuteReplayCheckAgainstVersion(benchmark::State& state) {
  static Folder folder;
  if (folder.replay.empty()) {
    state.SkipWithError("no replay was recorded");
    return;
  }
  double versionMs = 0, checkMs = 0, versionCpu = 0, checkCpu = 0, wallRatio = 0, cpuRatio = 0;
  long versionKb = 0, checkKb = 0;
  for (auto _ : state) {
    const Child version = Spawn(folder, {"--version"});
    const Child check = Spawn(folder, {"--headless", "--replay", folder.replay});
    if (version.exitCode != 0 || check.exitCode != 0) {
      state.SkipWithError("a run failed (is the game built? did the replay diverge?)");
      return;
    }
    state.SetIterationTime(static_cast<double>(check.wallNs) / 1e9);
    versionMs += static_cast<double>(version.wallNs) / 1e6;
    checkMs += static_cast<double>(check.wallNs) / 1e6;
    versionCpu += static_cast<double>(version.cpuNs) / 1e6;
    checkCpu += static_cast<double>(check.cpuNs) / 1e6;
    wallRatio += static_cast<double>(check.wallNs) / static_cast<double>(std::max(1LL, version.wallNs));
    cpuRatio += static_cast<double>(check.cpuNs) / static_cast<double>(std::max(1LL, version.cpuNs));
    versionKb = std::max(versionKb, version.peakKb);
    checkKb = std::max(checkKb, check.peakKb);
  }
  using benchmark::Counter;
  state.counters["version_ms"] = Counter(versionMs, Counter::kAvgIterations);
  state.counters["check_ms"] = Counter(checkMs, Counter::kAvgIterations);
  state.counters["wall_ratio"] = Counter(wallRatio, Counter::kAvgIterations);
  state.counters["version_cpu_ms"] = Counter(versionCpu, Counter::kAvgIterations);
  state.counters["check_cpu_ms"] = Counter(checkCpu, Counter::kAvgIterations);
  state.counters["cpu_ratio"] = Counter(cpuRatio, Counter::kAvgIterations);
  state.counters["version_kb"] = static_cast<double>(versionKb);
  state.counters["check_kb"] = static_cast<double>(checkKb);
  state.counters["extra_kb"] = static_cast<double>(checkKb - versionKb);
}
BENCHMARK(BM_TenMinuteReplayCheckAgainstVersion)
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace plodix

BENCHMARK_MAIN();
