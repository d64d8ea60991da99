// Services that do nothing, for the slots of a platform that has no real
// device there: a clock that stays at 0, a random source that always gives
// the low end of a range and leaves lists in order, no keys, no pads, sounds
// that never load or play, a window with no display that opens without
// showing anything and never closes, a render backend without textures, and
// a media budget without a limit. Uses platform/platform.h and
// platform/media_file.h.
#pragma once

#include "platform/platform.h"

namespace plodix {

class StoppedClock : public Clock {
 public:
  std::int64_t Milliseconds() override { return 0; }
};

class LowestRandom : public Random {
 public:
  int Range(int lo, int) override { return lo; }
  void Shuffle(std::vector<int>*) override {}
};

class NoKeyboard : public Keyboard {
 public:
  void Snapshot() override {}
  bool KeyDown(int) const override { return false; }
  bool AnyKeyDown() const override { return false; }
};

class NoPads : public Pads {
 public:
  bool Available() const override { return false; }
  bool Read(int, PadState*) override { return false; }
};

class SilentAudio : public Audio {
 public:
  SoundId Load(const std::string&) override { return 0; }
  void SetVolume(SoundId, int) override {}
  void Play(SoundId, bool) override {}
  void Stop(SoundId) override {}
};

class NoWindow : public Window {
 public:
  bool Open(const std::string&, int, int, bool) override { return true; }
  bool DisplaySize(int* w, int* h) const override {
    *w = *h = 0;
    return false;
  }
  void PumpEvents() override {}
  bool PollCloseRequest() override { return false; }
};

class NoRenderBackend : public RenderBackend {
 public:
  TextureId CreateTexture(int, int, const std::uint8_t*) override { return 0; }
  void FreeTexture(TextureId) override {}
  bool TextureSize(TextureId, int* w, int* h) const override {
    *w = *h = 0;
    return false;
  }
  void BeginViewport(const Rect&, std::uint32_t) override {}
  void DrawTriangles(TextureId, const Vertex*, int, const int*, int) override {}
  void Present() override {}
  bool ReadPixels(std::vector<std::uint8_t>*, int*, int*) override { return false; }
};

// One silent service in every slot; the budget has no limit, so only the
// per-file bounds apply. Start from it to build a platform of a few real
// services.
const Platform& SilentPlatform();

}  // namespace plodix
