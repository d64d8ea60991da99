// How well the computer player plays: whole games on the virtual 60 Hz clock
// with the real media and a recording renderer, as fast as the machine
// allows. Solo: each level plays seeds 1..N for a fixed stretch of game time
// (five minutes by default), and the lines cleared are reported per seed,
// with the median and the worst. Versus: hard against easy and normal
// against easy on the same seeds, each game played until one side loses (at
// most twenty minutes of game time); the wins are counted.
//
//   strength [--seeds N] [--seconds S] [--solo-only | --versus-only] [--check]
//
// With --check the exit code is 1 when a target is missed: median lines at
// hard at least 120 and at normal at least 60; hard wins at least 9 of 10
// against easy, normal at least 7 of 10.
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string_view>
#include <vector>

#include "app/app.h"
#include "app/match_result.h"
#include "app/state.h"
#include "game/player.h"
#include "game/player_kind.h"
#include "media/media.h"
#include "platform/files.h"
#include "platform/random.h"
#include "platform/silent_services.h"
#include "screens/game_screen.h"
#include "support/fake_platform.h"

namespace plodix {
namespace {

class QuietAudio : public Audio {
 public:
  SoundId Load(const std::string&) override { return ++loaded_; }
  void SetVolume(SoundId, int) override {}
  void Play(SoundId, bool) override {}
  void Stop(SoundId) override {}

 private:
  SoundId loaded_ = 0;
};

struct Rig {
  FakeClock clock;
  FakeKeyboard keyboard;
  FakePads pads;
  SeededRandom random{1};
  QuietAudio audio;
  FakeWindow window;
  RecordingRenderBackend recording;
  std::int64_t frame = 0;
};

void Step(Rig& rig) {
  ++rig.frame;
  rig.clock.now = (rig.frame * 1000 + 30) / 60;
  RunFrame();
}

void StartGame(Rig& rig, std::uint64_t seed, int mode, PlayerKind one, PlayerKind two) {
  rig.random.Seed(seed);
  PlayerKinds[0] = one;
  PlayerKinds[1] = two;
  GameMode = mode;
  AppState = kAppGame;
  NewGame();
}


struct SoloResult {
  std::int64_t lines;
  bool toppedOut;
};

SoloResult PlaySolo(Rig& rig, std::uint64_t seed, PlayerKind kind, int seconds) {
  StartGame(rig, seed, kModeSolo, kind, PlayerKind::kHuman);
  const std::int64_t end = rig.frame + static_cast<std::int64_t>(seconds) * 60;
  bool lost = false;
  while (rig.frame < end) {
    Step(rig);
    if (GameState == kStateGameOver) {
      lost = true;
      break;
    }
  }
  return {Player1.lines, lost};
}

// 1 or 2, 0 when nobody lost in time.
int PlayVersus(Rig& rig, std::uint64_t seed, PlayerKind one, PlayerKind two) {
  StartGame(rig, seed, kModeVersus, one, two);
  const std::int64_t end = rig.frame + 20 * 60 * 60;
  while (rig.frame < end && MatchWinner() == 0) Step(rig);
  return MatchWinner();
}

bool ParseNumber(std::string_view s, int* out) {
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), *out);
  return !s.empty() && ec == std::errc() && end == s.data() + s.size();
}

int Run(int argc, char** argv) {
  int seeds = 10, seconds = 300;
  bool solo = true, versus = true, check = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--seeds" && i + 1 < argc && ParseNumber(argv[i + 1], &seeds)) {
      ++i;
    } else if (arg == "--seconds" && i + 1 < argc && ParseNumber(argv[i + 1], &seconds)) {
      ++i;
    } else if (arg == "--solo-only") {
      versus = false;
    } else if (arg == "--versus-only") {
      solo = false;
    } else if (arg == "--check") {
      check = true;
    } else {
      std::fprintf(stderr,
                   "usage: strength [--seeds N] [--seconds S] [--solo-only | --versus-only] "
                   "[--check]\n");
      return 2;
    }
  }
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::exists("Media/Sheet.png", ec)) {
    const fs::path exeFolder = ExecutableFolder();
    if (!exeFolder.empty() && chdir(exeFolder.parent_path().c_str()) != 0) std::perror("chdir");
  }
  char folder[] = "/tmp/plodix-strength-XXXXXX";
  if (mkdtemp(folder)) setenv("APPDATA", folder, 1);

  static Rig rig;
  rig.recording.keepCalls = false;
  SetPlatform({&rig.clock, &rig.random, &rig.keyboard, &rig.pads, &rig.audio, &rig.window,
               &rig.recording, SilentPlatform().budget});
  ResetAllState();
  SetExitHandler([] {});
  StartUp();
  if (!CellSprites[0]) {
    std::fprintf(stderr, "strength: media missing (run from the build folder)\n");
    return 1;
  }

  bool ok = true;
  const std::clock_t started = std::clock();
  if (solo) {
    for (PlayerKind kind : {PlayerKind::kEasy, PlayerKind::kNormal, PlayerKind::kHard}) {
      std::vector<std::int64_t> lines;
      std::printf("solo %-6s", std::string(PlayerKindName(kind)).c_str());
      for (int seed = 1; seed <= seeds; ++seed) {
        const SoloResult r = PlaySolo(rig, static_cast<std::uint64_t>(seed), kind, seconds);
        lines.push_back(r.lines);
        std::printf(" %lld%s", static_cast<long long>(r.lines), r.toppedOut ? "x" : "");
        std::fflush(stdout);
      }
      std::vector<std::int64_t> sorted = lines;
      std::sort(sorted.begin(), sorted.end());
      const std::size_t n = sorted.size();
      const double median =
          n % 2 ? static_cast<double>(sorted[n / 2])
                : static_cast<double>(sorted[n / 2 - 1] + sorted[n / 2]) / 2.0;
      std::printf("  median %.1f, worst %lld\n", median, static_cast<long long>(sorted.front()));
      if (kind == PlayerKind::kHard && median < 120) ok = false;
      if (kind == PlayerKind::kNormal && median < 60) ok = false;
    }
    std::printf("(x: the game was lost before the time was up)\n");
  }
  if (versus) {
    const std::pair<PlayerKind, int> pairs[] = {{PlayerKind::kHard, 9}, {PlayerKind::kNormal, 7}};
    for (const auto& [kind, needed] : pairs) {
      int wins = 0, undecided = 0;
      std::printf("versus %s (player 1) against easy:", std::string(PlayerKindName(kind)).c_str());
      for (int seed = 1; seed <= seeds; ++seed) {
        const int winner = PlayVersus(rig, static_cast<std::uint64_t>(seed), kind, PlayerKind::kEasy);
        wins += winner == 1;
        undecided += winner == 0;
        std::printf(" %c", winner == 1 ? 'W' : winner == 2 ? 'L' : '-');
        std::fflush(stdout);
      }
      std::printf("  %d of %d won (%d undecided)\n", wins, seeds, undecided);
      if (seeds == 10 && wins < needed) ok = false;
    }
  }
  std::printf("CPU %.1f s\n", static_cast<double>(std::clock() - started) / CLOCKS_PER_SEC);
  fs::remove_all(folder, ec);
  return check && !ok ? 1 : 0;
}

}  // namespace
}  // namespace plodix

int main(int argc, char** argv) { return plodix::Run(argc, argv); }
