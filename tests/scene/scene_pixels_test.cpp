// The scene drawn by the real SDL backend on the software renderer: drawing
// order between sheets and vertex colour times texel, alpha blended.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <vector>

#include "platform/sdl_platform.h"
#include "scene/scene.h"
#include "support/prerequisite.h"

namespace plodix {
namespace {

TEST(ScenePixels, LaterSheetsCoverEarlierOnesWithTintAndAlpha) {
  SdlOptions options;
  options.headless = true;
  options.frameCap = false;
  if (!StartSdlPlatform(options)) return testsupport::MissingPrerequisite("no SDL video");
  SetPlatform(SdlPlatform());
  if (!Plat().window->Open("scene", 1280, 720, false) || !OpenSdlRenderScreen()) {
    StopSdlPlatform();
    return testsupport::MissingPrerequisite("no render screen");
  }
  ResetScene();
  const std::vector<std::uint8_t> white(4 * 4 * 4, 255);
  std::vector<std::uint8_t> redTexels(4 * 4 * 4, 0);
  for (std::size_t i = 0; i < redTexels.size(); i += 4) redTexels[i] = redTexels[i + 3] = 255;
  SpriteLayer* layer = CreateSpriteLayer(0, 0, 100, 100, RGB(0, 0, 255));
  SpriteSheet* under =
      CreateSpriteSheet(layer, Plat().render->CreateTexture(4, 4, redTexels.data()), 3, 2, 1);
  SpriteSheet* over =
      CreateSpriteSheet(layer, Plat().render->CreateTexture(4, 4, white.data()), 3, 2, 1);
  // Each quad shows its whole 4 x 4 texture stretched to 20 x 20.
  SpriteQuad* top = CreateSprite(20, 20, over);
  SpriteQuad* bottom = CreateSprite(20, 20, under);
  ClipSprite(top, 0, 0, 4, 4);
  ClipSprite(bottom, 0, 0, 4, 4);
  // Queued first, but its sheet was created later: drawn on top.
  DisplaySprite(top, 10, 10, 128, RGB(0, 255, 0));
  DisplaySprite(bottom, 20, 20, 0, 0);
  // A quad that reaches past its texture must not take the rest of its sheet
  // with it: SDL refuses a whole call with texture coordinates outside 0..1.
  SpriteQuad* past = CreateSprite(8, 8, under);
  ClipSprite(past, 2, 2, 4, 4);
  DisplaySprite(past, 200, 200, 0, 0);
  RenderScene();
  Plat().render->Present();

  std::vector<std::uint8_t> px;
  int w = 0, h = 0;
  ASSERT_TRUE(Plat().render->ReadPixels(&px, &w, &h));
  auto at = [&](int x, int y) {
    const std::uint8_t* p = &px[(static_cast<std::size_t>(y) * w + x) * 4];
    return std::array<int, 3>{p[0], p[1], p[2]};
  };
  auto near = [](std::array<int, 3> got, std::array<int, 3> want) {
    for (int i = 0; i < 3; ++i) {
      if (std::abs(got[i] - want[i]) > 2) return false;
    }
    return true;
  };
  EXPECT_TRUE(near(at(100, 100), {0, 0, 255}));  // the layer's clear colour
  EXPECT_TRUE(near(at(35, 35), {255, 0, 0}));    // the red quad alone
  EXPECT_TRUE(near(at(25, 25), {127, 128, 0}));  // half-transparent green over red
  EXPECT_TRUE(near(at(15, 15), {0, 128, 127}));  // and over the clear colour
  EXPECT_TRUE(near(at(201, 201), {255, 0, 0}));
  ResetScene();
  StopSdlPlatform();
}

}  // namespace
}  // namespace plodix
