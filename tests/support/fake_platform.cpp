/*
 * Gives the recording fakes their bodies: loaded sounds are numbered by their place in paths,
 * textures take ids from nextId and keep their pixels, draw calls gather in frame until Present
 * moves them to lastFrame, and FakePlatform installs its fakes as the platform, restoring the one
 * it replaced when destroyed.
 */
#include "support/fake_platform.h"

#include <filesystem>

namespace plodix {

SoundId RecordingAudio::Load(const std::string& path) {
  if (!acceptAll && !std::filesystem::exists(path)) return 0;
  paths.push_back(path);
  return paths.size();
}

std::string RecordingAudio::PathOf(SoundId sound) const {
  // Ids start at 1, so id 0, which Load returns on failure, and any id past the list both give an
  // empty path.
  return sound >= 1 && sound <= paths.size() ? paths[sound - 1] : std::string();
}

TextureId RecordingRenderBackend::CreateTexture(int w, int h, const std::uint8_t* rgba) {
  if (w <= 0 || h <= 0) return 0;
  Texture t;
  t.w = w;
  t.h = h;
  // A null rgba gives a texture with a size but no pixels; otherwise w*h*4 bytes are copied, 24
  // for a 2x3 texture.
  if (rgba) t.rgba.assign(rgba, rgba + static_cast<std::size_t>(w) * h * 4);
  const TextureId id = nextId++;
  textures[id] = std::move(t);
  return id;
}

bool RecordingRenderBackend::TextureSize(TextureId tex, int* w, int* h) const {
  auto it = textures.find(tex);
  if (it == textures.end()) {
    *w = *h = 0;
    return false;
  }
  *w = it->second.w;
  *h = it->second.h;
  return true;
}

void RecordingRenderBackend::BeginViewport(const Rect& viewport, std::uint32_t clearColor) {
  if (keepCalls) viewports.emplace_back(viewport, clearColor);
}

void RecordingRenderBackend::DrawTriangles(TextureId tex, const Vertex* v, int nv, const int* idx,
                                           int ni) {
  ++drawCalls;
  if (!keepCalls) return;
  frame.push_back({tex, std::vector<Vertex>(v, v + nv), std::vector<int>(idx, idx + ni)});
}

void RecordingRenderBackend::Present() {
  ++presents;
  if (!keepCalls) return;
  lastFrame = std::move(frame);
  frame.clear();
}

FakePlatform::FakePlatform(std::uint64_t seed) : random(seed), previous_(Plat()) {
  SetPlatform({&clock, &random, &keyboard, &pads, &audio, &window, &render, &budget});
}

FakePlatform::~FakePlatform() { SetPlatform(previous_); }

}  // namespace plodix
