// Cost of one steady versus frame of the whole game: both wells full, every
// effect running (line-clear bars, the four-row banner with its rainbow text,
// attack shots, hard-drop sparks with the squash, the garbage jolt, the fall
// of a lost well and the countdown), animated score texts and the garbage
// meters. The game is started exactly as the binary starts it (headless SDL,
// the real media from Media/), with the scripted mode's fake clock, keyboard,
// pads and random source.
//   BM_VersusFrameGame     the game's own share of the frame: game step, input,
//                          queuing and the vertex and index buffers, drawn
//                          into the recording backend (draw calls only
//                          counted), no SDL work.
//   BM_VersusFrameSdl      the whole frame (RunFrame: game step, drawing, the
//                          window's event poll, present) on SDL's software
//                          renderer.
//   BM_VersusFrameOverDrawing  the whole frame of BM_VersusFrameGame against
//                          the bare drawing of the same picture (the game
//                          drawn and its batches handed to the recording
//                          backend, with nothing stepped and no events
//                          presented, as a held frame draws), one of each in
//                          turn, each timed by its CPU time; its counter
//                          "ratio" is whole / bare, to stay within 1.10.
//   BM_VersusFrameBareSdl  the floor: the triangles of one such frame handed
//                          straight to SDL_RenderGeometry with the same
//                          clears, target texture and present.
// The virtual clock cycles through the first 83 ms of the effects (every
// effect's main tween lasts at least 100 ms), so the effects never end and
// every frame does the same work while the tweens and texts still animate.
// Counters: heap allocations and draw calls per frame, and the sheets that
// had quads in the frame (the draw calls must equal them).
// Run with --benchmark_repetitions=N --benchmark_enable_random_interleaving
// and read the medians of CPU time: the machine is shared.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/script.h"
#include "effects/draw_game.h"
#include "effects/effects.h"
#include "effects/hud.h"
#include "game/lock.h"
#include "game/movement.h"
#include "game/player.h"
#include "support/fake_platform.h"
#include "platform/files.h"
#include "platform/png_write.h"
#include "media/media.h"
#include "platform/sdl_platform.h"
#include "platform/sdl_services.h"
#include "scene/scene.h"
#include "screens/game_screen.h"

#include "tests/support/alloc_counter.h"

namespace plodix {
namespace {

// Forwards everything to the real backend; keeps each texture's pixels and,
// when asked, the viewports and draw calls of the next presented frame.
class CapturingBackend : public RenderBackend {
 public:
  struct Texture {
    int w = 0, h = 0;
    std::vector<std::uint8_t> rgba;
  };
  struct Op {
    bool viewport = false;
    Rect rect;
    std::uint32_t clear = 0;
    TextureId texture = 0;
    std::vector<SDL_Vertex> vertices;
    std::vector<int> indices;
  };

  explicit CapturingBackend(RenderBackend* inner) : inner_(inner) {}

  TextureId CreateTexture(int w, int h, const std::uint8_t* rgba) override {
    const TextureId id = inner_->CreateTexture(w, h, rgba);
    if (id && rgba) {
      textures[id] = {w, h, std::vector<std::uint8_t>(rgba, rgba + std::size_t(w) * h * 4)};
    }
    return id;
  }
  void FreeTexture(TextureId tex) override {
    textures.erase(tex);
    inner_->FreeTexture(tex);
  }
  bool TextureSize(TextureId tex, int* w, int* h) const override {
    return inner_->TextureSize(tex, w, h);
  }
  void BeginViewport(const Rect& viewport, std::uint32_t clearColor) override {
    if (capturing) {
      Op op;
      op.viewport = true;
      op.rect = viewport;
      op.clear = clearColor;
      ops.push_back(std::move(op));
    }
    inner_->BeginViewport(viewport, clearColor);
  }
  void DrawTriangles(TextureId tex, const Vertex* v, int nv, const int* idx, int ni) override {
    ++drawCalls;
    if (capturing) {
      Op op;
      op.texture = tex;
      const auto* sv = reinterpret_cast<const SDL_Vertex*>(v);
      op.vertices.assign(sv, sv + nv);
      op.indices.assign(idx, idx + ni);
      ops.push_back(std::move(op));
    }
    inner_->DrawTriangles(tex, v, nv, idx, ni);
  }
  void Present() override {
    inner_->Present();
    capturing = false;
  }
  bool ReadPixels(std::vector<std::uint8_t>* rgba, int* w, int* h) override {
    return inner_->ReadPixels(rgba, w, h);
  }

  std::map<TextureId, Texture> textures;
  std::vector<Op> ops;
  bool capturing = false;
  long long drawCalls = 0;

 private:
  RenderBackend* inner_;
};

// Clock readings of the frames of one cycle, after the effects started.
constexpr std::int64_t kCycle[] = {0, 17, 33, 50, 67, 83};
constexpr std::int64_t kBase = 100000;

// The started game and its fakes, made once for all three benchmarks.
struct Session {
  FakeClock clock;
  FakeKeyboard keyboard;
  FakePads pads;
  SeededRandom random{7};
  FakeWindow fakeWindow;
  RecordingRenderBackend recording;
  CapturingBackend* capture = nullptr;
  RenderBackend* sdlRender = nullptr;
  Window* sdlWindow = nullptr;
  bool ok = false;
  long long frame = 0;

  void Tick() { clock.now = kBase + kCycle[frame++ % 6]; }
};

void FillWell(PlayerState& player) {
  // Rows 5..22 full but for one hole each, so nothing clears.
  for (int row = 5; row <= kFloorRow; ++row) {
    const int hole = (row * 7) % kWellColumns;
    for (int col = 0; col < kWellColumns; ++col) {
      if (col == hole) continue;
      player.board[col][row].code =
          row > 18 ? kCellGarbage : PieceCell((row + col) % kPieceCount);
    }
  }
}

Session* StartSession() {
  static Session* session = [] {
    auto* s = new Session;
    SdlOptions options;
    options.headless = true;
    options.frameCap = false;
    if (!StartSdlPlatform(options)) return s;
    Platform p = SdlPlatform();
    p.clock = &s->clock;
    p.keyboard = &s->keyboard;
    p.pads = &s->pads;
    p.random = &s->random;
    s->sdlWindow = p.window;
    s->sdlRender = p.render;
    s->capture = new CapturingBackend(p.render);
    p.render = s->capture;
    SetPlatform(p);
    s->recording.keepCalls = false;
    SetExitHandler([] {});
    StartUp();
    if (!CellSprites[0] || !GarbageCellSprite || !MainFont) {
      std::fprintf(stderr, "game_bench: media missing (run from the build folder)\n");
      return s;
    }

    // A versus game in play with both wells full and every effect running.
    s->clock.now = kBase;
    GameMode = kModeVersus;
    NewGame();
    AppState = kAppGame;
    GameState = kStatePlaying;
    for (PlayerState* player : {&Player1, &Player2}) {
      FillWell(*player);
      player->holdId = kPieceT;
      player->garbageIn = player == &Player1 ? 13 : 4;
      player->score = 123456;
      UpdateLandingRow(*player);
      UpdateScoreText(*player);
      player->clearedRows = {20, 19, 12};
      StartLineClearEffect(player);
      StartKvadexBannerEffect(player);
      StartAttackShotEffect(player, static_cast<int>(WellX(*player)) + 100, 300);
      StartHardDropEffect(player);
      StartGarbageJoltEffect(player);
    }
    StartDeathEffect(&Player2);
    LastFall1 = LastFall2 = kBase;
    s->ok = true;
    return s;
  }();
  return session;
}

// Sheets that had quads in the last frame (their meshes are rebuilt every
// frame and stay empty when nothing was queued).
int SheetsWithQuads() {
  int n = 0;
  for (SpriteLayer& layer : SpriteLayers()) {
    for (SpriteSheet& sheet : layer.sheets) {
      if (sheet.texture != 0 && !sheet.mesh.indices.empty()) ++n;
    }
  }
  return n;
}

void SetCounters(benchmark::State& state, long long allocations, long long drawCalls) {
  state.counters["allocs_per_frame"] =
      benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
  state.counters["draw_calls_per_frame"] =
      benchmark::Counter(static_cast<double>(drawCalls), benchmark::Counter::kAvgIterations);
  state.counters["sheets_with_quads"] = SheetsWithQuads();
  state.counters["effects"] = static_cast<double>(EffectList.size());
}

bool Ready(benchmark::State& state, Session* s) {
  if (!s->ok) state.SkipWithError("the game could not start headless with its media");
  return s->ok;
}

// A few frames first: the reused buffers reach their steady sizes.
void WarmUp(Session* s) {
  for (int i = 0; i < 12; ++i) {
    s->Tick();
    RunFrame();
  }
}

// The platform in use with its render backend and window swapped.
void UseScreen(RenderBackend* render, Window* window) {
  Platform p = Plat();
  p.render = render;
  p.window = window;
  SetPlatform(p);
}

void BM_VersusFrameGame(benchmark::State& state) {
  Session* s = StartSession();
  if (!Ready(state, s)) return;
  UseScreen(&s->recording, &s->fakeWindow);
  WarmUp(s);
  const long long allocBefore = g_allocations.load();
  const int callsBefore = s->recording.drawCalls;
  for (auto _ : state) {
    s->Tick();
    RunFrame();
  }
  SetCounters(state, g_allocations.load() - allocBefore, s->recording.drawCalls - callsBefore);
  UseScreen(s->capture, s->sdlWindow);
}
BENCHMARK(BM_VersusFrameGame)->Unit(benchmark::kMicrosecond);

// The CPU time this thread has used, in microseconds.
double ThreadCpuUs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

// One frame of each in turn, each timed by the CPU time it takes, so that
// the shared machine's load weighs on both alike.
void BM_VersusFrameOverDrawing(benchmark::State& state) {
  Session* s = StartSession();
  if (!Ready(state, s)) return;
  UseScreen(&s->recording, &s->fakeWindow);
  WarmUp(s);
  double wholeUs = 0, bareUs = 0;
  for (auto _ : state) {
    s->Tick();
    const double t0 = ThreadCpuUs();
    RunFrame();
    const double t1 = ThreadCpuUs();
    DrawGame(true);
    Plat().render->Present();
    const double t2 = ThreadCpuUs();
    wholeUs += t1 - t0;
    bareUs += t2 - t1;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["whole_us"] = n > 0 ? wholeUs / n : 0;
  state.counters["bare_us"] = n > 0 ? bareUs / n : 0;
  state.counters["ratio"] = bareUs > 0 ? wholeUs / bareUs : 0;
  UseScreen(s->capture, s->sdlWindow);
}
BENCHMARK(BM_VersusFrameOverDrawing)->Unit(benchmark::kMicrosecond);

// Keeping the whole match of that frame (both full wells, queues, clears
// under way): copied into a kept value, then compared with it.
void BM_CopyVersusMatch(benchmark::State& state) {
  Session* s = StartSession();
  if (!Ready(state, s)) return;
  Match kept = TheMatch;
  const long long allocBefore = g_allocations.load();
  for (auto _ : state) {
    kept = TheMatch;
    benchmark::DoNotOptimize(kept);
  }
  state.counters["allocs_per_copy"] = benchmark::Counter(
      static_cast<double>(g_allocations.load() - allocBefore), benchmark::Counter::kAvgIterations);
  if (!(kept == TheMatch)) state.SkipWithError("the copy differs from the match");
}
BENCHMARK(BM_CopyVersusMatch)->Unit(benchmark::kMicrosecond);

void BM_VersusFrameSdl(benchmark::State& state) {
  Session* s = StartSession();
  if (!Ready(state, s)) return;
  WarmUp(s);
  // PLODIX_BENCH_SHOT=file.png keeps a picture of the frame measured.
  if (const char* shot = std::getenv("PLODIX_BENCH_SHOT")) {
    std::vector<std::uint8_t> rgba;
    int w = 0, h = 0;
    if (Plat().render->ReadPixels(&rgba, &w, &h)) WritePngFile(shot, rgba.data(), w, h);
  }
  const long long allocBefore = g_allocations.load();
  const long long callsBefore = s->capture->drawCalls;
  for (auto _ : state) {
    s->Tick();
    RunFrame();
  }
  SetCounters(state, g_allocations.load() - allocBefore, s->capture->drawCalls - callsBefore);
}
BENCHMARK(BM_VersusFrameSdl)->Unit(benchmark::kMicrosecond);

// One frame of the floor: the captured viewports and triangles drawn
// straight through SDL, then the same present as the backend's. Kept out of
// line so that instruction counts can be taken for it alone. Returns the
// draw calls made.
[[gnu::noinline]] int BareFrame(SDL_Renderer* renderer, SDL_Texture* target,
                                const std::vector<CapturingBackend::Op>& ops,
                                const std::map<TextureId, SDL_Texture*>& textures) {
  int drawCalls = 0;
  SDL_SetRenderTarget(renderer, target);
  for (const CapturingBackend::Op& op : ops) {
    if (op.viewport) {
      SDL_Rect r{op.rect.x, op.rect.y, op.rect.w, op.rect.h};
      SDL_RenderSetViewport(renderer, &r);
      SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
      SDL_SetRenderDrawColor(renderer, op.clear & 0xFF, (op.clear >> 8) & 0xFF,
                             (op.clear >> 16) & 0xFF, 255);
      SDL_Rect all{0, 0, op.rect.w, op.rect.h};
      SDL_RenderFillRect(renderer, &all);
      SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    } else {
      auto it = textures.find(op.texture);
      SDL_RenderGeometry(renderer, it == textures.end() ? nullptr : it->second, op.vertices.data(),
                         static_cast<int>(op.vertices.size()), op.indices.data(),
                         static_cast<int>(op.indices.size()));
      ++drawCalls;
    }
  }
  SDL_SetRenderTarget(renderer, nullptr);
  SDL_RenderSetViewport(renderer, nullptr);
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  SDL_RenderClear(renderer);
  SDL_RenderCopy(renderer, target, nullptr, nullptr);
  SDL_RenderPresent(renderer);
  return drawCalls;
}

void BM_VersusFrameBareSdl(benchmark::State& state) {
  Session* s = StartSession();
  if (!Ready(state, s)) return;
  auto* window = dynamic_cast<SdlWindow*>(s->sdlWindow);
  SDL_Renderer* renderer = window ? SDL_GetRenderer(window->Handle()) : nullptr;
  if (!renderer) {
    state.SkipWithError("no SDL renderer");
    return;
  }
  // One frame's viewports and triangles, and copies of the textures they use.
  WarmUp(s);
  s->capture->ops.clear();
  s->capture->capturing = true;
  s->Tick();
  RunFrame();
  std::map<TextureId, SDL_Texture*> textures;
  for (const CapturingBackend::Op& op : s->capture->ops) {
    if (op.viewport || textures.count(op.texture)) continue;
    auto it = s->capture->textures.find(op.texture);
    if (it == s->capture->textures.end()) continue;
    SDL_Texture* t = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC,
                                       it->second.w, it->second.h);
    SDL_UpdateTexture(t, nullptr, it->second.rgba.data(), it->second.w * 4);
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    textures[op.texture] = t;
  }
  SDL_Texture* target =
      SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, 1280, 720);
  SDL_SetTextureScaleMode(target, SDL_ScaleModeLinear);
  SDL_SetTextureBlendMode(target, SDL_BLENDMODE_NONE);
  long long drawCalls = 0;
  const long long allocBefore = g_allocations.load();
  for (auto _ : state) drawCalls += BareFrame(renderer, target, s->capture->ops, textures);
  SetCounters(state, g_allocations.load() - allocBefore, drawCalls);
  for (auto& [id, t] : textures) SDL_DestroyTexture(t);
  SDL_DestroyTexture(target);
  // The backend draws into its own target again from its next present on.
  SDL_SetRenderTarget(renderer, nullptr);
  s->sdlRender->Present();
}
BENCHMARK(BM_VersusFrameBareSdl)->Unit(benchmark::kMicrosecond);

// The media are found from the current directory first; from elsewhere the
// benchmark moves to the build folder (the parent of bench/), which holds
// Media/. The settings folder is a fresh temporary one, so the player's own
// Settings.ini is never read or written.
void PrepareFolders(const char* argv0) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::exists("Media/Sheet.png", ec)) {
    const fs::path exeFolder = ExecutableFolder();
    const fs::path build = exeFolder.empty() ? fs::path(argv0).parent_path().parent_path()
                                             : exeFolder.parent_path();
    if (chdir(build.c_str()) != 0) std::perror("game_bench: chdir");
  }
  char folder[] = "/tmp/plodix-bench-XXXXXX";
  if (mkdtemp(folder)) {
    setenv("APPDATA", folder, 1);
    static const std::string made = folder;
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(made, ec);
    });
  }
}

}  // namespace
}  // namespace plodix

int main(int argc, char** argv) {
  plodix::PrepareFolders(argv[0]);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  plodix::Shutdown();
  return 0;
}
