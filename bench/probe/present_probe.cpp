// Preloaded into the game by startup_bench: notes the monotonic time of the
// first two frames SDL presents (the loading screen and the first title
// frame) in the file named by PLODIX_PRESENT_LOG, one line each: the
// monotonic clock and the CPU time the process has used so far, both in ns.
#include <dlfcn.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>

extern "C" void SDL_RenderPresent(void* renderer) {
  using Present = void (*)(void*);
  static const Present real = reinterpret_cast<Present>(dlsym(RTLD_NEXT, "SDL_RenderPresent"));
  static int noted = 0;
  if (real) real(renderer);
  if (noted >= 2) return;
  ++noted;
  timespec now{}, cpu{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
  if (const char* path = std::getenv("PLODIX_PRESENT_LOG")) {
    if (FILE* f = std::fopen(path, "a")) {
      std::fprintf(f, "%lld %lld\n",
                   static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec,
                   static_cast<long long>(cpu.tv_sec) * 1000000000LL + cpu.tv_nsec);
      std::fclose(f);
    }
  }
}
