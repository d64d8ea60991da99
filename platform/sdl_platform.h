// The real platform services on SDL2 (window, render screen, clock,
// keyboard, game controllers, sound). StartSdlPlatform brings SDL up;
// SdlPlatform() hands out the services for the caller to install (whole, or
// with some slots swapped) with SetPlatform. The render screen opens
// separately, once the window exists.
// Uses: platform/platform.h, platform/random.h, platform/sdl_services.h, SDL2.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace plodix {

struct SdlOptions {
  // Dummy video driver with the software renderer and the dummy audio
  // driver: no visible window, no sound device needed.
  bool headless = false;
  // Caps the loop at the display's refresh rate when vsync is not honoured.
  // Off lets scripted runs go as fast as the machine allows.
  bool frameCap = true;
  // Seed of the random source when seedGiven, else one from the operating
  // system.
  bool seedGiven = false;
  std::uint64_t seed = 0;
};

// Initialises SDL and makes the real services; nothing is installed in
// Plat() yet. The render backend draws nothing until OpenSdlRenderScreen.
// False when SDL's video could not start, which includes, outside headless
// runs, a video driver that shows nothing (offscreen, dummy) unless
// SDL_VIDEODRIVER asks for it.
bool StartSdlPlatform(const SdlOptions& options);

// The services of StartSdlPlatform, every slot filled; the silent platform
// when SDL is not running.
Platform SdlPlatform();

// True while the services of StartSdlPlatform are running.
bool SdlPlatformRunning();

// SDL's description of the last failure.
std::string SdlError();

// Opens the 1280 x 720 render screen on the window opened through
// Plat().window, stretched over its whole client area. False without a
// window or renderer.
bool OpenSdlRenderScreen();

// Releases every SDL resource and quits SDL; the slots of Plat() that held
// SDL services get the silent ones. Safe to call more than once.
void StopSdlPlatform();

}  // namespace plodix
