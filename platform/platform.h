// Platform services: the one narrow interface between the game and the
// machine. Only platform/ includes SDL; everything else talks to these
// abstract services, reached through Plat(). The real services use SDL
// (platform/sdl_platform.h); scripted runs swap in the devices of
// platform/scripted_devices.h; tests use the fakes of tests/support/. Every
// slot is always filled: where a service is missing the platform holds a
// silent one (platform/silent_services.h).
// Uses: nothing else of the game.
#pragma once

#include <cstddef>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace plodix {

// --- Render backend --------------------------------------------------------

// A texture handle; 0 means none.
using TextureId = std::uint64_t;

// One vertex of a triangle list. Layout-identical to SDL_Vertex (position,
// RGBA8 colour, texture coordinate) so the SDL backend hands buffers straight
// to SDL_RenderGeometry without copying.
struct Vertex {
  float x, y;
  std::uint8_t r, g, b, a;
  float u, v;
};
static_assert(sizeof(Vertex) == 20, "Vertex must match SDL_Vertex");

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
};

class RenderBackend {
 public:
  virtual ~RenderBackend() = default;
  // Texture of w x h texels from tightly packed RGBA8 pixels (bytes R, G, B, A
  // per texel, rows top to bottom). Returns 0 on failure.
  virtual TextureId CreateTexture(int w, int h, const std::uint8_t* rgba) = 0;
  virtual void FreeTexture(TextureId tex) = 0;
  // Size in texels; false (and 0 x 0) for an unknown texture.
  virtual bool TextureSize(TextureId tex, int* w, int* h) const = 0;
  // Starts drawing into a viewport of the logical 1280 x 720 screen, cleared
  // with an RGBA colour (bits 0-7 red ... 24-31 alpha). Vertex positions of
  // following DrawTriangles calls are relative to the viewport's top-left.
  virtual void BeginViewport(const Rect& viewport, std::uint32_t clearColor) = 0;
  // One draw call: a triangle list, texel x vertex colour, alpha blended,
  // linear filtering. tex 0 draws untextured.
  virtual void DrawTriangles(TextureId tex, const Vertex* vertices, int vertexCount,
                             const int* indices, int indexCount) = 0;
  // Shows the frame (vsync, or a cap at the display rate without vsync).
  virtual void Present() = 0;
  // Pixels of the last presented frame at the logical size, RGBA8.
  virtual bool ReadPixels(std::vector<std::uint8_t>* rgba, int* w, int* h) = 0;
};

// --- Clock and random --------------------------------------------------------

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds since the first reading (monotonic).
  virtual std::int64_t Milliseconds() = 0;
};

class Random {
 public:
  virtual ~Random() = default;
  // Uniform integer in [lo, hi], both inclusive.
  virtual int Range(int lo, int hi) = 0;
  // Uniform shuffle: every order equally likely.
  virtual void Shuffle(std::vector<int>* list) = 0;
  // The whole state of the source, so a game can be started again from the
  // same point (replays, online play). A source without a state to save
  // answers false.
  virtual bool SaveState(std::array<std::uint64_t, 4>* state) const {
    (void)state;
    return false;
  }
  virtual bool RestoreState(const std::array<std::uint64_t, 4>& state) {
    (void)state;
    return false;
  }
};

// --- Keyboard ------------------------------------------------------------------

// DirectInput scan codes (DIK_*) are the game's key codes: 0..255.
class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // Refreshes the snapshot the two queries answer from: the keys held as of
  // the frame's event pump, plus every key that went down since the pump
  // before, even when it is up again (a tap shorter than a frame counts as
  // held for one frame).
  virtual void Snapshot() = 0;
  // Held in the current snapshot; codes outside 0..255 are never held.
  virtual bool KeyDown(int code) const = 0;
  virtual bool AnyKeyDown() const = 0;
};

// --- Game pads -----------------------------------------------------------------

// One pad, normalised: XInput button bits, triggers 0..1, sticks -1..1 with up
// and right positive.
struct PadState {
  std::int32_t buttons = 0;
  float leftTrigger = 0, rightTrigger = 0;
  float thumbLX = 0, thumbLY = 0, thumbRX = 0, thumbRY = 0;
};

// XInput button bits.
enum PadButton : std::int32_t {
  kPadDpadUp = 0x0001,
  kPadDpadDown = 0x0002,
  kPadDpadLeft = 0x0004,
  kPadDpadRight = 0x0008,
  kPadStart = 0x0010,
  kPadBack = 0x0020,
  kPadLeftThumb = 0x0040,
  kPadRightThumb = 0x0080,
  kPadLeftShoulder = 0x0100,
  kPadRightShoulder = 0x0200,
  kPadA = 0x1000,
  kPadB = 0x2000,
  kPadX = 0x4000,
  kPadY = 0x8000,
};

class Pads {
 public:
  virtual ~Pads() = default;
  // False when pads cannot be used at all (no controller subsystem).
  virtual bool Available() const = 0;
  // Reads slot 0..3 now; false for an empty slot or an index outside 0..3.
  // A button that went down since the pump before the frame's reads as held,
  // even when it is up again.
  virtual bool Read(int slot, PadState* out) = 0;
};

// --- Sound ---------------------------------------------------------------------

using SoundId = std::uint64_t;  // 0 = none (a missing or undecodable file)

class Audio {
 public:
  virtual ~Audio() = default;
  virtual SoundId Load(const std::string& path) = 0;
  // Volume 0..100 per cent.
  virtual void SetVolume(SoundId sound, int percent) = 0;
  virtual void Play(SoundId sound, bool loop) = 0;
  virtual void Stop(SoundId sound) = 0;
};

// --- Window --------------------------------------------------------------------

class Window {
 public:
  virtual ~Window() = default;
  // Opens the window: captioned, centred and not resizable at w x h, or
  // borderless over the primary display when fullScreen. Returns false when no
  // window could be made.
  virtual bool Open(const std::string& title, int w, int h, bool fullScreen) = 0;
  // The primary display's size.
  virtual bool DisplaySize(int* w, int* h) const = 0;
  // The widest and the tallest of all displays (by default the primary one's
  // size); false when no display size is known.
  virtual bool LargestDisplaySize(int* w, int* h) const { return DisplaySize(w, h); }
  // Takes in whatever the machine reported since the last pump (keys, pads,
  // window events) without waiting. Each frame does this first, so the
  // frame's keyboard snapshots and pad reads see the newest state.
  virtual void PumpEvents() = 0;
  // Takes at most one pending window event of the last pump without waiting;
  // true when it was the close request.
  virtual bool PollCloseRequest() = 0;
};

// --- The service bundle ----------------------------------------------------------

class MediaBudget;  // platform/media_file.h

// The whole platform, built by main (or a test) and installed once with
// SetPlatform. The services are owned by whoever built them and must outlive
// their installation.
struct Platform {
  Clock* clock = nullptr;
  Random* random = nullptr;
  Keyboard* keyboard = nullptr;
  Pads* pads = nullptr;
  Audio* audio = nullptr;
  Window* window = nullptr;
  RenderBackend* render = nullptr;
  // Decoded media held at once.
  MediaBudget* budget = nullptr;

  // True when every slot holds a service.
  bool Complete() const;
};

// The services in use; before any SetPlatform, and after the SDL services
// stop, the silent platform (SilentPlatform()). Every slot is non-null.
const Platform& Plat();
// Installs a platform. An empty slot is a wiring mistake: it asserts in
// debug builds and is filled with the silent service otherwise.
void SetPlatform(const Platform& platform);

}  // namespace plodix
