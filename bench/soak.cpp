// Endurance run: the whole game on a virtual 60 Hz clock, played by random
// input for a given number of frames as fast as the machine allows. The input
// drives the menus too: solo and versus games are started, paused, resumed,
// restarted, rematched and left for the main menu; the options and credits
// screens are visited. It never chooses "Exit" and never asks to close the
// window.
//
//   soak [FRAMES] [--seed N] [--sdl] [--quiet]
//
// FRAMES defaults to 216000 (one hour of game time). --sdl draws through
// SDL's software renderer (headless) instead of the recording backend. The
// media come from Media/ in the current directory (else the build folder,
// the parent of this program's folder); settings go to a fresh temporary
// folder.
//
// Memory is sampled every 600 frames: resident set size and the bytes the
// allocator hands out. After a warm-up (a tenth of the run, at most five
// minutes of game time) neither may grow by more than 1 MiB. Exit code 0 when
// the run ends well, 1 when memory grew, "Exit" was reached or a kind of menu
// move never happened in a run long enough to expect it, 2 for bad options.
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>

#include "app/app.h"
#include "app/state.h"
#include "game/player.h"
#include "input/actions.h"
#include "support/fake_platform.h"
#include "platform/files.h"
#include "media/media.h"
#include "platform/sdl_platform.h"
#include "platform/silent_services.h"
#include "screens/main_menu.h"
#include "screens/options.h"

namespace plodix {
namespace {

// Sounds that are remembered by path and played into nothing: the run keeps
// no growing record of what played.
class CountingAudio : public Audio {
 public:
  SoundId Load(const std::string&) override { return ++loaded_; }
  void SetVolume(SoundId, int) override {}
  void Play(SoundId, bool) override { ++plays; }
  void Stop(SoundId) override {}
  long long plays = 0;

 private:
  SoundId loaded_ = 0;
};

// DirectInput codes of the default bindings.
constexpr int kP1Up = kKeyO, kP1Down = kKeyL, kP1Left = kKeyK, kP1Right = kKeySemicolon,
              kP1Cw = kKeyW, kP1Acw = kKeyQ, kP1Hold = kKeySpace;
constexpr int kP2Up = kKeyUp, kP2Down = kKeyDown, kP2Left = kKeyLeft, kP2Right = kKeyRight,
              kP2Cw = kKeyNumpad8, kP2Acw = kKeyNumpad7, kP2Hold = kKeyNumpad9;

struct Counts {
  long long soloGames = 0, versusGames = 0, pauses = 0, resumes = 0, restarts = 0, rematches = 0,
            mainMenus = 0, gameOvers = 0, options = 0, credits = 0, padToggles = 0;
};

// Random player: holds one choice of keys for a few frames, then lets go of
// everything for a frame or two (so every latch opens again) and chooses
// anew from what the screen shows. In a menu it holds one key at a time and
// confirms only when the cursor is on the entry it aims at, never "Exit".
class RandomPlayer {
 public:
  RandomPlayer(std::uint64_t seed, FakeKeyboard* keys, FakePads* pads, Counts* counts)
      : rng_(seed), keys_(keys), pads_(pads), counts_(counts) {}

  void BeforeFrame() {
    if (hold_ > 0) {
      --hold_;
      return;
    }
    if (!released_) {
      keys_->ReleaseAll();
      pads_->state[0] = PadState{};
      released_ = true;
      hold_ = Pick(0, 1);
      return;
    }
    released_ = false;
    Choose();
  }

 private:
  int Pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  bool Chance(int percent) { return Pick(1, 100) <= percent; }
  void Press(int code, int frames) {
    keys_->Press(code);
    hold_ = frames;
  }

  // Moves the cursor towards target or confirms there.
  void MenuStep(std::int64_t cursor, std::int64_t target, int up, int down, int confirm) {
    if (cursor < target) {
      Press(down, Pick(0, 3));
    } else if (cursor > target) {
      Press(up, Pick(0, 3));
    } else {
      Press(confirm, Pick(0, 3));
    }
  }

  void Choose() {
    switch (AppState) {
      case kAppTitle:
        if (Chance(5)) Press(Chance(50) ? kKeyEscape : kKeyReturn, Pick(0, 2));
        break;
      case kAppMainMenu: {
        if (menuTarget_ < 0 || menuTarget_ > 3) {
          const int r = Pick(1, 100);
          menuTarget_ = r <= 35 ? 0 : r <= 70 ? 1 : r <= 85 ? 2 : 3;
        }
        if (MainMenuIndex == menuTarget_) {
          menuTarget_ = -1;
          Press(kKeyReturn, Pick(0, 3));
        } else {
          MenuStep(MainMenuIndex, menuTarget_, Chance(50) ? kP1Up : kP2Up,
                   Chance(50) ? kP1Down : kP2Down, kKeyReturn);
        }
        break;
      }
      case kAppOptions: {
        // Mostly back to the main menu; sometimes a choice changes first.
        const std::int64_t target = Chance(30) ? Pick(0, 1) : 2;
        MenuStep(OptionsCursor, target, kP1Up, kP1Down, Chance(50) ? kKeyReturn : kKeyQ);
        break;
      }
      case kAppCredits:
        if (Chance(10)) Press(kKeyReturn, Pick(0, 3));
        break;
      case kAppGame:
        ChooseInGame();
        break;
      default:
        break;
    }
  }

  void ChooseInGame() {
    if (GameState == kStatePaused) {
      if (pauseTarget_ < 0) {
        const int r = Pick(1, 100);
        pauseTarget_ = r <= 40 ? 0 : r <= 70 ? 1 : 2;
      }
      if (PauseMenuIndex == pauseTarget_) {
        if (pauseTarget_ == 0 && Chance(50)) {
          Press(kKeyEscape, Pick(0, 3));  // the pause key resumes too
        } else {
          Press(Chance(70) ? kP1Cw : kP1Hold, Pick(0, 3));
        }
        pauseTarget_ = -1;
      } else {
        MenuStep(PauseMenuIndex, pauseTarget_, kP1Up, kP1Down, kP1Cw);
      }
      return;
    }
    if (GameState == kStateGameOver) {
      if (overTarget_ < 0) overTarget_ = Chance(55) ? 0 : 1;
      if (GameOverMenuIndex == overTarget_) {
        overTarget_ = -1;
        Press(Chance(50) ? kP1Cw : kP1Acw, Pick(0, 3));
      } else {
        MenuStep(GameOverMenuIndex, overTarget_, kP1Up, kP1Down, kP1Cw);
      }
      return;
    }
    // Playing or counting down: a chord of each player's keys, sometimes
    // the pad, now and then the pause key.
    if (GameState == kStatePlaying && Chance(1)) {
      Press(kKeyEscape, Pick(0, 2));
      return;
    }
    if (Chance(1)) {
      pads_->connected[0] = !pads_->connected[0];
      ++counts_->padToggles;
    }
    static constexpr int kP1[] = {kP1Up, kP1Down, kP1Left, kP1Right, kP1Cw, kP1Acw, kP1Hold};
    static constexpr int kP2[] = {kP2Up, kP2Down, kP2Left, kP2Right, kP2Cw, kP2Acw, kP2Hold};
    const bool versus = GameMode == kModeVersus;
    for (int p = 0; p < 2; ++p) {
      if (p == 1 && !versus && !Chance(20)) break;
      const int* set = p == 0 ? kP1 : kP2;
      // Hard drops are rarer than moves and turns, so games last a while.
      const int r = Pick(1, 100);
      int key = r <= 4    ? set[0]
                : r <= 24 ? set[1]
                : r <= 44 ? set[2]
                : r <= 64 ? set[3]
                : r <= 79 ? set[4]
                : r <= 89 ? set[5]
                : r <= 93 ? set[6]
                          : -1;
      if (key >= 0) keys_->Press(key);
      if (p == 0 && pads_->connected[0] && Chance(15)) {
        static constexpr std::int32_t kButtons[] = {kPadDpadLeft, kPadDpadRight, kPadDpadDown,
                                                    kPadA, kPadX};
        pads_->state[0].buttons = kButtons[Pick(0, 4)];
        pads_->state[0].thumbLX = static_cast<float>(Pick(-100, 100)) / 100.0f;
      }
    }
    hold_ = Pick(0, 8);
  }

  std::mt19937_64 rng_;
  FakeKeyboard* keys_;
  FakePads* pads_;
  Counts* counts_;
  int hold_ = 0;
  bool released_ = false;
  std::int64_t menuTarget_ = -1;
  int pauseTarget_ = -1;
  int overTarget_ = -1;
};

// Resident set size of this process in bytes.
long long ResidentBytes() {
  long long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%lld %lld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * sysconf(_SC_PAGESIZE);
}

long long HeapBytes() { return static_cast<long long>(mallinfo2().uordblks); }

// Counts what the last frame changed.
void Observe(int lastState, int lastGame, Counts* c) {
  if (AppState != lastState) {
    if (AppState == kAppGame) ++(GameMode == kModeSolo ? c->soloGames : c->versusGames);
    if (AppState == kAppOptions) ++c->options;
    if (AppState == kAppCredits) ++c->credits;
    if (lastState == kAppGame && AppState == kAppMainMenu) ++c->mainMenus;
    return;
  }
  if (AppState != kAppGame || GameState == lastGame) return;
  if (GameState == kStateGameOver) ++c->gameOvers;
  if (GameState == kStatePaused) ++c->pauses;
  if (lastGame == kStatePaused && GameState == kStatePlaying) ++c->resumes;
  if (lastGame == kStatePaused && GameState == kStateFrozen) ++c->restarts;
  if (lastGame == kStateGameOver && GameState == kStateFrozen) ++c->rematches;
}

bool ParseNumber(std::string_view s, std::uint64_t* out) {
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), *out);
  return !s.empty() && ec == std::errc() && end == s.data() + s.size();
}

void PrepareFolders() {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::exists("Media/Sheet.png", ec)) {
    const fs::path exeFolder = ExecutableFolder();
    if (!exeFolder.empty() && chdir(exeFolder.parent_path().c_str()) != 0) std::perror("soak: chdir");
  }
  char folder[] = "/tmp/plodix-soak-XXXXXX";
  if (mkdtemp(folder)) setenv("APPDATA", folder, 1);
}

// Removes the temporary settings folder again.
void RemoveFolders() {
  if (const char* folder = std::getenv("APPDATA")) {
    std::error_code ec;
    if (std::string_view(folder).rfind("/tmp/plodix-soak-", 0) == 0) {
      std::filesystem::remove_all(folder, ec);
    }
  }
}

int Run(int argc, char** argv) {
  std::uint64_t frames = 216000, seed = 1;
  bool sdl = false, quiet = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--seed" && i + 1 < argc) {
      if (!ParseNumber(argv[++i], &seed)) return 2;
    } else if (arg == "--sdl") {
      sdl = true;
    } else if (arg == "--quiet") {
      quiet = true;
    } else if (!ParseNumber(arg, &frames)) {
      std::fprintf(stderr, "usage: soak [FRAMES] [--seed N] [--sdl] [--quiet]\n");
      return 2;
    }
  }
  PrepareFolders();

  FakeClock clock;
  FakeKeyboard keyboard;
  FakePads pads;
  SeededRandom random(seed);
  CountingAudio audio;
  FakeWindow window;
  RecordingRenderBackend recording;
  recording.keepCalls = false;
  if (sdl) {
    SdlOptions options;
    options.headless = true;
    options.frameCap = false;
    if (!StartSdlPlatform(options)) {
      std::fprintf(stderr, "soak: the video system could not start\n");
      return 1;
    }
    SetPlatform(WithScriptedInput(SdlPlatform(), &clock, &keyboard, &pads, &random));
  } else {
    // No limit on decoded media, as in the silent platform.
    SetPlatform({&clock, &random, &keyboard, &pads, &audio, &window, &recording,
                 SilentPlatform().budget});
  }

  ResetAllState();
  bool exitChosen = false;
  SetExitHandler([&exitChosen] { exitChosen = true; });
  StartUp();
  if (!MainFont) std::fprintf(stderr, "soak: warning: media missing, running without them\n");

  Counts counts;
  RandomPlayer player(seed * 0x9E3779B97F4A7C15ull + 1, &keyboard, &pads, &counts);
  const std::uint64_t warmUp = std::min<std::uint64_t>(frames / 10, 18000);
  long long baseRss = 0, baseHeap = 0, maxRss = 0, maxHeap = 0;
  bool baseTaken = false;
  int lastState = AppState;
  int lastGame = GameState;
  std::uint64_t frame = 0;
  for (; frame < frames; ++frame) {
    clock.now = (static_cast<std::int64_t>(frame) * 1000 + 30) / 60;
    player.BeforeFrame();
    if (RunFrame() != FrameResult::kContinue || exitChosen) break;
    Observe(lastState, lastGame, &counts);
    lastGame = GameState;
    lastState = AppState;
    if (frame % 600 == 0 || frame + 1 == frames) {
      const long long rss = ResidentBytes(), heap = HeapBytes();
      if (!baseTaken && frame >= warmUp) {
        baseRss = rss;
        baseHeap = heap;
        baseTaken = true;
      }
      if (frame >= warmUp) {
        maxRss = std::max(maxRss, rss);
        maxHeap = std::max(maxHeap, heap);
      }
      if (!quiet && frame % 36000 == 0) {
        std::printf("frame %llu: screen %d, resident %.1f MiB, heap %.1f MiB\n",
                    static_cast<unsigned long long>(frame), lastState, rss / 1048576.0,
                    heap / 1048576.0);
        std::fflush(stdout);
      }
    }
  }
  Shutdown();

  const double rssGrowth = (maxRss - baseRss) / 1048576.0;
  const double heapGrowth = (maxHeap - baseHeap) / 1048576.0;
  std::printf(
      "frames %llu of %llu, seed %llu, %s renderer\n"
      "solo games %lld, versus games %lld, game overs %lld, pauses %lld, resumes %lld, "
      "restarts %lld, rematches %lld, back to the main menu %lld, options %lld, credits %lld, "
      "pad plugs %lld, sounds %lld\n"
      "after warm-up (frame %llu): resident %.1f MiB, growth %.3f MiB; heap %.1f MiB, growth "
      "%.3f MiB\n",
      static_cast<unsigned long long>(frame), static_cast<unsigned long long>(frames),
      static_cast<unsigned long long>(seed), sdl ? "SDL software" : "recording", counts.soloGames,
      counts.versusGames, counts.gameOvers, counts.pauses, counts.resumes, counts.restarts,
      counts.rematches, counts.mainMenus, counts.options, counts.credits, counts.padToggles,
      audio.plays, static_cast<unsigned long long>(warmUp), baseRss / 1048576.0, rssGrowth,
      baseHeap / 1048576.0, heapGrowth);

  bool ok = true;
  if (exitChosen || frame < frames) {
    std::printf("FAIL: the run ended at frame %llu (\"Exit\" or a close)\n",
                static_cast<unsigned long long>(frame));
    ok = false;
  }
  if (rssGrowth > 1.0 || heapGrowth > 1.0) {
    std::printf("FAIL: memory grew by more than 1 MiB after the warm-up\n");
    ok = false;
  }
  // Ten minutes of play see every kind of move many times over.
  if (frames >= 36000 && (counts.soloGames == 0 || counts.versusGames == 0 || counts.pauses == 0 ||
                          counts.restarts == 0 || counts.rematches == 0 || counts.mainMenus == 0 ||
                          counts.gameOvers == 0)) {
    std::printf("FAIL: some kind of menu move never happened\n");
    ok = false;
  }
  RemoveFolders();
  return ok ? 0 : 1;
}

}  // namespace
}  // namespace plodix

int main(int argc, char** argv) { return plodix::Run(argc, argv); }
