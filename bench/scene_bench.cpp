// Cost of one frame of the sprite scene: 2,000 quads over 4 sheets queued with
// DisplaySprite and drawn by RenderScene.
//   BM_SceneFrameRecording  the scene's own work (queue -> vertex and index
//                           buffers -> one draw call per sheet) on the
//                           recording backend, which only counts the calls.
//   BM_SceneFrameSdl        the whole frame through the real SDL backend on
//                           SDL's software renderer (headless).
//   BM_BareGeometrySdl      the floor: the same triangles handed straight to
//                           SDL_RenderGeometry, with the same clear and present.
// Counters: heap allocations and draw calls per frame (targets: 0 allocations
// in a steady frame, one draw call per sheet). Times are CPU times: the
// software renderer draws on the calling thread, and CPU time is steadier
// than wall time on a busy machine.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "support/fake_platform.h"
#include "platform/sdl_platform.h"
#include "platform/sdl_services.h"
#include "scene/scene.h"

#include "tests/support/alloc_counter.h"

namespace plodix {
namespace {

constexpr int kSheets = 4;
constexpr int kQuadsPerSheet = 500;
constexpr int kTextureSide = 256;
constexpr int kCell = 26;

// Four sheets with a few cell-sized quads each, some turned.
struct BenchScene {
  BenchScene() {
    ResetScene();
    std::vector<std::uint8_t> pixels(kTextureSide * kTextureSide * 4);
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 7);
    SpriteLayer* layer = CreateSpriteLayer(0, 0, 100, 100, RGB(10, 10, 30));
    for (int s = 0; s < kSheets; ++s) {
      textures[s] = Plat().render->CreateTexture(kTextureSide, kTextureSide, pixels.data());
      SpriteSheet* sheet = CreateSpriteSheet(layer, textures[s], 3, 2, 1);
      sheets[s] = sheet;
      for (int q = 0; q < 8; ++q) {
        SpriteQuad* quad = CreateSprite(kCell, kCell, sheet);
        ClipSprite(quad, static_cast<float>(q * kCell), 0, kCell, kCell);
        RotateSprite(quad, (q % 4) * 30);
        quads[s][q] = quad;
      }
    }
  }
  ~BenchScene() { ResetScene(); }

  void QueueFrame(int frame) {
    for (int s = 0; s < kSheets; ++s) {
      for (int i = 0; i < kQuadsPerSheet; ++i) {
        const int k = i + frame + s * kQuadsPerSheet;
        DisplaySprite(quads[s][i % 8], (k * 37) % (1280 - kCell), (k * 53) % (720 - kCell),
                      (i & 1) ? 200 : 0, -1);
      }
    }
  }

  TextureId textures[kSheets] = {};
  SpriteSheet* sheets[kSheets] = {};
  SpriteQuad* quads[kSheets][8] = {};
};

void SetCounters(benchmark::State& state, long long allocations, long long drawCalls) {
  state.counters["allocs_per_frame"] =
      benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
  state.counters["draw_calls_per_frame"] =
      benchmark::Counter(static_cast<double>(drawCalls), benchmark::Counter::kAvgIterations);
  state.counters["quads_per_frame"] = kSheets * kQuadsPerSheet;
}

void BM_SceneFrameRecording(benchmark::State& state) {
  FakePlatform fake;
  fake.render.keepCalls = false;
  BenchScene scene;
  int frame = 0;
  scene.QueueFrame(frame++);  // the first frame sizes the reused buffers
  RenderScene();
  const long long allocBefore = g_allocations.load();
  const int callsBefore = fake.render.drawCalls;
  for (auto _ : state) {
    scene.QueueFrame(frame++);
    RenderScene();
  }
  SetCounters(state, g_allocations.load() - allocBefore, fake.render.drawCalls - callsBefore);
}
BENCHMARK(BM_SceneFrameRecording);

// The headless SDL platform, started once for the SDL benchmarks.
bool StartSdl() {
  static const bool started = [] {
    SdlOptions options;
    options.headless = true;
    options.frameCap = false;
    if (!StartSdlPlatform(options)) return false;
    SetPlatform(SdlPlatform());
    if (!Plat().window->Open("scene bench", 1280, 720, false)) return false;
    return OpenSdlRenderScreen();
  }();
  return started;
}

SDL_Renderer* SdlRenderer() {
  auto* window = dynamic_cast<SdlWindow*>(Plat().window);
  return window ? SDL_GetRenderer(window->Handle()) : nullptr;
}

void BM_SceneFrameSdl(benchmark::State& state) {
  if (!StartSdl()) {
    state.SkipWithError("no SDL software renderer");
    return;
  }
  BenchScene scene;
  int frame = 0;
  scene.QueueFrame(frame++);
  RenderScene();
  Plat().render->Present();
  const long long allocBefore = g_allocations.load();
  for (auto _ : state) {
    scene.QueueFrame(frame++);
    RenderScene();
    Plat().render->Present();
  }
  SetCounters(state, g_allocations.load() - allocBefore,
              static_cast<long long>(state.iterations()) * kSheets);
  for (TextureId t : scene.textures) Plat().render->FreeTexture(t);
}
BENCHMARK(BM_SceneFrameSdl)->Unit(benchmark::kMicrosecond);

// The same frame's triangles straight to SDL: the scene's buffers of one
// frame are copied once, then drawn every iteration with the same clear,
// target texture and present as the SDL backend uses.
void BM_BareGeometrySdl(benchmark::State& state) {
  if (!StartSdl()) {
    state.SkipWithError("no SDL software renderer");
    return;
  }
  SDL_Renderer* renderer = SdlRenderer();
  if (!renderer) {
    state.SkipWithError("no SDL renderer");
    return;
  }
  std::vector<SDL_Vertex> vertices[kSheets];
  std::vector<int> indices[kSheets];
  SDL_Texture* textures[kSheets] = {};
  {
    BenchScene scene;
    scene.QueueFrame(1);
    RenderScene();
    Plat().render->Present();
    std::vector<std::uint8_t> pixels(kTextureSide * kTextureSide * 4);
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 7);
    for (int s = 0; s < kSheets; ++s) {
      const SpriteMesh& mesh = scene.sheets[s]->mesh;
      const auto* v = reinterpret_cast<const SDL_Vertex*>(mesh.vertices.data());
      vertices[s].assign(v, v + mesh.vertices.size());
      indices[s] = mesh.indices;
      textures[s] = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC,
                                      kTextureSide, kTextureSide);
      SDL_UpdateTexture(textures[s], nullptr, pixels.data(), kTextureSide * 4);
      SDL_SetTextureBlendMode(textures[s], SDL_BLENDMODE_BLEND);
      SDL_SetTextureScaleMode(textures[s], SDL_ScaleModeLinear);
      Plat().render->FreeTexture(scene.textures[s]);
    }
  }
  SDL_Texture* target =
      SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, 1280, 720);
  SDL_SetTextureScaleMode(target, SDL_ScaleModeLinear);
  SDL_SetTextureBlendMode(target, SDL_BLENDMODE_NONE);
  const long long allocBefore = g_allocations.load();
  for (auto _ : state) {
    SDL_SetRenderTarget(renderer, target);
    SDL_Rect all{0, 0, 1280, 720};
    SDL_RenderSetViewport(renderer, &all);
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer, 10, 10, 30, 255);
    SDL_RenderFillRect(renderer, &all);
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    for (int s = 0; s < kSheets; ++s) {
      SDL_RenderGeometry(renderer, textures[s], vertices[s].data(),
                         static_cast<int>(vertices[s].size()), indices[s].data(),
                         static_cast<int>(indices[s].size()));
    }
    SDL_SetRenderTarget(renderer, nullptr);
    SDL_RenderSetViewport(renderer, nullptr);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, target, nullptr, nullptr);
    SDL_RenderPresent(renderer);
  }
  SetCounters(state, g_allocations.load() - allocBefore,
              static_cast<long long>(state.iterations()) * kSheets);
  for (SDL_Texture* t : textures) SDL_DestroyTexture(t);
  SDL_DestroyTexture(target);
  // Leave the backend drawing into its own target again.
  Plat().render->Present();
}
BENCHMARK(BM_BareGeometrySdl)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace plodix

BENCHMARK_MAIN();
