// The SDL implementations of the platform services. Only platform/ code and
// its tests include this header (it brings in SDL).
// Uses: platform/platform.h, SDL2, SDL2_mixer.
#pragma once

#include <SDL.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/platform.h"

struct Mix_Chunk;

namespace plodix {

// Milliseconds since the first reading, from the high-resolution counter.
class SdlClock : public Clock {
 public:
  std::int64_t Milliseconds() override;

 private:
  bool started_ = false;
  std::uint64_t base_ = 0;
};

// Snapshot of SDL's keyboard state in DirectInput scan codes. SDL updates
// its state whenever events are pumped (once per frame by the window, before
// the frame's screen runs).
class SdlKeyboard : public Keyboard {
 public:
  void Snapshot() override;
  bool KeyDown(int code) const override { return code >= 0 && code < 256 && down_[code]; }
  bool AnyKeyDown() const override;
  // Takes the key events of the last pump from SDL's queue: a key that went
  // down counts as held in every snapshot until the next pump, even when it
  // is already up again.
  void TakeKeyEvents();

 private:
  std::array<bool, 256> down_{};
  std::array<bool, 256> pressed_{};
};

// Game controllers as four pad slots. A controller that connects takes the
// lowest free slot and keeps it until it is unplugged, so the other pads
// never change hands; at start the slots follow the connection order.
class SdlPads : public Pads {
 public:
  // Starts the controller subsystem; Available() is false when it fails.
  bool Start();
  void Stop();
  bool Available() const override { return started_; }
  bool Read(int slot, PadState* out) override;
  // Handles one controller device event (added, removed); false for other
  // events.
  bool HandleEvent(const SDL_Event& event);
  // Takes every pending device event from SDL's queue.
  void HandlePendingDeviceEvents();
  // Takes the button events of the last pump from SDL's queue: a button that
  // went down reads as held until the next pump, even when it is already up
  // again.
  void TakeButtonEvents();
  // Slot of a joystick instance, -1 when none.
  int SlotOf(SDL_JoystickID id) const;

  // The stick scaling: -32768 reads -1, 32767 reads +1.
  static float Axis(int raw) { return raw < 0 ? raw / 32768.0f : raw / 32767.0f; }

 private:
  void Open(int deviceIndex);
  void Close(SDL_JoystickID id);
  bool started_ = false;
  std::array<SDL_GameController*, 4> slots_{};
  std::array<std::uint16_t, 4> pressed_{};  // XInput bits that went down since the last pump
};

// The bytes a sound file lying complete in memory takes once converted to the
// open audio device's format, or 0 when it must not reach the mixer: it fails
// CheckWave (platform/wave_check.h), its converted samples would take more
// than SdlAudio::kMaxSoundBytes, or no device is open. So the mixer only ever
// sees plain PCM WAV data of a bounded size; its other decoders (MP3, OGG,
// FLAC, MOD, MIDI) are never reached.
std::uint64_t CheckedWaveBytes(const std::uint8_t* data, std::size_t size);
// The mixer chunk of a sound file for which CheckedWaveBytes is not 0, or
// null when the mixer cannot load it after all.
Mix_Chunk* LoadCheckedWave(const std::uint8_t* data, std::size_t size);

// Sounds through SDL_mixer. Without an audio device every sound loads as 0
// and playing does nothing.
class SdlAudio : public Audio {
 public:
  bool Start();
  void Stop();
  bool Open() const { return open_; }
  SoundId Load(const std::string& path) override;
  void SetVolume(SoundId sound, int percent) override;
  void Play(SoundId sound, bool loop) override;
  void Stop(SoundId sound) override;
  // Volume 0..100 per cent as SDL_mixer's 0..128.
  static int MixerVolume(int percent);

  // A sound file is read whole when it has at most kMaxSoundFileBytes (the
  // music, the largest, has 2.7 MiB); its samples may take at most
  // kMaxSoundBytes once converted to the device's format (the music takes
  // 5.4 MiB as 44.1 kHz 16-bit stereo).
  static constexpr std::size_t kMaxSoundFileBytes = std::size_t{8} << 20;
  static constexpr std::uint64_t kMaxSoundBytes = std::uint64_t{16} << 20;

 private:
  struct Sound {
    Mix_Chunk* chunk;
    std::uint64_t bytes;  // taken from the media budget
  };
  Mix_Chunk* Chunk(SoundId sound) const;
  bool open_ = false;
  std::vector<Sound> sounds_;  // id n is sounds_[n - 1]
};

// The game's one window. The frame's pump keeps the keyboard and controller
// state current, hands device events to the pads, lets the keyboard and pads
// note the presses among the pumped events and drops the other input events;
// polling then takes at most one window event.
class SdlWindow : public Window {
 public:
  static constexpr int kDefaultWidth = 1280;
  static constexpr int kDefaultHeight = 720;
  static constexpr int kMaxSide = 16384;

  SdlWindow(SdlPads* pads, SdlKeyboard* keyboard) : pads_(pads), keyboard_(keyboard) {}
  bool Open(const std::string& title, int w, int h, bool fullScreen) override;
  bool DisplaySize(int* w, int* h) const override;
  bool LargestDisplaySize(int* w, int* h) const override;
  void PumpEvents() override;
  bool PollCloseRequest() override;
  void Close();
  SDL_Window* Handle() const { return window_; }
  // A size that can give a window, else the default 1280 x 720.
  static void SanitiseSize(int* w, int* h);

 private:
  SdlPads* pads_;
  SdlKeyboard* keyboard_;
  SDL_Window* window_ = nullptr;
};

// SDL_Renderer backend. The frame is drawn into a 1280 x 720 target texture
// and stretched over the window's client area on present, so the layout
// never depends on the window size and the presented frame can be read back
// at the logical size.
class SdlRenderBackend : public RenderBackend {
 public:
  static constexpr int kLogicalWidth = 1280;
  static constexpr int kLogicalHeight = 720;

  // software: SDL's software renderer (headless runs). frameCap: pace the
  // presents at the display rate when vsync is not honoured.
  bool Open(SDL_Window* window, bool software, bool frameCap);
  void Close();
  bool IsOpen() const { return renderer_ != nullptr; }

  TextureId CreateTexture(int w, int h, const std::uint8_t* rgba) override;
  void FreeTexture(TextureId tex) override;
  bool TextureSize(TextureId tex, int* w, int* h) const override;
  void BeginViewport(const Rect& viewport, std::uint32_t clearColor) override;
  void DrawTriangles(TextureId tex, const Vertex* vertices, int vertexCount, const int* indices,
                     int indexCount) override;
  void Present() override;
  bool ReadPixels(std::vector<std::uint8_t>* rgba, int* w, int* h) override;

 private:
  void Pace();
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* target_ = nullptr;
  std::unordered_map<TextureId, SDL_Texture*> textures_;
  TextureId nextId_ = 1;
  bool frameCap_ = true;
  bool capped_ = false;
  double periodMs_ = 1000.0 / 60;
  // Measuring whether vsync holds presents to the display rate.
  int measured_ = 0;
  int fastPresents_ = 0;
  std::chrono::steady_clock::time_point lastPresent_{};
  std::chrono::steady_clock::time_point nextFrame_{};
};

}  // namespace plodix
