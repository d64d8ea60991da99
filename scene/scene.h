// Sprite scene: textures, sprite layers, sprite sheets and quads, the
// per-frame display queue and frame rendering through the render backend.
//
// Everything on screen is a textured quad. A layer is a viewport of the
// logical 1280 x 720 screen, cleared with its back colour each frame; a sheet
// is one texture on a layer whose queued quads become one triangle list (one
// draw call) per frame. Layers draw in creation order, the sheets of a layer
// in creation order, the quads of a sheet in queue order: later over earlier.
// Uses: platform (render backend, textures).
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace plodix {

// --- Colours -------------------------------------------------------------------
// 32-bit RGBA in a 64-bit integer: red bits 0-7, green 8-15, blue 16-23,
// alpha 24-31. RGB leaves alpha 0.

constexpr std::int64_t RGB(std::int64_t r, std::int64_t g, std::int64_t b) {
  return r + 256 * g + 65536 * b;
}
constexpr std::int64_t RGBA(std::int64_t r, std::int64_t g, std::int64_t b, std::int64_t a) {
  return RGB(r, g, b) + 16777216 * a;
}
constexpr int Red(std::int64_t c) { return static_cast<int>(c & 255); }
constexpr int Green(std::int64_t c) { return static_cast<int>((c >> 8) & 255); }
constexpr int Blue(std::int64_t c) { return static_cast<int>((c >> 16) & 255); }
constexpr int Alpha(std::int64_t c) { return static_cast<int>((c >> 24) & 255); }

constexpr float kScreenWidth = 1280.0f;
constexpr float kScreenHeight = 720.0f;

// --- Records -------------------------------------------------------------------

struct SpriteLayer;
struct SpriteSheet;

// Placement of one node of a layer's or a sheet's chain, relative to its
// parent. The renderer projects sheets straight to screen pixels, so these are
// kept as plain values for inspection.
struct SceneNode {
  float x = 0, y = 0, z = 0;
  float scaleX = 1, scaleY = 1, scaleZ = 1;
};

// A layer's view: the viewport in logical screen pixels and how it is cleared.
struct SpriteCamera {
  Rect viewport;
  std::int64_t backColor = 0;
  float nearRange = 0.1f, farRange = 1000.0f;
  int projectionMode = 1;  // orthographic
};

// How a sheet's texture is drawn: blending 3 = alpha blend of texel x vertex
// colour, filtering 2 = linear, lighting off = vertex colours shown unlit.
struct SpriteMaterial {
  int blendingMode = 0;
  int filteringMode = 0;
  int lightingOff = 0;
};

// A sheet's triangle list for the current frame; rebuilt by RenderScene into
// the same buffers every frame.
struct SpriteMesh {
  std::vector<Vertex> vertices;
  std::vector<int> indices;
};

// One drawable rectangle of a sheet's texture. Corners: 0 top-left, 1
// top-right, 2 bottom-left, 3 bottom-right of the unrotated box.
struct SpriteQuad {
  SpriteSheet* sheet = nullptr;
  float u[4] = {};
  float v[4] = {};
  float x = 0, y = 0;  // set only in queued copies
  float width = 0, height = 0;
  std::int32_t zoomWidth = 0, zoomHeight = 0;  // 0 = natural size
  std::int16_t angle = 0;
  std::int64_t colors[4] = {};
  float cornerX[4] = {};
  float cornerY[4] = {};
};

struct SpriteSheet {
  TextureId texture = 0;  // not owned
  SceneNode sheetNode;
  SceneNode placementNode;
  SceneNode meshNode;
  SpriteMesh mesh;
  SpriteMaterial material;
  SpriteLayer* layer = nullptr;
  std::list<SpriteQuad> quads;
  std::vector<SpriteQuad> displayQueue;     // copies queued for this frame
  int textureWidth = 0, textureHeight = 0;  // texels, read once at creation
};

struct SpriteLayer {
  SpriteCamera camera;
  SceneNode rootNode;
  SceneNode cameraScaleNode;
  SceneNode cameraNode;
  float pixelScaleX = 1, pixelScaleY = 1;
  float originX = 0, originY = 0;
  std::list<SpriteSheet> sheets;
};

// --- Textures -------------------------------------------------------------------

// Decodes a PNG or BMP file (told apart by their first bytes), or such a file
// lying complete in memory, into a texture of its size with its alpha
// channel. 0 when it cannot be read or decoded, when the file is not a
// regular file or has more than 32 MiB, when the picture has a side above
// 16384 or more than 16 MiB of pixels, or when its pixels do not fit in the
// media budget (platform/media_file.h). Freeing gives the pixels' bytes back
// to the budget.
TextureId LoadTextureImage(const std::string& fileName);
TextureId CatchTextureImage(const void* data, std::size_t size);
int FreeTextureImage(TextureId texture);

// --- Layers and sheets -------------------------------------------------------------

// Placement in per cent of the screen (0, 0, 100, 100 is the whole screen).
SpriteLayer* CreateSpriteLayer(float xPercent, float yPercent, float widthPercent,
                               float heightPercent, std::int64_t backColor);
// A sheet of texture 0 draws nothing.
SpriteSheet* CreateSpriteSheet(SpriteLayer* layer, TextureId texture, int blendingMode,
                               int filteringMode, int lightingOff);
// 1 when the sheet was found and removed, 0 otherwise. The texture stays.
int FreeSpriteSheet(SpriteSheet* sheet);

// --- Quads -------------------------------------------------------------------------

SpriteQuad* CreateSprite(int width, int height, SpriteSheet* sheet);
int ClipSprite(SpriteQuad* quad, float x, float y, float width, float height);
// -1 for either size means the natural size.
int ZoomSprite(SpriteQuad* quad, int width, int height);
// Returns the angle used: -1 and angles above 359 become 0.
int RotateSprite(SpriteQuad* quad, int angle);
// Queues a copy of the quad at (x, y) for this frame. alpha 0 keeps the quad's
// colours; otherwise every corner gets that alpha and the RGB of color, or its
// own RGB when color is -1.
int DisplaySprite(SpriteQuad* quad, int x, int y, int alpha, std::int64_t color);
// Removes the quad from its sheet; copies already queued are still drawn.
// A quad that is not (or no longer) on any sheet is left alone.
int FreeSprite(SpriteQuad* quad);

// Draws every layer's queued quads and empties the queues.
int RenderScene();

// --- Process-wide state ---------------------------------------------------------------

// The layers in creation order.
std::list<SpriteLayer>& SpriteLayers();
// Forgets every layer, sheet and quad (textures stay with the backend).
void ResetScene();

}  // namespace plodix
