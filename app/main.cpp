// Plodix: start-up, the main loop and the end, plus the options for scripted
// and headless runs. Natively main() runs the loop; in a web page the
// browser calls one frame per animation frame.
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ai/computer_player.h"
#include "app/app.h"
#include "app/dump.h"
#include "app/script.h"
#include "game/match_view.h"
#include "game/player.h"
#include "game/player_kind.h"
#include "game/records.h"
#include "input/actions.h"
#include "input/settings.h"
#include "net/session.h"
#include "replay/replay_feeds.h"
#include "screens/game_screen.h"
#include "screens/main_menu.h"
#include "screens/net_lobby.h"
#include "screens/net_match.h"
#include "screens/options.h"
#include "platform/random.h"
#include "platform/scripted_devices.h"
#include "platform/sdl_platform.h"
#include "platform/silent_services.h"
#include "platform/web_page.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#include <sys/stat.h>
#endif

#ifndef PLODIX_VERSION
#define PLODIX_VERSION "dev"
#endif

namespace {

// The --help text; the default port is the one online play uses.
const std::string& Usage() {
  static const std::string port = std::to_string(plodix::net::kDefaultPort);
  static const std::string text =
    std::string("Usage: plodix [options]\n"
    "  --seed N         fixed seed of the random source (0..2^64-1)\n"
    "  --script FILE    play timed input, screenshots and dumps from FILE on a\n"
    "                   virtual 60 Hz clock (see docs/reference.md)\n"
    "  --headless       no visible window and no sound device (dummy drivers,\n"
    "                   software renderer)\n"
    "  --fast           no frame cap when vsync is missing (scripted runs finish\n"
    "                   as fast as the machine allows)\n"
    "  --computer P:LEVEL  the computer plays player P (1 or 2) at LEVEL (easy,\n"
    "                   normal or hard); repeatable\n"
    "  --replay FILE    plays a replay from its first frame (headless: exit 0 when\n"
    "                   it ends as recorded, 3 when it diverged)\n") +
    // --- online play ---
    "  --host [PORT]    host an online versus game on PORT (default " + port + ")\n"
    "  --join HOST[:PORT]  join an online versus game (default port " + port + ")\n"
    // --- end of online play ---
    "  --help           this text\n"
    "  --version        the version\n";
  return text;
}

struct Options {
  plodix::SdlOptions sdl;
  bool scripted = false;
  std::string script;
  plodix::PlayerKind kinds[2] = {plodix::PlayerKind::kHuman, plodix::PlayerKind::kHuman};
  std::string replay;
  // --- online play ---
  bool host = false;
  int hostPort = plodix::net::kDefaultPort;
  std::string join;
  // --- end of online play ---
};

// The clock of a game played live: read once at the start of each frame, so
// every part of a frame sees the same time (and a replay, which stores one
// reading a frame, plays it back exactly).
class FrameClock : public plodix::Clock {
 public:
  std::int64_t Milliseconds() override { return latched_ ? now_ : base->Milliseconds(); }
  void Latch() {
    now_ = base->Milliseconds();
    latched_ = true;
  }
  plodix::Clock* base = nullptr;

 private:
  std::int64_t now_ = 0;
  bool latched_ = false;
};

// SIGINT, SIGTERM and SIGHUP are the window's close request: the loop ends
// after the frame that sees one, with exit code 0.
volatile std::sig_atomic_t g_closeSignal = 0;

extern "C" void OnCloseSignal(int) { g_closeSignal = 1; }

// Installed before anything else runs, so a signal during start-up closes
// the game as well (SDL leaves handlers it finds in place alone).
void CatchCloseSignals() {
  std::signal(SIGINT, OnCloseSignal);
  std::signal(SIGTERM, OnCloseSignal);
#ifdef SIGHUP
  std::signal(SIGHUP, OnCloseSignal);
#endif
}

// Returns -1 to go on, or the exit code.
int ParseOptions(int argc, char** argv, Options* options) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    auto value = [&](const char* name) -> const char* {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "plodix: %s needs a value\n", name);
        return nullptr;
      }
      return argv[++i];
    };
    if (arg == "--help" || arg == "-h") {
      std::fputs(Usage().c_str(), stdout);
      return 0;
    } else if (arg == "--version") {
      std::printf("plodix %s\n", PLODIX_VERSION);
      return 0;
    } else if (arg == "--headless") {
      options->sdl.headless = true;
    } else if (arg == "--fast") {
      options->sdl.frameCap = false;
    } else if (arg == "--seed") {
      const char* v = value("--seed");
      if (!v) return 2;
      const std::string_view s = v;
      auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), options->sdl.seed);
      if (s.empty() || ec != std::errc() || end != s.data() + s.size()) {
        std::fprintf(stderr, "plodix: --seed needs a whole number, not '%s'\n", v);
        return 2;
      }
      options->sdl.seedGiven = true;
    } else if (arg == "--script") {
      const char* v = value("--script");
      if (!v) return 2;
      if (!*v) {
        std::fprintf(stderr, "plodix: --script needs a file name\n");
        return 2;
      }
      options->scripted = true;
      options->script = v;
    } else if (arg == "--computer") {
      const char* v = value("--computer");
      if (!v) return 2;
      const std::string_view s = v;
      const auto kind = s.size() > 2 ? plodix::PlayerKindFromName(s.substr(2)) : std::nullopt;
      if (s.size() < 3 || (s[0] != '1' && s[0] != '2') || s[1] != ':' || !kind ||
          !plodix::IsComputer(*kind)) {
        std::fprintf(stderr,
                     "plodix: --computer needs P:LEVEL (P 1 or 2, LEVEL easy, normal or "
                     "hard), not '%s'\n",
                     v);
        return 2;
      }
      options->kinds[s[0] - '1'] = *kind;
    } else if (arg == "--replay") {
      const char* v = value("--replay");
      if (!v) return 2;
      if (!*v) {
        std::fprintf(stderr, "plodix: --replay needs a file name\n");
        return 2;
      }
      options->replay = v;
    // --- online play ---
    } else if (arg == "--host") {
      options->host = true;
      if (i + 1 < argc && argv[i + 1][0] != '-') {
        const std::string_view s = argv[++i];
        auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), options->hostPort);
        if (s.empty() || ec != std::errc() || end != s.data() + s.size() || options->hostPort < 0 ||
            options->hostPort > 65535) {
          std::fprintf(stderr, "plodix: --host needs a port 0..65535, not '%s'\n", argv[i]);
          return 2;
        }
      }
    } else if (arg == "--join") {
      const char* v = value("--join");
      if (!v) return 2;
      if (!*v) {
        std::fprintf(stderr, "plodix: --join needs an address (HOST or HOST:PORT)\n");
        return 2;
      }
      options->join = v;
    // --- end of online play ---
    } else {
      std::fprintf(stderr, "plodix: unknown option '%s'\n%s", argv[i], Usage().c_str());
      return 2;
    }
  }
  // --- online play ---
  if (options->host && !options->join.empty()) {
    std::fprintf(stderr, "plodix: --host and --join do not go together\n");
    return 2;
  }
  // A replay's keys play both wells: they cannot stand for one side of a
  // live game.
  if (!options->replay.empty() && (options->host || !options->join.empty())) {
    std::fprintf(stderr, "plodix: --replay does not go with --host or --join\n");
    return 2;
  }
  // Online, this machine plays one side (player 1 hosting, player 2
  // joining): the computer can play that one, not the other machine's.
  if (options->host || !options->join.empty()) {
    const int other = options->host ? 1 : 0;
    if (plodix::IsComputer(options->kinds[other])) {
      std::fprintf(stderr,
                   "plodix: --computer %d names the other machine's player; %s plays player %d\n",
                   other + 1, options->host ? "the host" : "a joiner", 2 - other);
      return 2;
    }
  }
  // --- end of online play ---
  return -1;
}

// One run of the game, in the three steps whoever owns the frame loop calls:
// StartRun once, RunOneFrame once per frame until it returns false, EndRun
// once. Natively main() loops itself; in a web page the browser calls
// RunOneFrame once per animation frame.
struct Run {
  Options options;
  bool scripted = false;
  // A script run ends with its last event: always headless, and in a web
  // page (where the page then reads what the script wrote).
  bool endsWithScript = false;
  std::vector<plodix::ScriptEvent> events;
  std::unique_ptr<plodix::ReplayPlayback> playback;
  plodix::ScriptedClock clock;
  plodix::ScriptedKeyboard keyboard;
  plodix::ScriptedPads pads;
  std::unique_ptr<plodix::SeededRandom> random;
  std::unique_ptr<plodix::ScriptRunner> runner;
  FrameClock frameClock;
  std::unique_ptr<plodix::ReplayRecorder> recorder;
  bool onlineEndsItself = false;
  int onlineExit = -1;
  bool outputsOk = true;
  bool headlessPlayback = false;
  std::int64_t frame = 0;
};

// Everything before the first frame. -1 to go on, or the exit code (nothing
// is left to shut down then).
int StartRun(int argc, char** argv, Run* run) {
  const auto started = std::filesystem::file_time_type::clock::now();
  CatchCloseSignals();
  using namespace plodix;
  Options& options = run->options;
  if (int code = ParseOptions(argc, argv, &options); code >= 0) return code;
#ifdef __EMSCRIPTEN__
  // The page's file system starts with a mask that takes every permission
  // from new files (so the game could not read back what it saved); the
  // usual one of a new session instead.
  ::umask(022);
  // The browser paces the frames; a sleep in the frame would stall the page.
  options.sdl.frameCap = false;
  run->endsWithScript = true;
#endif
  run->endsWithScript = run->endsWithScript || options.sdl.headless;

  // A script is read whole before anything runs: a bad line stops here.
  const bool scripted = run->scripted = options.scripted;
  if (scripted) {
    std::string error;
    if (!LoadScript(options.script, &run->events, &error)) {
      std::fprintf(stderr, "plodix: %s: %s\n", options.script.c_str(), error.c_str());
      return 2;
    }
  }

  // A replay is read whole before anything runs too: a file that is not a
  // readable replay of this version stops here, touching nothing.
  std::unique_ptr<ReplayPlayback>& playback = run->playback;
  if (!options.replay.empty()) {
    Replay replay;
    std::string error;
    if (!ReadReplayFile(options.replay, &replay, &error)) {
      std::fprintf(stderr, "plodix: %s: not a readable replay: %s\n", options.replay.c_str(),
                   error.c_str());
      return 2;
    }
    if (replay.gameVersion != PLODIX_VERSION) {
      std::fprintf(stderr, "plodix: %s: not a readable replay: recorded by version %s, this is %s\n",
                   options.replay.c_str(), PrintableText(replay.gameVersion).c_str(), PLODIX_VERSION);
      return 2;
    }
    playback = std::make_unique<ReplayPlayback>(std::move(replay), !options.sdl.headless);
  }

  // Closed before the window opened.
  if (g_closeSignal) return 0;

  run->random = std::make_unique<SeededRandom>(options.sdl.seedGiven ? options.sdl.seed : 1);
  // "Exit" in a menu ends the loop at once, without presenting the pass.
  SetExitHandler([] {});
  if (playback && options.sdl.headless && !scripted) {
    // Checked headless without a script, the replay's game is stepped and
    // never shown: nothing would look at its pictures or hear its sounds.
    // No video, sound, window, settings file or media is brought up, only
    // the game's data over the scripted clock, keys and pads and the seeded
    // random source.
    SetPlatform(WithScriptedInput(SilentPlatform(), &run->clock, &run->keyboard, &run->pads,
                                  run->random.get()));
    StartUpUnshown();
  } else {
    if (!StartSdlPlatform(options.sdl)) {
      std::fprintf(stderr, "plodix: the video system could not start\n");
      return 1;
    }
    // The whole platform, installed once before start-up: the SDL services,
    // or in scripted runs the scripted keyboard, pads and clock and a random
    // source seeded from --seed (1 without) over the SDL window, renderer
    // and sound.
    Platform platform = SdlPlatform();
    if (scripted) {
      platform = WithScriptedInput(platform, &run->clock, &run->keyboard, &run->pads, run->random.get());
      run->runner = std::make_unique<ScriptRunner>(std::move(run->events), &run->clock,
                                                   &run->keyboard, &run->pads);
    } else if (playback) {
      // Watching a replay in a window: the person's keys pause and leave it;
      // the clock readings and the random source are the replay's.
      platform.clock = &run->clock;
      platform.random = run->random.get();
    } else {
      run->frameClock.base = platform.clock;
      platform.clock = &run->frameClock;
    }
    SetPlatform(platform);
    if (std::string error; !StartUp(&error)) {
      std::fprintf(stderr, "plodix: %s\n", error.c_str());
      Shutdown();
      return 1;
    }
  }

  // Temporary files of earlier runs killed while saving go; a save that
  // another game is making at this moment is left alone.
  RemoveStaleRecordsTemporaries(started);
  RemoveStaleReplayTemporaries("", started);
  RemoveStaleSettingsTemporaries(started);

  PlayerKinds = {options.kinds[0], options.kinds[1]};
  SetVersusOpponent(options.kinds[1]);
  run->recorder = std::make_unique<ReplayRecorder>(PLODIX_VERSION);
  if (playback) {
    // Straight into the recorded game; the replay's actions stand for both
    // players, and playing it back writes no replay of its own.
    RemoveActionFeed(&TheComputerPlayers());
    AddActionFeed(playback.get(), kFeedSource);
    // A game played back is not a new game: it enters no records.
    SetRecordsEnabled(false);
    playback->ApplySettings();
    playback->DriveClock(&run->clock);
    AddDumpSection([replay = playback.get()](nlohmann::json& dump) {
      dump["Replay"] = {{"frame", replay->nextFrame()},
                        {"frames", replay->frameCount()},
                        {"paused", replay->paused() ? 1 : 0},
                        {"divergedAt", replay->divergedAt()}};
    });
    run->clock.now = playback->startMs();
    AppState = kAppGame;
    NewGame();
  } else {
    AddActionFeed(run->recorder.get(), kFeedObserver);
  }
  // --- online play ---
  const bool online = options.host || !options.join.empty();
  if (online) {
    SetOnlineLocalKind(options.kinds[options.host ? 0 : 1]);
    std::string error;
    const bool opened = options.host
                            ? StartOnlineHost(options.hostPort, &error,
                                              options.sdl.seedGiven ? &options.sdl.seed : nullptr)
                            : StartOnlineJoin(options.join, &error);
    if (!opened) {
      std::fprintf(stderr, "plodix: %s\n", error.c_str());
      Shutdown();
      return 2;
    }
    if (options.host) std::printf("plodix: hosting on port %d\n", OnlineHostPort());
    std::fflush(stdout);
    AppState = kAppOnline;
    OpenOnlineSession();
  }
  // A headless session without a script ends by itself: after its first
  // game (exit 0) or when the session ends (exit 3, the reason on stderr).
  run->onlineEndsItself = online && options.sdl.headless && !scripted;
  // --- end of online play ---

  run->headlessPlayback = playback && options.sdl.headless;
  return -1;
}

// One frame of the loop; false once the loop ends.
bool RunOneFrame(Run* run) {
  using namespace plodix;
  ReplayPlayback* playback = run->playback.get();
  ScriptRunner* runner = run->runner.get();
  const std::int64_t frame = run->frame++;
  if (runner) runner->BeforeFrame(frame);
  if (playback) run->clock.now = playback->NextClock();
  if (!run->scripted && !playback) run->frameClock.Latch();
  if (g_closeSignal) RequestClose();
  const FrameResult result = RunFrame();
  if (result == FrameResult::kExited) return false;
  // Headless playback ends with the replay, however it ends: its last
  // frame played, its game left (a menu entry), or the first frame found
  // different (nothing after it can match again).
  if (run->headlessPlayback &&
      (playback->finished() || playback->gameLeft() || playback->divergedAt() >= 0)) {
    if (runner) run->outputsOk = runner->AfterFrame() && run->outputsOk;
    return false;
  }
  if (runner) {
    run->outputsOk = runner->AfterFrame() && run->outputsOk;
    // Without a window to close, a headless script run ends with its
    // last event.
    if (run->endsWithScript && runner->Done()) return false;
  }
  if (result == FrameResult::kClosed) return false;
  // --- online play ---
  if (run->onlineEndsItself) {
    if (OnlineGameCompleted()) {
      run->onlineExit = 0;
      return false;
    }
    if (CurrentOnlinePhase() == OnlinePhase::kEnded) {
      std::fprintf(stderr, "plodix: %s\n", OnlineEndMessage().c_str());
      run->onlineExit = 3;
      return false;
    }
  }
  // --- end of online play ---
  return true;
}

// Everything after the last frame; the exit code.
int EndRun(Run* run) {
  using namespace plodix;
  // Once a headless playback went another way, that is its answer, whatever
  // ended the run ("Exit", a script's end, a close request). Taken before
  // Shutdown, whose leaving of a game still running is the run's end, not
  // the replay's.
  const std::int64_t divergedAt = run->headlessPlayback ? run->playback->divergedAt() : -1;
  Shutdown();
  RemoveActionFeed(run->recorder.get());
  if (divergedAt >= 0) {
    std::fprintf(stderr, "plodix: %s: the replay diverged at frame %lld of %zu\n",
                 run->options.replay.c_str(), static_cast<long long>(divergedAt),
                 run->playback->frameCount());
    // A replay holds digests only: every field of this run's match when it
    // was found different, by name, is what can be told of where it parted.
    std::fprintf(stderr, "plodix: the match at frame %lld: %s\n", static_cast<long long>(divergedAt),
                 MatchJson(run->playback->divergedMatch()).dump().c_str());
    return 3;
  }
  if (run->onlineExit > 0 && run->outputsOk) return run->onlineExit;
  return run->outputsOk ? 0 : 1;
}

}  // namespace

#ifdef __EMSCRIPTEN__
namespace {

Run* g_run = nullptr;

// The browser's frame: one frame of the game; after the last one the run
// ends and the page learns its exit code. The page also learns which keys
// the game acts on (it leaves the browser every other key) and the
// full-screen choice of the options screen, which it applies at once.
void BrowserFrame() {
  const double start = emscripten_get_now();
  const bool more = RunOneFrame(g_run);
  plodix::WebFrameDone(emscripten_get_now() - start);
  plodix::WebKeysBound(plodix::BoundKeys());
  plodix::WebFullScreen(plodix::WindowedChoice == 0);
  if (more) return;
  const int code = EndRun(g_run);
  emscripten_cancel_main_loop();
  plodix::WebRunEnded(code);
}

}  // namespace

int main(int argc, char** argv) {
  // Lives as long as the page: the browser calls its frames after main
  // returns.
  g_run = new Run;
  if (const int code = StartRun(argc, argv, g_run); code >= 0) {
    plodix::WebRunEnded(code);
    return code;
  }
  // Every animation frame of the page (0: the display's rate); main returns
  // and the browser owns the loop.
  emscripten_set_main_loop(BrowserFrame, 0, false);
  return 0;
}
#else
int main(int argc, char** argv) {
  Run run;
  if (const int code = StartRun(argc, argv, &run); code >= 0) return code;
  while (RunOneFrame(&run)) {
  }
  return EndRun(&run);
}
#endif
