/*
 * Checks the scene module against a recording fake platform: quad corners after rotating and
 * zooming, texture coordinates after clipping, how RenderScene turns queued copies into one draw
 * call per sheet, how layers map to viewports, and how PNG and BMP bytes become textures within a
 * media budget. Scene state lives in free functions, so the fixture resets it around every test
 * and makes textures directly on the fake renderer. The usual order is to create a layer, then
 * sheets, then quads, queue copies with DisplaySprite, then call RenderScene. After that the tests
 * read what the fake recorded: `frame` before Present, and `lastFrame`, `viewports` and `textures`
 * after it.
 */
#include "scene/scene.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <array>
#include <cstdio>
#include <functional>
#include <string>

#include "support/fake_platform.h"
#include "support/test_png.h"

namespace plodix {
namespace {

class SceneTest : public ::testing::Test {
 protected:
  // Resetting in both the constructor and the destructor keeps layers and sheets left by one test
  // from showing up in the next test's draw calls.
  SceneTest() { ResetScene(); }
  ~SceneTest() override { ResetScene(); }

  // A texture of w x h texels on the recording backend.
  TextureId Texture(int w, int h) {
    // Every byte is 255, so each texel is opaque white. The size_t cast makes the product w * h *
    // 4 in 64 bits rather than int.
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * h * 4, 255);
    return fake.render.CreateTexture(w, h, rgba.data());
  }

  FakePlatform fake;
};

using Corners = std::array<float, 4>;

// `change` runs on a fresh quad of `width` x `height`. The corner arrays are ordered top-left,
// top-right, bottom-left, bottom-right, as the untouched 40 x 20 case shows: x {0, 40, 0, 40} and
// y {0, 0, 20, 20}.
struct GeometryCase {
  const char* name;
  int width, height;
  std::function<void(SpriteQuad*)> change;
  int angle;
  Corners cornerX, cornerY;
};

// Worked case for rotate 90: the 40 x 20 box has its centre at (20, 10). The top-left corner is
// (-20, -10) from the centre, turns clockwise to (10, -20), and lands at (30, -10), which is
// corner 0.
TEST_F(SceneTest, QuadGeometry) {
  const GeometryCase cases[] = {
      {"new quad is its natural box",
       40,
       20,
       [](SpriteQuad*) {},
       0,
       {0, 40, 0, 40},
       {0, 0, 20, 20}},
      {"rotate 360 gives 0",
       40,
       20,
       [](SpriteQuad* q) { RotateSprite(q, 360); },
       0,
       {0, 40, 0, 40},
       {0, 0, 20, 20}},
      {"rotate -1 gives 0",
       40,
       20,
       [](SpriteQuad* q) { RotateSprite(q, -1); },
       0,
       {0, 40, 0, 40},
       {0, 0, 20, 20}},
      {"rotate 90 turns clockwise about the centre",
       40,
       20,
       [](SpriteQuad* q) { RotateSprite(q, 90); },
       90,
       {30, 30, 10, 10},
       {-10, 30, -10, 30}},
      {"rotate -90 stays negative",
       40,
       20,
       [](SpriteQuad* q) { RotateSprite(q, -90); },
       -90,
       {10, 10, 30, 30},
       {30, -10, 30, -10}},
      {"zoom 25x13 then rotate 0 loses the odd pixels",
       10,
       10,
       [](SpriteQuad* q) {
         ZoomSprite(q, 25, 13);
         RotateSprite(q, 0);
       },
       0,
       {0, 24, 0, 24},
       {0, 0, 12, 12}},
      {"zoom 26x26 then rotate 0 keeps its size",
       10,
       10,
       [](SpriteQuad* q) {
         ZoomSprite(q, 26, 26);
         RotateSprite(q, 0);
       },
       0,
       {0, 26, 0, 26},
       {0, 0, 26, 26}},
      {"natural 25x13 rotated 0 rounds half sizes to even",
       25,
       13,
       [](SpriteQuad* q) { RotateSprite(q, 0); },
       0,
       {0, 24, 0, 24},
       {0, 0, 12, 12}},
      {"zoom alone keeps odd sizes",
       10,
       10,
       [](SpriteQuad* q) { ZoomSprite(q, 25, 13); },
       0,
       {0, 25, 0, 25},
       {0, 0, 13, 13}},
      {"zoom -1 restores the natural size and re-applies the rotation",
       40,
       20,
       [](SpriteQuad* q) {
         // The zoom to 10 x 10 is undone by -1, -1. The expected corners equal the plain rotate-90
         // case, so the rotation survives both zooms.
         RotateSprite(q, 90);
         ZoomSprite(q, 10, 10);
         ZoomSprite(q, -1, -1);
       },
       90,
       {30, 30, 10, 10},
       {-10, 30, -10, 30}},
      {"zoom 0x0 gives an empty quad",
       40,
       20,
       [](SpriteQuad* q) { ZoomSprite(q, 0, 0); },
       0,
       {0, 0, 0, 0},
       {0, 0, 0, 0}},
      {"a 1x1 quad zoomed to 0 stays empty when rotated",
       1,
       1,
       [](SpriteQuad* q) {
         // Angle 90 is still stored, but with no size there is nothing for the turn to move, so
         // every corner stays 0.
         ZoomSprite(q, 0, 0);
         RotateSprite(q, 90);
       },
       90,
       {0, 0, 0, 0},
       {0, 0, 0, 0}},
  };
  // All cases share one sheet on an 8 x 8 texture. The quad sizes under test come from
  // CreateSprite and the changes, not from the texture.
  SpriteSheet* sheet =
      CreateSpriteSheet(CreateSpriteLayer(0, 0, 100, 100, 0), Texture(8, 8), 3, 2, 1);
  for (const GeometryCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new quad per case, so one case's rotation or zoom never carries into the next.
    SpriteQuad* q = CreateSprite(c.width, c.height, sheet);
    c.change(q);
    EXPECT_EQ(q->angle, c.angle);
    for (int i = 0; i < 4; ++i) {
      // The corners come from float rotation, so a tolerance of 1e-4 is used rather than exact
      // equality.
      EXPECT_NEAR(q->cornerX[i], c.cornerX[i], 1e-4) << "corner " << i;
      EXPECT_NEAR(q->cornerY[i], c.cornerY[i], 1e-4) << "corner " << i;
    }
  }
}

TEST_F(SceneTest, ClipSetsTextureCoordinatesOnly) {
  SpriteSheet* sheet =
      CreateSpriteSheet(CreateSpriteLayer(0, 0, 100, 100, 0), Texture(400, 100), 3, 2, 1);
  SpriteQuad* q = CreateSprite(50, 50, sheet);
  // Before any clip, u[1] is the quad width over the texture width: 50 / 400 = 0.125.
  EXPECT_EQ(q->u[1], 50.0f / 400.0f);  // a new quad shows its own size of texture
  // Clip at (100, 50), size 50 x 50, on a 400 x 100 texture: u runs 100/400 = 0.25 to 150/400 =
  // 0.375, and v runs 50/100 = 0.5 to 100/100 = 1. The corners stay at 50 x 50.
  ClipSprite(q, 100, 50, 50, 50);
  EXPECT_EQ((Corners{q->u[0], q->u[1], q->u[2], q->u[3]}), (Corners{0.25f, 0.375f, 0.25f, 0.375f}));
  EXPECT_EQ((Corners{q->v[0], q->v[1], q->v[2], q->v[3]}), (Corners{0.5f, 0.5f, 1.0f, 1.0f}));
  EXPECT_EQ(q->cornerX[3], 50.0f);
  EXPECT_EQ(q->cornerY[3], 50.0f);
  // Clipping leaves the default per-corner colour, opaque white, untouched.
  for (std::int64_t c : q->colors) EXPECT_EQ(c, RGBA(255, 255, 255, 255));
}

// Builds an expected vertex from a packed colour, split with the same Red/Green/Blue/Alpha
// accessors the scene uses.
Vertex V(float x, float y, std::int64_t c, float u, float v) {
  return {x,
          y,
          static_cast<std::uint8_t>(Red(c)),
          static_cast<std::uint8_t>(Green(c)),
          static_cast<std::uint8_t>(Blue(c)),
          static_cast<std::uint8_t>(Alpha(c)),
          u,
          v};
}

void ExpectVertices(const std::vector<Vertex>& got, const std::vector<Vertex>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE("vertex " + std::to_string(i));
    EXPECT_FLOAT_EQ(got[i].x, want[i].x);
    EXPECT_FLOAT_EQ(got[i].y, want[i].y);
    // The four channels are compared as one array, so a failure prints the whole colour.
    EXPECT_EQ((std::array<int, 4>{got[i].r, got[i].g, got[i].b, got[i].a}),
              (std::array<int, 4>{want[i].r, want[i].g, want[i].b, want[i].a}));
    EXPECT_FLOAT_EQ(got[i].u, want[i].u);
    EXPECT_FLOAT_EQ(got[i].v, want[i].v);
  }
}

TEST_F(SceneTest, RenderSceneDrawsQueuedCopiesPerSheetInOrder) {
  SpriteLayer* layer = CreateSpriteLayer(0, 0, 100, 100, RGB(1, 2, 3));
  // Three different texture sizes give each sheet distinct u, v values, so a mix-up between sheets
  // shows up.
  const TextureId texA = Texture(100, 100), texB = Texture(10, 10), texC = Texture(4, 4);
  SpriteSheet* a = CreateSpriteSheet(layer, texA, 3, 2, 1);
  SpriteSheet* b = CreateSpriteSheet(layer, texB, 3, 2, 1);
  CreateSpriteSheet(layer, texC, 3, 2, 1);  // nothing queued: no draw call
  SpriteQuad* qa = CreateSprite(10, 20, a);
  SpriteQuad* qb = CreateSprite(10, 10, b);
  const std::int64_t own[4] = {RGBA(10, 20, 30, 40), RGBA(50, 60, 70, 80), RGBA(1, 1, 1, 1),
                               RGBA(9, 9, 9, 9)};
  // Per-corner colours on qb, to show which displays keep them and which replace them.
  for (int i = 0; i < 4; ++i) qb->colors[i] = own[i];

  // Queued on b first: sheets still draw in creation order.
  DisplaySprite(qb, 1, 2, 0, RGB(200, 0, 0));  // alpha 0 ignores the colour
  // Colour -1 with alpha 255: wantB below keeps each corner's own RGB and forces alpha to 255.
  DisplaySprite(qb, 3, 4, 255, -1);            // own RGB, opaque
  // Alpha 128 with RGB(7, 8, 9) replaces the white on all four corners with RGBA(7, 8, 9, 128).
  DisplaySprite(qa, 5, 6, 128, RGB(7, 8, 9));  // tinted
  ClipSprite(qa, 50, 50, 50, 50);              // changes after queuing do not
  ZoomSprite(qa, 4, 4);                        // touch the queued copy
  DisplaySprite(qa, 0, 0, 0, 0);
  RenderScene();
  fake.render.Present();

  const auto& calls = fake.render.lastFrame;
  // Two calls, not three: texC's sheet queued nothing. texA comes before texB even though b was
  // queued first.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].texture, texA);
  EXPECT_EQ(calls[1].texture, texB);
  const std::int64_t tint = RGBA(7, 8, 9, 128), white = RGBA(255, 255, 255, 255);
  // qa's first copy is 10 x 20 at (5, 6) on a 100 x 100 texture, so u reaches 0.1 and v reaches
  // 0.2. The second copy carries the later 4 x 4 zoom and the clip at 50, 50, so u and v run 0.5
  // to 1.
  ExpectVertices(calls[0].vertices,
                 {V(5, 6, tint, 0, 0), V(15, 6, tint, 0.1f, 0), V(5, 26, tint, 0, 0.2f),
                  V(15, 26, tint, 0.1f, 0.2f), V(0, 0, white, 0.5f, 0.5f), V(4, 0, white, 1, 0.5f),
                  V(0, 4, white, 0.5f, 1), V(4, 4, white, 1, 1)});
  // Each copy is two triangles, (0, 3, 1) and (2, 3, 0), offset by 4 for every earlier copy in the
  // same call.
  EXPECT_EQ(calls[0].indices, (std::vector<int>{0, 3, 1, 2, 3, 0, 4, 7, 5, 6, 7, 4}));
  std::vector<Vertex> wantB;
  const float xs[4] = {0, 10, 0, 10}, ys[4] = {0, 0, 10, 10};
  for (int i = 0; i < 4; ++i)
    wantB.push_back(V(1 + xs[i], 2 + ys[i], own[i], xs[i] / 10, ys[i] / 10));
  for (int i = 0; i < 4; ++i) {
    wantB.push_back(V(3 + xs[i], 4 + ys[i], RGBA(Red(own[i]), Green(own[i]), Blue(own[i]), 255),
                      xs[i] / 10, ys[i] / 10));
  }
  ExpectVertices(calls[1].vertices, wantB);
  // One layer gives one viewport, cleared to that layer's colour.
  ASSERT_EQ(fake.render.viewports.size(), 1u);
  EXPECT_EQ(fake.render.viewports[0].second, RGB(1, 2, 3));

  // The queues were emptied: an idle frame draws nothing.
  RenderScene();
  fake.render.Present();
  EXPECT_TRUE(fake.render.lastFrame.empty());
  // RenderScene also empties each sheet's mesh, not just the draw list.
  EXPECT_TRUE(a->mesh.vertices.empty());
}

TEST_F(SceneTest, FreedAndMissingThingsDrawNothingAndNeverFail) {
  SpriteLayer* layer = CreateSpriteLayer(0, 0, 100, 100, 0);
  SpriteSheet* missing = CreateSpriteSheet(layer, 0, 3, 2, 1);  // image that failed to load
  SpriteQuad* ghost = CreateSprite(10, 10, missing);
  ClipSprite(ghost, 0, 0, 5, 5);
  // A sheet with texture 0 still accepts clips and displays without failing, and draws nothing.
  DisplaySprite(ghost, 0, 0, 0, 0);

  SpriteSheet* sheet = CreateSpriteSheet(layer, Texture(10, 10), 3, 2, 1);
  SpriteQuad* q = CreateSprite(10, 10, sheet);
  DisplaySprite(q, 0, 0, 0, 0);
  // FreeSprite returns 0 on the first free and on the repeat.
  EXPECT_EQ(FreeSprite(q), 0);
  EXPECT_EQ(FreeSprite(q), 0);  // a second free is recognised and ignored
  EXPECT_TRUE(sheet->quads.empty());
  RenderScene();
  fake.render.Present();
  // The only call is the real sheet's. The copy queued before the free still draws its 4 vertices,
  // while the texture-0 sheet adds no call.
  ASSERT_EQ(fake.render.lastFrame.size(), 1u);  // the copy queued before the free
  EXPECT_EQ(fake.render.lastFrame[0].vertices.size(), 4u);

  // FreeSpriteSheet returns 1 on the first free and 0 after. The layer goes from two sheets to
  // one, with only `missing` left.
  EXPECT_EQ(FreeSpriteSheet(sheet), 1);
  EXPECT_EQ(FreeSpriteSheet(sheet), 0);
  EXPECT_EQ(layer->sheets.size(), 1u);
  ResetScene();  // the layer leaves the layer list
  // After ResetScene, even a sheet that was never freed is no longer recognised, and freeing it
  // returns 0.
  EXPECT_EQ(FreeSpriteSheet(missing), 0);
}

TEST_F(SceneTest, LayersAreViewportsWithTheirOwnRoot) {
  SpriteLayer* first = CreateSpriteLayer(0, 0, 100, 100, 0);
  SpriteLayer* second = CreateSpriteLayer(50, 25, 50, 50, RGBA(0, 0, 255, 255));
  EXPECT_EQ(first->rootNode.x, 65535.0f);
  // The second layer's root sits at twice the first's, 131070 against 65535, on both x and z.
  EXPECT_EQ(second->rootNode.x, 131070.0f);
  EXPECT_EQ(second->rootNode.z, 131070.0f);
  EXPECT_EQ(first->pixelScaleX, 1.0f);
  EXPECT_EQ(second->originY, 0.0f);
  SpriteSheet* s1 = CreateSpriteSheet(first, Texture(2, 2), 3, 2, 1);
  SpriteSheet* s2 = CreateSpriteSheet(second, Texture(2, 2), 3, 2, 1);
  EXPECT_EQ(s2->placementNode.z, 500.0f);
  // A 1280 x 720 quad in a layer that is 100 wide: the vertex check below shows mesh units are
  // screen pixels, not layer units.
  DisplaySprite(CreateSprite(1280, 720, s1), 0, 0, 0, 0);
  DisplaySprite(CreateSprite(2, 2, s2), 0, 0, 0, 0);
  RenderScene();
  ASSERT_EQ(fake.render.viewports.size(), 2u);
  const Rect r1 = fake.render.viewports[0].first, r2 = fake.render.viewports[1].first;
  EXPECT_EQ((std::array<int, 4>{r1.x, r1.y, r1.w, r1.h}), (std::array<int, 4>{0, 0, 1280, 720}));
  // Layer rectangles are in hundredths of the 1280 x 720 screen: 50 → 640, 25 of 720 → 180, 50 of
  // 720 → 360.
  EXPECT_EQ((std::array<int, 4>{r2.x, r2.y, r2.w, r2.h}), (std::array<int, 4>{640, 180, 640, 360}));
  EXPECT_EQ(fake.render.viewports[1].second, RGBA(0, 0, 255, 255));
  ASSERT_EQ(fake.render.frame.size(), 2u);
  // Read from `frame` with no Present: vertex 3 is the bottom-right corner of the 1280-wide quad.
  EXPECT_EQ(fake.render.frame[0].vertices[3].x, 1280.0f);  // mesh units are screen pixels
}

// --- Textures -----------------------------------------------------------------------

// Rewrites the IHDR size of a PNG, with a valid checksum.
std::vector<std::uint8_t> WithSize(std::vector<std::uint8_t> png, std::uint32_t w,
                                   std::uint32_t h) {
  // Writes v big-endian, as PNG stores its numbers.
  auto put = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) png[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
  };
  // The IHDR data begins at byte 16, after the 8-byte signature, the 4-byte length and "IHDR".
  // Width is at 16 and height at 20.
  put(16, w);
  put(20, h);
  // The CRC covers the chunk type and its 13 data bytes, 17 bytes from offset 12, and is stored
  // just after them at 29.
  put(29, static_cast<std::uint32_t>(crc32(0, png.data() + 12, 17)));
  return png;
}

TEST_F(SceneTest, TexturesDecodeWholeImagesOnly) {
  const std::vector<std::uint8_t> png = testing::GradientPng(3, 2);
  const TextureId tex = CatchTextureImage(png.data(), png.size());
  ASSERT_NE(tex, 0u);
  const auto& t = fake.render.textures.at(tex);
  EXPECT_EQ(t.w, 3);
  EXPECT_EQ(t.h, 2);
  // Texel (2, 1) of a 3-wide image starts at (1 * 3 + 2) * 4 = 20, so these four bytes are the
  // last texel.
  EXPECT_EQ((std::vector<int>(t.rgba.begin() + 20, t.rgba.end())),
            (std::vector<int>{2, 1, 3, 255}));  // texel (2, 1)
  // Freeing returns 0 and removes the texture from the fake renderer.
  EXPECT_EQ(FreeTextureImage(tex), 0);
  EXPECT_TRUE(fake.render.textures.empty());

  const std::vector<std::uint8_t> big = testing::GradientPng(64, 64);
  struct Bad {
    const char* name;
    std::vector<std::uint8_t> bytes;
  };
  const Bad bad[] = {
      {"empty", {}},
      {"not a PNG", {'B', 'M', 1, 2, 3, 4, 5, 6, 7, 8}},
      {"signature only", std::vector<std::uint8_t>(png.begin(), png.begin() + 8)},
      {"truncated", std::vector<std::uint8_t>(big.begin(), big.begin() + big.size() / 2)},
      {"claims to be larger", WithSize(big, 64, 4000)},
      {"claims a huge size", WithSize(big, 100000, 100000)},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.name);
    EXPECT_EQ(CatchTextureImage(b.bytes.data(), b.bytes.size()), 0u);
  }
  // None of the damaged inputs left a texture behind.
  EXPECT_TRUE(fake.render.textures.empty());

  const std::string path = ::testing::TempDir() + "scene_truncated.png";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  // The file lacks the last 20 bytes of a valid PNG, so loading from a path must refuse a short
  // file just as decoding from memory does.
  std::fwrite(big.data(), 1, big.size() - 20, f);
  std::fclose(f);
  EXPECT_EQ(LoadTextureImage(path), 0u);
  // A path that does not exist also gives texture 0 rather than failing some other way.
  EXPECT_EQ(LoadTextureImage(path + ".missing"), 0u);
  std::remove(path.c_str());
  EXPECT_TRUE(fake.render.textures.empty());
}

// A BMP file of w x h texels given as RGBA rows, top row first: 24 bits
// bottom-up with the plain info header, or 32 bits top-down with a version 4
// header whose masks carry alpha.
std::vector<std::uint8_t> Bmp(int w, int h, bool withAlpha, const std::vector<std::uint8_t>& rgba) {
  const int headerSize = withAlpha ? 108 : 40;
  // 24-bit rows pad to a multiple of 4 bytes: 3 texels are 9 bytes, which become (9 + 3) / 4 * 4 =
  // 12.
  const int rowBytes = withAlpha ? w * 4 : (w * 3 + 3) / 4 * 4;
  const std::uint32_t offset = 14 + headerSize;
  std::vector<std::uint8_t> out(offset + static_cast<std::size_t>(rowBytes) * h);
  auto put = [&](std::size_t at, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  out[0] = 'B';
  out[1] = 'M';
  put(2, static_cast<std::uint32_t>(out.size()), 4);
  put(10, offset, 4);
  put(14, headerSize, 4);
  put(18, w, 4);
  // A negative height marks the rows as top-down.
  put(22, withAlpha ? static_cast<std::uint32_t>(-h) : h, 4);
  put(26, 1, 2);                    // planes
  put(28, withAlpha ? 32 : 24, 2);  // bits per texel
  if (withAlpha) {
    // Compression 3 makes the four masks written at 54 onward, just past the 40 bytes of basic
    // info fields, decide where each channel lies.
    put(30, 3, 4);  // the channels lie where the masks say
    put(54, 0x00ff0000, 4);
    put(58, 0x0000ff00, 4);
    put(62, 0x000000ff, 4);
    put(66, 0xff000000, 4);
  }
  for (int y = 0; y < h; ++y) {
    // In a bottom-up file the first RGBA row is written as the last row of the file.
    const int row = withAlpha ? y : h - 1 - y;
    for (int x = 0; x < w; ++x) {
      const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * w + x) * 4];
      std::uint8_t* q =
          &out[offset + static_cast<std::size_t>(row) * rowBytes + x * (withAlpha ? 4 : 3)];
      // BMP stores blue, green, red, so the RGBA bytes are swapped into that order.
      q[0] = p[2];
      q[1] = p[1];
      q[2] = p[0];
      if (withAlpha) q[3] = p[3];
    }
  }
  return out;
}

TEST_F(SceneTest, BmpPicturesDecodeLikePng) {
  // A 3 x 2 sheet: rows of 3 texels (9 bytes, padded to 12 in 24-bit files).
  const std::vector<std::uint8_t> texels = {
      255, 0,  0,  255, 0,  255, 0,  128, 0,  0,  255, 0,  //
      10,  20, 30, 255, 40, 50,  60, 200, 70, 80, 90,  1,
  };
  std::vector<std::uint8_t> opaque = texels;
  // A 24-bit file has no alpha, so the expected texels are the same colours with alpha 255.
  for (std::size_t i = 3; i < opaque.size(); i += 4) opaque[i] = 255;
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint8_t> want;
  } cases[] = {
      {"24 bits, bottom-up, padded rows", Bmp(3, 2, false, texels), opaque},
      {"32 bits with alpha, top-down", Bmp(3, 2, true, texels), texels},
  };
  // The file holds BMP bytes under a .png name, so the loader must go by the contents and not the
  // extension.
  const std::string path = ::testing::TempDir() + "scene_sheet.png";  // named as the game names it
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(c.bytes.data(), 1, c.bytes.size(), f);
    std::fclose(f);
    // The same bytes go through both the path loader and the in-memory decoder, and each result is
    // checked and freed.
    for (TextureId tex :
         {LoadTextureImage(path), CatchTextureImage(c.bytes.data(), c.bytes.size())}) {
      ASSERT_NE(tex, 0u);
      const auto& t = fake.render.textures.at(tex);
      EXPECT_EQ(t.w, 3);
      EXPECT_EQ(t.h, 2);
      EXPECT_EQ(t.rgba, c.want);
      FreeTextureImage(tex);
    }
  }
  std::remove(path.c_str());

  // Damaged or oversized BMP files give no texture and allocate nothing
  // for the pixels they claim.
  std::vector<std::uint8_t> bomb = Bmp(3, 2, false, texels);
  bomb[18] = 0, bomb[19] = 0x10;  // 4096 wide
  bomb[22] = 0, bomb[23] = 0x10;  // 4096 high: 64 MiB of pixels
  const std::vector<std::uint8_t> whole = Bmp(3, 2, false, texels);
  // The three cases are the 4096 x 4096 header, a file missing its last 5 bytes, and one cut off
  // at 30 bytes, inside the info header.
  for (const auto& bad : {bomb, std::vector<std::uint8_t>(whole.begin(), whole.end() - 5),
                          std::vector<std::uint8_t>(whole.begin(), whole.begin() + 30)}) {
    EXPECT_EQ(CatchTextureImage(bad.data(), bad.size()), 0u);
  }
  EXPECT_TRUE(fake.render.textures.empty());
  // Nothing is held in the media budget, so no pixel memory was reserved for the claimed sizes.
  EXPECT_EQ(fake.budget.Held(), 0u);
}

TEST_F(SceneTest, PicturesTakeTheirPixelsFromTheMediaBudget) {
  // 64 * 32 texels * 4 bytes = 8192 bytes = 8 KiB.
  const std::vector<std::uint8_t> png = testing::GradientPng(64, 32);  // 8 KiB of pixels
  fake.budget = MediaBudget(12 << 10);
  const TextureId first = CatchTextureImage(png.data(), png.size());
  ASSERT_NE(first, 0u);
  EXPECT_EQ(fake.budget.Held(), 8u << 10);
  // A second 8 KiB would make 16 KiB held against a 12 KiB budget, so the decode is refused with
  // texture 0.
  EXPECT_EQ(CatchTextureImage(png.data(), png.size()), 0u);  // does not fit beside the first
  FreeTextureImage(first);
  // Freeing gives back the whole 8 KiB, so the next decode fits again.
  EXPECT_EQ(fake.budget.Held(), 0u);
  const TextureId second = CatchTextureImage(png.data(), png.size());
  EXPECT_NE(second, 0u);
  FreeTextureImage(second);
}

}  // namespace
}  // namespace plodix
