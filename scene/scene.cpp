#include "scene/scene.h"

#include <png.h>

#include <cmath>
#include <numbers>

#include "platform/bmp_image.h"
#include "platform/media_file.h"
#include "platform/rounding.h"

namespace plodix {
namespace {

// All layers of the process, and how many were ever created (each layer's
// root lies 65535 units further out than the one before).
struct SceneState {
  std::list<SpriteLayer> layers;
  int layersCreated = 0;
};

SceneState& Scene() {
  static SceneState state;
  return state;
}

int RoundToInt(float value) { return static_cast<int>(RoundHalfEven(value)); }

std::uint8_t Channel(std::int64_t color, int shift) {
  return static_cast<std::uint8_t>((color >> shift) & 255);
}

// Corners of the unrotated box of size w x h.
void SetBox(SpriteQuad* quad, float w, float h) {
  const float xs[4] = {0, w, 0, w};
  const float ys[4] = {0, 0, h, h};
  for (int i = 0; i < 4; ++i) {
    quad->cornerX[i] = xs[i];
    quad->cornerY[i] = ys[i];
  }
}

// Finds the sheet holding the quad without reading through the pointer, so a
// stale handle is recognised rather than followed.
bool FindQuad(const SpriteQuad* quad, SpriteSheet** sheetOut, std::list<SpriteQuad>::iterator* it) {
  for (SpriteLayer& layer : Scene().layers) {
    for (SpriteSheet& sheet : layer.sheets) {
      for (auto q = sheet.quads.begin(); q != sheet.quads.end(); ++q) {
        if (&*q == quad) {
          *sheetOut = &sheet;
          *it = q;
          return true;
        }
      }
    }
  }
  return false;
}

// Texture coordinates outside 0..1 (a clip reaching past its texture) are
// pinned to the texture's edge: the renderer refuses a whole triangle list
// that holds any, which would blank every quad of the sheet for the frame.
float UnitRange(float t) { return t > 0.0f ? (t < 1.0f ? t : 1.0f) : 0.0f; }

void BuildMesh(SpriteSheet& sheet) {
  SpriteMesh& mesh = sheet.mesh;
  mesh.vertices.clear();
  mesh.indices.clear();
  int n = 0;
  for (const SpriteQuad& q : sheet.displayQueue) {
    for (int i = 0; i < 4; ++i) {
      const std::int64_t c = q.colors[i];
      mesh.vertices.push_back(Vertex{q.x + q.cornerX[i], q.y + q.cornerY[i], Channel(c, 0),
                                     Channel(c, 8), Channel(c, 16), Channel(c, 24),
                                     UnitRange(q.u[i]), UnitRange(q.v[i])});
    }
    const int tris[6] = {n, n + 3, n + 1, n + 2, n + 3, n};
    mesh.indices.insert(mesh.indices.end(), tris, tris + 6);
    n += 4;
  }
  sheet.displayQueue.clear();
}

}  // namespace

std::list<SpriteLayer>& SpriteLayers() { return Scene().layers; }

void ResetScene() {
  Scene().layers.clear();
  Scene().layersCreated = 0;
}

int FreeTextureImage(TextureId texture) {
  if (texture) {
    int w = 0, h = 0;
    if (Plat().render->TextureSize(texture, &w, &h)) {
      GiveBackMediaBytes(static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h) * 4);
    }
    Plat().render->FreeTexture(texture);
  }
  return 0;
}

SpriteLayer* CreateSpriteLayer(float xPercent, float yPercent, float widthPercent,
                               float heightPercent, std::int64_t backColor) {
  SceneState& scene = Scene();
  SpriteLayer& layer = scene.layers.emplace_back();
  ++scene.layersCreated;

  // The view in logical pixels. The renderer projects mesh units straight to
  // logical pixels, so the calibration gives scale 1 and origin 0.
  Rect& view = layer.camera.viewport;
  view.x = RoundToInt(xPercent * kScreenWidth / 100.0f);
  view.y = RoundToInt(yPercent * kScreenHeight / 100.0f);
  view.w = RoundToInt(widthPercent * kScreenWidth / 100.0f);
  view.h = RoundToInt(heightPercent * kScreenHeight / 100.0f);
  layer.camera.backColor = backColor;
  layer.pixelScaleX = 1.0f;
  layer.pixelScaleY = 1.0f;
  layer.originX = 0.0f;
  layer.originY = 0.0f;
  layer.cameraScaleNode.scaleX = layer.pixelScaleX;
  layer.cameraScaleNode.scaleY = layer.pixelScaleY;

  // Each layer's content lies far away from every other layer's.
  const float p = 65535.0f * static_cast<float>(scene.layersCreated);
  layer.rootNode.x = layer.rootNode.y = layer.rootNode.z = p;
  return &layer;
}

SpriteSheet* CreateSpriteSheet(SpriteLayer* layer, TextureId texture, int blendingMode,
                               int filteringMode, int lightingOff) {
  if (!layer) return nullptr;
  SpriteSheet& sheet = layer->sheets.emplace_back();
  sheet.layer = layer;
  sheet.texture = texture;
  sheet.material = {blendingMode, filteringMode, lightingOff};
  sheet.placementNode.scaleX = layer->pixelScaleX;
  sheet.placementNode.scaleY = layer->pixelScaleY;
  sheet.placementNode.x = layer->originX;
  sheet.placementNode.y = layer->originY;
  sheet.placementNode.z = 500.0f;
  if (texture) {
    int w = 0, h = 0;
    if (Plat().render->TextureSize(texture, &w, &h)) {
      sheet.textureWidth = w;
      sheet.textureHeight = h;
    }
  }
  return &sheet;
}

int FreeSpriteSheet(SpriteSheet* sheet) {
  for (SpriteLayer& layer : Scene().layers) {
    for (auto it = layer.sheets.begin(); it != layer.sheets.end(); ++it) {
      if (&*it == sheet) {
        layer.sheets.erase(it);
        return 1;
      }
    }
  }
  return 0;
}

SpriteQuad* CreateSprite(int width, int height, SpriteSheet* sheet) {
  if (!sheet) return nullptr;
  SpriteQuad& quad = sheet->quads.emplace_back();
  quad.sheet = sheet;
  quad.width = static_cast<float>(width);
  quad.height = static_cast<float>(height);
  for (std::int64_t& c : quad.colors) c = RGBA(255, 255, 255, 255);
  ClipSprite(&quad, 0, 0, quad.width, quad.height);
  SetBox(&quad, quad.width, quad.height);
  return &quad;
}

int ClipSprite(SpriteQuad* quad, float x, float y, float width, float height) {
  if (!quad || !quad->sheet) return 0;
  // A sheet without a texture has no size; its quads are never drawn.
  const float tw = static_cast<float>(quad->sheet->textureWidth);
  const float th = static_cast<float>(quad->sheet->textureHeight);
  const float u0 = tw > 0 ? x / tw : 0.0f, u1 = tw > 0 ? (x + width) / tw : 0.0f;
  const float v0 = th > 0 ? y / th : 0.0f, v1 = th > 0 ? (y + height) / th : 0.0f;
  quad->u[0] = quad->u[2] = u0;
  quad->u[1] = quad->u[3] = u1;
  quad->v[0] = quad->v[1] = v0;
  quad->v[2] = quad->v[3] = v1;
  return 0;
}

int ZoomSprite(SpriteQuad* quad, int width, int height) {
  if (!quad) return 0;
  if (width == -1) {
    quad->zoomWidth = 0;
    width = RoundToInt(quad->width);
  } else {
    quad->zoomWidth = width;
  }
  if (height == -1) {
    quad->zoomHeight = 0;
    height = RoundToInt(quad->height);
  } else {
    quad->zoomHeight = height;
  }
  SetBox(quad, static_cast<float>(width), static_cast<float>(height));
  if (quad->angle != 0) RotateSprite(quad, quad->angle);
  return 0;
}

int RotateSprite(SpriteQuad* quad, int angle) {
  if (angle == -1 || angle > 359) angle = 0;
  if (!quad) return angle;
  // cos 0 and sin 0 are exact, so the common unturned case skips the calls.
  float c = 1.0f, s = 0.0f;
  if (angle != 0) {
    const double theta = angle * std::numbers::pi / 180.0;
    c = static_cast<float>(std::cos(theta));
    s = static_cast<float>(std::sin(theta));
  }
  // Integer half sizes: the box is always rebuilt from them, so odd sizes
  // lose a pixel even at angle 0.
  const int hwi = quad->zoomWidth != 0 ? quad->zoomWidth / 2 : RoundToInt(quad->width / 2.0f);
  const int hhi = quad->zoomHeight != 0 ? quad->zoomHeight / 2 : RoundToInt(quad->height / 2.0f);
  const float hw = static_cast<float>(hwi), hh = static_cast<float>(hhi);
  quad->angle = static_cast<std::int16_t>(angle);
  const float dxs[4] = {-hw, hw, -hw, hw};
  const float dys[4] = {-hh, -hh, hh, hh};
  for (int i = 0; i < 4; ++i) {
    quad->cornerX[i] = hw + dxs[i] * c - dys[i] * s;
    quad->cornerY[i] = hh + dxs[i] * s + dys[i] * c;
  }
  return angle;
}

int DisplaySprite(SpriteQuad* quad, int x, int y, int alpha, std::int64_t color) {
  if (!quad || !quad->sheet) return 0;
  SpriteQuad& copy = quad->sheet->displayQueue.emplace_back(*quad);
  copy.x = static_cast<float>(x);
  copy.y = static_cast<float>(y);
  if (alpha == 0) return 0;
  for (int i = 0; i < 4; ++i) {
    const std::int64_t base = color == -1 ? quad->colors[i] : color;
    copy.colors[i] = RGBA(Red(base), Green(base), Blue(base), alpha);
  }
  return 0;
}

int FreeSprite(SpriteQuad* quad) {
  SpriteSheet* sheet = nullptr;
  std::list<SpriteQuad>::iterator it;
  if (!FindQuad(quad, &sheet, &it)) return 0;
  sheet->mesh.vertices.clear();
  sheet->mesh.indices.clear();
  sheet->quads.erase(it);
  return 0;
}

int RenderScene() {
  RenderBackend* render = Plat().render;
  for (SpriteLayer& layer : Scene().layers) {
    render->BeginViewport(layer.camera.viewport,
                          static_cast<std::uint32_t>(layer.camera.backColor & 0xffffffff));
    for (SpriteSheet& sheet : layer.sheets) {
      const bool queued = !sheet.displayQueue.empty();
      BuildMesh(sheet);
      if (!queued || sheet.texture == 0) continue;
      render->DrawTriangles(sheet.texture, sheet.mesh.vertices.data(),
                            static_cast<int>(sheet.mesh.vertices.size()), sheet.mesh.indices.data(),
                            static_cast<int>(sheet.mesh.indices.size()));
    }
  }
  return 0;
}

namespace {

// Largest picture accepted: a side of 16384 texels and 16 MiB of pixels
// (2048 x 2048). The game's largest, a font atlas of 2048 x 500, has 3.9 MiB.
constexpr std::uint64_t kMaxImageSide = 16384;
constexpr std::uint64_t kMaxImageBytes = std::uint64_t{16} << 20;
// A picture file is read whole when it has at most this many bytes.
constexpr std::size_t kMaxImageFileBytes = std::size_t{32} << 20;

// The pixel bytes of a w x h picture, or 0 when it is empty or too large.
std::uint64_t PictureBytes(std::uint64_t w, std::uint64_t h) {
  if (w == 0 || h == 0 || w > kMaxImageSide || h > kMaxImageSide) return 0;
  const std::uint64_t bytes = w * h * 4;
  return bytes <= kMaxImageBytes ? bytes : 0;
}

// Uploads decoded pixels whose bytes were taken from the media budget; they
// are given back when no texture comes of them.
TextureId Upload(int w, int h, const std::uint8_t* rgba, std::uint64_t bytes) {
  const TextureId texture = Plat().render->CreateTexture(w, h, rgba);
  if (!texture) GiveBackMediaBytes(bytes);
  return texture;
}

// libpng's simplified API reports damaged or truncated data as a failed call
// (it keeps its own error jump), so nothing here can crash. The size is read
// from the header and bounded before the pixels are allocated.
TextureId PngTexture(const void* data, std::size_t size) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, data, size)) {
    png_image_free(&image);
    return 0;
  }
  const std::uint64_t bytes = PictureBytes(image.width, image.height);
  if (bytes == 0 || !TakeMediaBytes(bytes)) {
    png_image_free(&image);
    return 0;
  }
  image.format = PNG_FORMAT_RGBA;
  std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
  const bool decoded = png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr);
  png_image_free(&image);
  if (!decoded) {
    GiveBackMediaBytes(bytes);
    return 0;
  }
  return Upload(static_cast<int>(image.width), static_cast<int>(image.height), pixels.data(),
                bytes);
}

TextureId BmpTexture(const std::uint8_t* data, std::size_t size) {
  int w = 0, h = 0;
  if (!BmpSize(data, size, &w, &h)) return 0;
  const std::uint64_t bytes =
      PictureBytes(static_cast<std::uint64_t>(w), static_cast<std::uint64_t>(h));
  if (bytes == 0 || !TakeMediaBytes(bytes)) return 0;
  std::vector<std::uint8_t> pixels;
  int dw = 0, dh = 0;
  if (!DecodeBmp(data, size, &dw, &dh, &pixels) || dw != w || dh != h) {
    GiveBackMediaBytes(bytes);
    return 0;
  }
  return Upload(w, h, pixels.data(), bytes);
}

}  // namespace

TextureId LoadTextureImage(const std::string& fileName) {
  std::vector<std::uint8_t> file;
  if (ReadMediaFile(fileName, kMaxImageFileBytes, &file) != FileRead::kOk) return 0;
  return CatchTextureImage(file.data(), file.size());
}

TextureId CatchTextureImage(const void* data, std::size_t size) {
  if (!data || size == 0) return 0;
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  if (size >= 2 && bytes[0] == 'B' && bytes[1] == 'M') return BmpTexture(bytes, size);
  return PngTexture(data, size);
}

}  // namespace plodix
