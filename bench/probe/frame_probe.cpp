// Preloaded into the game by scripts/input_latency.sh: for every frame SDL
// presents, notes in the file named by PLODIX_FRAME_LOG the monotonic time
// just after the present, the CPU time the process has used so far (both in
// ns) and a signature of each of two rectangles of the frame
// (PLODIX_FRAME_RECTS, "x,y,w,h;x,y,w,h" in window pixels): the mean
// brightness of each cell of an 8 x 8 grid over it, as 64 two-digit hex
// numbers, the two rectangles' one after the other.
#include <SDL.h>
#include <dlfcn.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

long long Ns(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

}  // namespace

extern "C" void SDL_RenderPresent(SDL_Renderer* renderer) {
  using Present = void (*)(SDL_Renderer*);
  static const Present real = reinterpret_cast<Present>(dlsym(RTLD_NEXT, "SDL_RenderPresent"));
  static FILE* log = nullptr;
  static SDL_Rect rects[2] = {{840, 330, 420, 380}, {380, 10, 520, 80}};
  static bool started = false;
  if (!started) {
    started = true;
    if (const char* path = std::getenv("PLODIX_FRAME_LOG")) log = std::fopen(path, "w");
    if (const char* r = std::getenv("PLODIX_FRAME_RECTS")) {
      std::sscanf(r, "%d,%d,%d,%d;%d,%d,%d,%d", &rects[0].x, &rects[0].y, &rects[0].w,
                  &rects[0].h, &rects[1].x, &rects[1].y, &rects[1].w, &rects[1].h);
    }
  }
  // The frame about to be shown, read back before the present.
  unsigned char cells[128] = {};
  static std::vector<Uint32> px;
  for (int r = 0; r < 2 && log; ++r) {
    const SDL_Rect& rect = rects[r];
    px.resize(static_cast<std::size_t>(rect.w) * rect.h);
    if (SDL_RenderReadPixels(renderer, &rect, SDL_PIXELFORMAT_ARGB8888, px.data(), rect.w * 4)) {
      continue;
    }
    long long sum[64] = {}, count[64] = {};
    for (int y = 0; y < rect.h; ++y) {
      for (int x = 0; x < rect.w; ++x) {
        const Uint32 p = px[static_cast<std::size_t>(y) * rect.w + x];
        const int cell = (y * 8 / rect.h) * 8 + x * 8 / rect.w;
        sum[cell] += ((p >> 16) & 255) + ((p >> 8) & 255) + (p & 255);
        count[cell] += 3;
      }
    }
    for (int i = 0; i < 64; ++i) {
      cells[r * 64 + i] = count[i] ? static_cast<unsigned char>(sum[i] / count[i]) : 0;
    }
  }
  if (real) real(renderer);
  if (!log) return;
  std::fprintf(log, "%lld %lld ", Ns(CLOCK_MONOTONIC), Ns(CLOCK_PROCESS_CPUTIME_ID));
  for (unsigned char c : cells) std::fprintf(log, "%02x", c);
  std::fputc('\n', log);
  std::fflush(log);
}
