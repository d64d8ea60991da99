/*
 * Draws each frame into a 1280 x 720 target texture through an SDL_Renderer, then on Present
 * copies it stretched over the window, presents, and points drawing back at the target. Open
 * creates the renderer, falling back to software, creates the target and reads the display period;
 * every other call returns early, or gives 0 or false, until it has succeeded. Textures live in a
 * map under ids counted from 1, so id 0 stands for none. After each present, Pace watches the
 * present intervals and, once vsync is seen not to hold the loop back, sleeps to the display
 * period.
 */
#include <SDL.h>

#include <cstddef>
#include <thread>

#include "platform/sdl_services.h"

namespace plodix {

// Vertex buffers go to SDL_RenderGeometry without a copy.
static_assert(sizeof(Vertex) == sizeof(SDL_Vertex));
// These layout checks let DrawTriangles reinterpret a Vertex array as SDL_Vertex; a change to
// Vertex stops the build instead of scrambling geometry.
static_assert(offsetof(Vertex, x) == offsetof(SDL_Vertex, position));
static_assert(offsetof(Vertex, r) == offsetof(SDL_Vertex, color));
static_assert(offsetof(Vertex, u) == offsetof(SDL_Vertex, tex_coord));

namespace {

using Ms = std::chrono::duration<double, std::milli>;

// Presents arriving faster than this share of the display period mean vsync
// is not holding the loop back.
constexpr double kVsyncShare = 0.5;
// Presents per measuring block: with 30, sixteen or more fast presents switch pacing on.
constexpr int kMeasureFrames = 30;

}  // namespace

bool SdlRenderBackend::Open(SDL_Window* window, bool software, bool frameCap) {
  // A second Open keeps the first renderer, and its new software and frameCap arguments are
  // ignored.
  if (renderer_) return true;
  frameCap_ = frameCap;
  Uint32 flags = SDL_RENDERER_TARGETTEXTURE | SDL_RENDERER_PRESENTVSYNC;
  // The software flags replace the vsync request instead of adding to it.
  if (software) flags = SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE;
  renderer_ = SDL_CreateRenderer(window, -1, flags);
  if (!renderer_ && !software) {
    renderer_ = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
    // Marked software so that capped_ below matches the renderer actually in use.
    software = true;
  }
  if (!renderer_) return false;
  target_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET,
                              kLogicalWidth, kLogicalHeight);
  if (!target_) {
    // Close frees the renderer too, so IsOpen stays false after a failed open.
    Close();
    return false;
  }
  SDL_SetTextureScaleMode(target_, SDL_ScaleModeLinear);
  // With no blending, the stretched copy in Present replaces the back buffer instead of mixing in
  // alpha left in the frame.
  SDL_SetTextureBlendMode(target_, SDL_BLENDMODE_NONE);
  // Drawing goes to the target from here on; only Present switches to the window, and just for the
  // copy.
  SDL_SetRenderTarget(renderer_, target_);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);

  SDL_DisplayMode mode;
  const int display = SDL_GetWindowDisplayIndex(window);
  // A negative display index falls back to display 0; an unknown refresh rate keeps the 60 Hz
  // default, about 16.67 ms.
  if (SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) == 0 && mode.refresh_rate > 0) {
    periodMs_ = 1000.0 / mode.refresh_rate;
  }
  // The software renderer never waits for the display.
  capped_ = frameCap_ && software;
  measured_ = 0;
  fastPresents_ = 0;
  // Starting both clocks now makes Pace's first interval count from the open.
  lastPresent_ = nextFrame_ = std::chrono::steady_clock::now();
  return true;
}

void SdlRenderBackend::Close() {
  // nextId_ is not reset, so ids handed out before a Close are not handed out again later.
  for (auto& [id, tex] : textures_) SDL_DestroyTexture(tex);
  textures_.clear();
  if (target_) SDL_DestroyTexture(target_);
  target_ = nullptr;
  if (renderer_) SDL_DestroyRenderer(renderer_);
  renderer_ = nullptr;
}

TextureId SdlRenderBackend::CreateTexture(int w, int h, const std::uint8_t* rgba) {
  // 0 is the failure id and is never a map key, since ids start at 1.
  if (!renderer_ || w <= 0 || h <= 0) return 0;
  SDL_Texture* tex =
      SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, w, h);
  if (!tex) return 0;
  if (rgba) {
    // A pitch of w * 4 bytes means rgba must hold w * h * 4 tightly packed bytes.
    SDL_UpdateTexture(tex, nullptr, rgba, w * 4);
  } else {
    // Without pixels the texture is cleared to transparent black one row at a time, needing a
    // buffer of only w * 4 bytes.
    std::vector<std::uint8_t> blank(static_cast<std::size_t>(w) * 4);
    for (int y = 0; y < h; ++y) {
      SDL_Rect row{0, y, w, 1};
      SDL_UpdateTexture(tex, &row, blank.data(), w * 4);
    }
  }
  SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
  const TextureId id = nextId_++;
  textures_[id] = tex;
  return id;
}

void SdlRenderBackend::FreeTexture(TextureId tex) {
  auto it = textures_.find(tex);
  if (it == textures_.end()) return;
  SDL_DestroyTexture(it->second);
  textures_.erase(it);
}

bool SdlRenderBackend::TextureSize(TextureId tex, int* w, int* h) const {
  auto it = textures_.find(tex);
  // An unknown id or a failed query reports 0 x 0.
  if (it == textures_.end() || SDL_QueryTexture(it->second, nullptr, nullptr, w, h) != 0) {
    *w = *h = 0;
    return false;
  }
  return true;
}

void SdlRenderBackend::BeginViewport(const Rect& viewport, std::uint32_t clearColor) {
  if (!renderer_) return;
  SDL_Rect r{viewport.x, viewport.y, viewport.w, viewport.h};
  SDL_RenderSetViewport(renderer_, &r);
  // The clear writes the colour itself (opaque), not blended over the last
  // frame.
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  // Red sits in the low byte, then green, then blue; the top byte is ignored and alpha is forced
  // to 255. Example: 0x00FF8040 gives r 0x40, g 0x80, b 0xFF.
  SDL_SetRenderDrawColor(renderer_, clearColor & 0xFF, (clearColor >> 8) & 0xFF,
                         (clearColor >> 16) & 0xFF, 255);
  // Fill coordinates are relative to the viewport, so only the viewport is cleared.
  SDL_Rect all{0, 0, viewport.w, viewport.h};
  SDL_RenderFillRect(renderer_, &all);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

void SdlRenderBackend::DrawTriangles(TextureId tex, const Vertex* vertices, int vertexCount,
                                     const int* indices, int indexCount) {
  if (!renderer_ || !vertices || vertexCount <= 0) return;
  SDL_Texture* texture = nullptr;
  if (tex) {
    auto it = textures_.find(tex);
    // An unknown non-zero id draws nothing; id 0 draws untextured, coloured triangles.
    if (it == textures_.end()) return;
    texture = it->second;
  }
  // With no indices the vertices are taken in order, three per triangle.
  SDL_RenderGeometry(renderer_, texture, reinterpret_cast<const SDL_Vertex*>(vertices), vertexCount,
                     indexCount > 0 ? indices : nullptr, indexCount > 0 ? indexCount : 0);
}

void SdlRenderBackend::Present() {
  if (!renderer_) return;
  SDL_SetRenderTarget(renderer_, nullptr);
  SDL_RenderSetViewport(renderer_, nullptr);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, target_, nullptr, nullptr);  // stretched on both axes
  SDL_RenderPresent(renderer_);
  // The viewport resets to the whole target; the next BeginViewport sets its own.
  SDL_SetRenderTarget(renderer_, target_);
  SDL_RenderSetViewport(renderer_, nullptr);
  Pace();
}

void SdlRenderBackend::Pace() {
  auto now = std::chrono::steady_clock::now();
  // Measuring runs only while capping is allowed and not yet on; once on, it stays on for this
  // renderer.
  if (!capped_ && frameCap_) {
    // With vsync honoured no two presents come much closer than one display
    // period (slow frames say nothing). When most presents of a block of
    // frames come faster than that, pace them here from then on.
    if (Ms(now - lastPresent_).count() < periodMs_ * kVsyncShare) ++fastPresents_;
    if (++measured_ == kMeasureFrames) {
      if (fastPresents_ * 2 > measured_) capped_ = true;
      measured_ = fastPresents_ = 0;
      // The paced schedule starts from this moment rather than from a stale time.
      nextFrame_ = now;
    }
  }
  if (capped_) {
    const auto period =
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(Ms(periodMs_));
    // Advancing the schedule, rather than setting it to now plus one period, lets a short sleep
    // make up for a slow frame, so the average rate follows the display.
    nextFrame_ += period;
    if (nextFrame_ < now - period) nextFrame_ = now;  // fell behind: no burst to catch up
    if (nextFrame_ > now) std::this_thread::sleep_until(nextFrame_);
    // Read again after the sleep so the next interval is measured from the wake-up.
    now = std::chrono::steady_clock::now();
  }
  lastPresent_ = now;
}

bool SdlRenderBackend::ReadPixels(std::vector<std::uint8_t>* rgba, int* w, int* h) {
  if (!renderer_ || !target_) return false;
  rgba->resize(static_cast<std::size_t>(kLogicalWidth) * kLogicalHeight * 4);
  // Reading the target rather than the window always gives 1280 x 720; right after Present it
  // still holds the frame just shown.
  SDL_SetRenderTarget(renderer_, target_);
  if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, rgba->data(),
                           kLogicalWidth * 4) != 0) {
    return false;
  }
  *w = kLogicalWidth;
  *h = kLogicalHeight;
  return true;
}

}  // namespace plodix
