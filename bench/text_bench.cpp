// Cost of the per-frame work of tweens and animated texts: ns per TweenValue,
// ns per drawn glyph of a text with wave, rainbow and shake, and heap
// allocations per steady frame (the target is 0).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "font/bitmap_font.h"
#include "font/text_object.h"
#include "support/fake_platform.h"
#include "scene/scene.h"
#include "tween/curves.h"
#include "tween/tween.h"

#include "tests/support/alloc_counter.h"

namespace plodix {
namespace {

void BM_TweenValue(benchmark::State& state) {
  FakePlatform fake;
  RegisterCurves();
  Tween* tween = StartTween("easeOutElastic", 20, -20, 300, nullptr);
  std::int64_t t = 0;
  long long before = g_allocations.load();
  for (auto _ : state) {
    fake.clock.now = t;
    // The time advances 7 ms per call and wraps at 300, so every sample falls inside the tween's
    // 300 ms: 0, 7, …, 294, then 301 % 300 = 1.
    t = (t + 7) % 300;
    benchmark::DoNotOptimize(TweenValue(tween));
  }
  // kAvgIterations divides the allocations counted over the whole loop by the number of
  // iterations.
  state.counters["allocs_per_call"] = benchmark::Counter(
      static_cast<double>(g_allocations.load() - before), benchmark::Counter::kAvgIterations);
  // Tweens and curves are reset so the next benchmark starts with neither.
  ResetTweens();
  ResetCurves();
}
BENCHMARK(BM_TweenValue);

// A font made in memory: 96 ASCII glyphs of 10 x 20 pixels.
struct TextScene {
  // Builds a 160 x 160 white texture and lays glyphs in 16 columns of 10 x 20 pixels, for example
  // 'A' (65) at x 10, y 80; code 127 ends at y 160, the texture's edge.
  explicit TextScene(FakePlatform& fake) {
    ResetScene();
    ResetTextObjects();
    fake.render.keepCalls = false;
    std::vector<std::uint8_t> pixels(160 * 160 * 4, 255);
    TextureId tex = fake.render.CreateTexture(160, 160, pixels.data());
    SpriteLayer* layer = CreateSpriteLayer(0, 0, 100, 100, 0);
    font.atlasSheet = CreateSpriteSheet(layer, tex, 3, 2, 1);
    font.glyphQuad = CreateSprite(1, 1, font.atlasSheet);
    font.description.Height = 20;
    font.description.MaxValue = 127;
    // Indexed by character code; codes below 32 keep a default Char.
    font.glyphs.assign(128, Char{});
    for (int ch = 32; ch < 128; ++ch)
      font.glyphs[ch] = Char{(ch % 16) * 10, (ch / 16) * 20, 10, 20};
    SetWaveEffect(0.2f, 10);
    text = CreateTextObject(100, 100, 1080, 500, 1);
    AddTextObjectLine(text, &font, "${wave} ${rainbow} The quick brown fox {\\} jumps over", 1.0f,
                      255, -1);
    AddTextObjectLine(text, &font, "${shake} the lazy dog {\\} ${colorblink} and runs away", 1.0f,
                      200, RGB(255, 255, 0));
    // The glyph count sums the characters of every run and becomes the benchmark's items per
    // frame.
    for (const TextRun& run : text->runs) glyphs += static_cast<long long>(run.text.size());
  }
  ~TextScene() {
    ResetTextObjects();
    ResetScene();
  }
  BitmapFont font;
  TextObject* text = nullptr;
  long long glyphs = 0;
};

void BM_DrawAnimatedText(benchmark::State& state) {
  FakePlatform fake;
  TextScene scene(fake);
  for (int i = 0; i < 3; ++i) {  // let the queues reach their steady size
    DrawTextObject(scene.text);
    RenderScene();
  }
  long long before = g_allocations.load();
  for (auto _ : state) {
    DrawTextObject(scene.text);
    // Emptying the sheet's queue instead of rendering keeps it from growing, so only the drawing
    // is timed.
    scene.font.atlasSheet->displayQueue.clear();
  }
  state.SetItemsProcessed(state.iterations() * scene.glyphs);  // items = glyphs
  state.counters["allocs_per_frame"] = benchmark::Counter(
      static_cast<double>(g_allocations.load() - before), benchmark::Counter::kAvgIterations);
  // An inverted iteration-invariant rate turns glyphs per second into time per glyph.
  state.counters["ns_per_glyph"] = benchmark::Counter(
      static_cast<double>(scene.glyphs),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DrawAnimatedText);

// The same frame including the mesh build and submit of RenderScene.
void BM_DrawAndRenderAnimatedText(benchmark::State& state) {
  FakePlatform fake;
  TextScene scene(fake);
  for (int i = 0; i < 3; ++i) {
    DrawTextObject(scene.text);
    RenderScene();
  }
  long long before = g_allocations.load();
  for (auto _ : state) {
    DrawTextObject(scene.text);
    RenderScene();
  }
  // Reporting glyphs as items lets the library print a per-glyph throughput for the full frame.
  state.SetItemsProcessed(state.iterations() * scene.glyphs);
  state.counters["allocs_per_frame"] = benchmark::Counter(
      static_cast<double>(g_allocations.load() - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_DrawAndRenderAnimatedText);

}  // namespace
}  // namespace plodix

BENCHMARK_MAIN();
