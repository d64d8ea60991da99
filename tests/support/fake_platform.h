// Fakes of the platform services for tests, benchmarks, fuzz targets and the
// soak program (never linked into the game): a clock you set, keys and pads
// you press (the scripted devices, the keyboard also counting snapshots), a
// seeded random source, sounds that record what played, a window that never
// closes by itself, and a render backend that records every draw call's
// triangles.
// Uses: platform/platform.h, platform/scripted_devices.h, platform/random.h.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/media_file.h"
#include "platform/platform.h"
#include "platform/random.h"
#include "platform/scripted_devices.h"

namespace plodix {

using FakeClock = ScriptedClock;
using FakePads = ScriptedPads;

class FakeKeyboard : public ScriptedKeyboard {
 public:
  void Snapshot() override { ++snapshots; }
  int snapshots = 0;
};

class RecordingAudio : public Audio {
 public:
  struct Event {
    enum Kind { kPlay, kLoop, kStop } kind;
    SoundId sound;
  };
  SoundId Load(const std::string& path) override;
  void SetVolume(SoundId sound, int percent) override { volumes[sound] = percent; }
  void Play(SoundId sound, bool loop) override {
    if (sound) events.push_back({loop ? Event::kLoop : Event::kPlay, sound});
    if (sound && loop) ++looping[sound];
  }
  void Stop(SoundId sound) override {
    if (sound) events.push_back({Event::kStop, sound});
    looping.erase(sound);
  }
  // Copies of a sound playing in a loop now: each looping Play adds one on a
  // channel of its own, as the mixer does, and Stop ends them all.
  int LoopingCopies(SoundId sound) const {
    const auto it = looping.find(sound);
    return it == looping.end() ? 0 : it->second;
  }
  // Path the sound was loaded from ("" for an unknown id).
  std::string PathOf(SoundId sound) const;
  // Loads fail for paths whose file does not exist unless acceptAll is set.
  bool acceptAll = true;
  std::vector<std::string> paths;  // id n is paths[n - 1]
  std::map<SoundId, int> volumes;
  std::vector<Event> events;
  std::map<SoundId, int> looping;
};

class FakeWindow : public Window {
 public:
  bool Open(const std::string& t, int w, int h, bool fs) override {
    title = t; width = w; height = h; fullScreen = fs; opened = true;
    return true;
  }
  bool DisplaySize(int* w, int* h) const override { *w = displayW; *h = displayH; return true; }
  void PumpEvents() override {
    ++pumps;
    if (onPump) onPump();
  }
  bool PollCloseRequest() override {
    ++polls;
    if (closeRequested) { closeRequested = false; return true; }
    return false;
  }
  std::string title;
  int width = 0, height = 0, displayW = 1920, displayH = 1080, polls = 0, pumps = 0;
  bool fullScreen = false, opened = false, closeRequested = false;
  // Runs at each pump: what "arrives" from the machine there.
  std::function<void()> onPump;
};

// Records each draw call; keeps texture pixels so pictures can be checked.
class RecordingRenderBackend : public RenderBackend {
 public:
  struct Texture {
    int w = 0, h = 0;
    std::vector<std::uint8_t> rgba;
  };
  struct DrawCall {
    TextureId texture;
    std::vector<Vertex> vertices;
    std::vector<int> indices;
  };
  TextureId CreateTexture(int w, int h, const std::uint8_t* rgba) override;
  void FreeTexture(TextureId tex) override { textures.erase(tex); }
  bool TextureSize(TextureId tex, int* w, int* h) const override;
  void BeginViewport(const Rect& viewport, std::uint32_t clearColor) override;
  void DrawTriangles(TextureId tex, const Vertex* v, int nv, const int* idx, int ni) override;
  void Present() override;
  bool ReadPixels(std::vector<std::uint8_t>*, int*, int*) override { return false; }

  // When false, draw calls are only counted (no copies): for benchmarks.
  bool keepCalls = true;
  std::map<TextureId, Texture> textures;
  std::vector<DrawCall> frame;      // draw calls since the last Present
  std::vector<DrawCall> lastFrame;  // draw calls of the last presented frame
  std::vector<std::pair<Rect, std::uint32_t>> viewports;
  int drawCalls = 0, presents = 0;
  TextureId nextId = 1;
};

// All fakes together, installed as the platform for as long as it lives.
class FakePlatform {
 public:
  explicit FakePlatform(std::uint64_t seed = 1);
  ~FakePlatform();
  FakePlatform(const FakePlatform&) = delete;
  FakePlatform& operator=(const FakePlatform&) = delete;

  FakeClock clock;
  SeededRandom random;
  FakeKeyboard keyboard;
  FakePads pads;
  RecordingAudio audio;
  FakeWindow window;
  RecordingRenderBackend render;
  MediaBudget budget;

 private:
  Platform previous_;
};

}  // namespace plodix
