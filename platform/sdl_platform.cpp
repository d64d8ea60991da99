/*
 * Implements the SDL services and their start and stop. StartSdlPlatform initialises SDL and
 * refuses a video driver that shows nothing unless one was asked for. It then builds one
 * SdlServices bundle in g_sdl, and SdlPlatform hands out pointers into it for SetPlatform. Each
 * frame, SdlWindow::PumpEvents pulls SDL's events and lets the pads and keyboard latch their
 * presses before the other input events are flushed. StopSdlPlatform swaps these services out of
 * Plat() for silent ones before destroying them.
 */
#include "platform/sdl_platform.h"

#include <SDL.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>

#include "platform/media_file.h"
#include "platform/random.h"
#include "platform/sdl_keymap.h"
#include "platform/sdl_services.h"
#include "platform/silent_services.h"

namespace plodix {

// --- Clock -----------------------------------------------------------------------

std::int64_t SdlClock::Milliseconds() {
  // The counter is read before the first-call check, so the first reading is 0.
  const std::uint64_t now = SDL_GetPerformanceCounter();
  if (!started_) {
    started_ = true;
    base_ = now;
  }
  // For example, with freq 10,000,000 and ticks 25,000,000 the result is 2 * 1000 + 5,000,000 *
  // 1000 / 10,000,000 = 2500 ms.
  const std::uint64_t freq = SDL_GetPerformanceFrequency();
  const std::uint64_t ticks = now - base_;
  // Split so the multiplication cannot overflow on long runs.
  return static_cast<std::int64_t>(ticks / freq * 1000 + ticks % freq * 1000 / freq);
}

// --- Keyboard ----------------------------------------------------------------------

void SdlKeyboard::Snapshot() {
  // Starts from the keys that went down since the pump before, then adds the keys SDL reports held
  // now. Scancodes without a DirectInput code map to 0 and are skipped.
  down_ = pressed_;
  int count = 0;
  const Uint8* state = SDL_GetKeyboardState(&count);
  if (!state) return;
  for (int sc = 0; sc < count; ++sc) {
    if (!state[sc]) continue;
    const int dik = DikFromSdlScancode(sc);
    if (dik) down_[dik] = true;
  }
}

void SdlKeyboard::TakeKeyEvents() {
  // Called from PumpEvents. It clears the previous latch, then records each key-down event of this
  // pump. Key-up events are taken off the queue too but set nothing.
  pressed_.fill(false);
  SDL_Event events[32];
  int n;
  while ((n = SDL_PeepEvents(events, 32, SDL_GETEVENT, SDL_KEYDOWN, SDL_KEYUP)) > 0) {
    for (int i = 0; i < n; ++i) {
      if (events[i].type != SDL_KEYDOWN) continue;
      const int dik = DikFromSdlScancode(events[i].key.keysym.scancode);
      if (dik) pressed_[dik] = true;
    }
  }
}

bool SdlKeyboard::AnyKeyDown() const {
  return std::any_of(down_.begin(), down_.end(), [](bool d) { return d; });
}

// --- Window --------------------------------------------------------------------------

void SdlWindow::SanitiseSize(int* w, int* h) {
  // One bad side resets both sides to the default size, not only the bad one.
  if (*w <= 0 || *h <= 0 || *w > kMaxSide || *h > kMaxSide) {
    *w = kDefaultWidth;
    *h = kDefaultHeight;
  }
}

bool SdlWindow::Open(const std::string& title, int w, int h, bool fullScreen) {
  // A second Open keeps the existing window and its size.
  if (window_) return true;  // the game has one window
  if (fullScreen) {
    SDL_Rect bounds{0, 0, kDefaultWidth, kDefaultHeight};
    // Full screen covers display 0's bounds. When they cannot be read, a default-sized borderless
    // window is made at 0,0.
    if (SDL_GetDisplayBounds(0, &bounds) != 0 || bounds.w <= 0 || bounds.h <= 0) {
      bounds = {0, 0, kDefaultWidth, kDefaultHeight};
    }
    window_ = SDL_CreateWindow(title.c_str(), bounds.x, bounds.y, bounds.w, bounds.h,
                               SDL_WINDOW_BORDERLESS | SDL_WINDOW_SHOWN);
  } else {
    SanitiseSize(&w, &h);
    window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                               SDL_WINDOW_SHOWN);
    // When the asked size fails, Open retries once at the default size, unless the default was
    // what failed.
    if (!window_ && (w != kDefaultWidth || h != kDefaultHeight)) {
      window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                 kDefaultWidth, kDefaultHeight, SDL_WINDOW_SHOWN);
    }
  }
  return window_ != nullptr;
}

bool SdlWindow::DisplaySize(int* w, int* h) const {
  SDL_Rect bounds;
  if (SDL_GetDisplayBounds(0, &bounds) != 0) {
    *w = *h = 0;
    return false;
  }
  *w = bounds.w;
  *h = bounds.h;
  return true;
}

bool SdlWindow::LargestDisplaySize(int* w, int* h) const {
  *w = *h = 0;
  // A negative count, which SDL returns on error, skips the loop and gives false.
  const int displays = SDL_GetNumVideoDisplays();
  for (int i = 0; i < displays; ++i) {
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(i, &bounds) != 0) continue;
    *w = std::max(*w, bounds.w);
    *h = std::max(*h, bounds.h);
  }
  return *w > 0 && *h > 0;
}

// The pads and keyboard take their events from the queue before the flush below, which removes
// every event type from SDL_KEYDOWN upwards. Window and quit events sit below that range and stay
// for PollCloseRequest.
void SdlWindow::PumpEvents() {
  SDL_PumpEvents();
  if (pads_) {
    pads_->HandlePendingDeviceEvents();
    pads_->TakeButtonEvents();
  }
  if (keyboard_) keyboard_->TakeKeyEvents();
  // Otherwise the keyboard, mouse and controller state is read from SDL's
  // state tables; the other input events would only fill the queue.
  SDL_FlushEvents(SDL_KEYDOWN, SDL_LASTEVENT - 1);
}

bool SdlWindow::PollCloseRequest() {
  SDL_Event event;
  // Only types below SDL_KEYDOWN are taken, which covers SDL_QUIT and window events. Any other
  // event in that range is consumed and answers false.
  if (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_KEYDOWN - 1) != 1) return false;
  if (event.type == SDL_QUIT) return true;
  return event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE;
}

void SdlWindow::Close() {
  if (window_) SDL_DestroyWindow(window_);
  window_ = nullptr;
}

// --- Start and stop ---------------------------------------------------------------

namespace {

struct SdlServices {
  SdlClock clock;
  SeededRandom random;
  SdlKeyboard keyboard;
  SdlPads pads;
  SdlAudio audio;
  // The window gets pointers to pads and keyboard, which are declared above it and so are
  // constructed first.
  SdlWindow window{&pads, &keyboard};
  SdlRenderBackend render;
  MediaBudget budget;
  SdlOptions options;
};

SdlServices* g_sdl = nullptr;

// Without a display SDL falls back to drivers that show nothing; a game
// window there would run unseen until killed. Such a driver is used only
// when SDL_VIDEODRIVER names it (a comma-separated list of names).
bool VisibleVideoDriver() {
  const char* current = SDL_GetCurrentVideoDriver();
  if (!current) return false;
  if (SDL_strcasecmp(current, "offscreen") != 0 && SDL_strcasecmp(current, "dummy") != 0) {
    return true;
  }
  const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  const std::string_view names = asked ? asked : "";
  // at <= size lets the last name be read. For example, "x11,dummy" gives "x11" (0..3), then
  // "dummy" (4..9); at becomes 10 and the loop ends.
  for (std::size_t at = 0; at <= names.size();) {
    std::size_t end = names.find(',', at);
    if (end == std::string_view::npos) end = names.size();
    const std::string name(names.substr(at, end - at));
    if (SDL_strcasecmp(name.c_str(), current) == 0) return true;
    at = end + 1;
  }
  return false;
}

}  // namespace

bool StartSdlPlatform(const SdlOptions& options) {
  if (g_sdl) return true;
  // The hints are set before SDL_Init so that the drivers chosen there see them.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  if (options.headless) {
    // Headless asks for the dummy drivers outright, and the visible-driver check below is skipped
    // for it.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  }
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return false;
  if (!options.headless && !VisibleVideoDriver()) {
    SDL_Quit();
    return false;
  }
  SDL_StopTextInput();
  g_sdl = new SdlServices;
  g_sdl->options = options;
  // A given seed makes a run repeatable; otherwise the operating system supplies one.
  g_sdl->random.Seed(options.seedGiven ? options.seed : OsSeed());
  // Start failures here are ignored: pads then read as empty and sounds load as 0.
  g_sdl->pads.Start();
  g_sdl->audio.Start();
  // This first reading fixes the clock's zero at start-up rather than at the first frame.
  g_sdl->clock.Milliseconds();  // the clock counts from start-up
  return true;
}

Platform SdlPlatform() {
  // Before start, and after stop, the silent platform stands in.
  if (!g_sdl) return SilentPlatform();
  SdlServices& s = *g_sdl;
  return {&s.clock, &s.random, &s.keyboard, &s.pads, &s.audio, &s.window, &s.render, &s.budget};
}

bool SdlPlatformRunning() { return g_sdl != nullptr; }

bool OpenSdlRenderScreen() {
  // The renderer needs the open window, and is opened only once.
  if (!g_sdl || !g_sdl->window.Handle()) return false;
  if (g_sdl->render.IsOpen()) return true;
  return g_sdl->render.Open(g_sdl->window.Handle(), g_sdl->options.headless,
                            g_sdl->options.frameCap);
}

std::string SdlError() {
  const char* error = SDL_GetError();
  // An empty SDL error string is replaced by a fixed reason.
  return error && *error ? error : "no reason given";
}

void StopSdlPlatform() {
  if (!g_sdl) return;
  // Only the SDL services in Plat() are taken out; the others stay.
  Platform p = Plat();
  const Platform& silent = SilentPlatform();
  if (p.clock == &g_sdl->clock) p.clock = silent.clock;
  if (p.random == &g_sdl->random) p.random = silent.random;
  if (p.keyboard == &g_sdl->keyboard) p.keyboard = silent.keyboard;
  if (p.pads == &g_sdl->pads) p.pads = silent.pads;
  if (p.audio == &g_sdl->audio) p.audio = silent.audio;
  if (p.window == &g_sdl->window) p.window = silent.window;
  if (p.render == &g_sdl->render) p.render = silent.render;
  if (p.budget == &g_sdl->budget) p.budget = silent.budget;
  // The new platform is installed before the services are closed and deleted, so Plat() never
  // points into the freed bundle.
  SetPlatform(p);
  // The renderer is closed before the window it draws into.
  g_sdl->render.Close();
  g_sdl->window.Close();
  g_sdl->audio.Stop();
  g_sdl->pads.Stop();
  delete g_sdl;
  g_sdl = nullptr;
  SDL_Quit();
}

}  // namespace plodix
