// Preloaded into the game by the launch-error tests: makes SDL's window or
// renderer creation fail, as a machine without a usable display or graphics
// driver would, when PLODIX_SDL_FAIL is "window" or "renderer". Every other
// call goes to SDL.
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>

namespace {

bool Failing(const char* what) {
  const char* fail = std::getenv("PLODIX_SDL_FAIL");
  return fail && std::strcmp(fail, what) == 0;
}

void SetError(const char* message) {
  using SetErrorFn = int (*)(const char*, ...);
  if (auto set = reinterpret_cast<SetErrorFn>(dlsym(RTLD_NEXT, "SDL_SetError"))) {
    set("%s", message);
  }
}

}  // namespace

extern "C" void* SDL_CreateWindow(const char* title, int x, int y, int w, int h, unsigned flags) {
  using Fn = void* (*)(const char*, int, int, int, int, unsigned);
  if (Failing("window")) {
    SetError("no window today (test probe)");
    return nullptr;
  }
  static const Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "SDL_CreateWindow"));
  return real ? real(title, x, y, w, h, flags) : nullptr;
}

extern "C" void* SDL_CreateRenderer(void* window, int index, unsigned flags) {
  using Fn = void* (*)(void*, int, unsigned);
  if (Failing("renderer")) {
    SetError("no renderer today (test probe)");
    return nullptr;
  }
  static const Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "SDL_CreateRenderer"));
  return real ? real(window, index, flags) : nullptr;
}
