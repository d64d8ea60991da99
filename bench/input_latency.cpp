// Input latency of the game in a real window (scripts/input_latency.sh sets
// it up): presses keys through the X test extension and reads the frames the
// game presented from the log of bench/probe/frame_probe.cpp. For each press
// it finds the first presented frame whose watched rectangle (the probe's
// second one) differs from the settled picture before the press, and reports
// the time from the key event to that present, in ms and in display periods,
// median and worst.
//
//   input_latency DISPLAY LOG PRESSES KEY [KEY ...]
//
// The keys (X keysym names) are pressed in turn; each must change the watched
// rectangle at once (in a solo game, Escape shows and hides "Game pause").
// With PLODIX_LATENCY_RAW set, each press's ms, presents and frame CPU ms
// are also appended to that file, one line each.
#include <dlfcn.h>
#include <time.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr double kPeriodMs = 1000.0 / 60;

long long NowNs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

struct Frame {
  long long t = 0, cpu = 0;
  std::string sig;
};

// Reads the frames logged since the last call.
class FrameLog {
 public:
  explicit FrameLog(const std::string& path) : path_(path) {}
  const std::vector<Frame>& Update() {
    std::ifstream in(path_);
    in.seekg(offset_);
    std::string line;
    while (std::getline(in, line)) {
      if (in.eof()) break;  // a line still being written
      offset_ += static_cast<std::streamoff>(line.size() + 1);
      std::istringstream s(line);
      Frame f;
      if (s >> f.t >> f.cpu >> f.sig) frames_.push_back(f);
    }
    return frames_;
  }

 private:
  std::string path_;
  std::streamoff offset_ = 0;
  std::vector<Frame> frames_;
};

// A picture that differs from the settled one somewhere by more than noise.
bool Differs(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return true;
  for (std::size_t i = a.size() / 2; i + 1 < a.size(); i += 2) {
    const int x = std::stoi(a.substr(i, 2), nullptr, 16);
    const int y = std::stoi(b.substr(i, 2), nullptr, 16);
    if (std::abs(x - y) > 4) return true;
  }
  return false;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: input_latency DISPLAY LOG PRESSES KEY [KEY ...]\n");
    return 2;
  }
  const int presses = std::atoi(argv[3]);
  void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
  void* xtst = dlopen("libXtst.so.6", RTLD_NOW);
  if (!x11 || !xtst) {
    std::fprintf(stderr, "input_latency: libX11 and libXtst are needed\n");
    return 1;
  }
  auto open = reinterpret_cast<Display* (*)(const char*)>(dlsym(x11, "XOpenDisplay"));
  auto keysym = reinterpret_cast<KeySym (*)(const char*)>(dlsym(x11, "XStringToKeysym"));
  auto keycode = reinterpret_cast<KeyCode (*)(Display*, KeySym)>(dlsym(x11, "XKeysymToKeycode"));
  auto sync = reinterpret_cast<int (*)(Display*, Bool)>(dlsym(x11, "XSync"));
  auto fake = reinterpret_cast<int (*)(Display*, unsigned, Bool, unsigned long)>(
      dlsym(xtst, "XTestFakeKeyEvent"));
  Display* display = open ? open(argv[1]) : nullptr;
  if (!display || !keysym || !keycode || !sync || !fake) {
    std::fprintf(stderr, "input_latency: cannot reach display %s\n", argv[1]);
    return 1;
  }
  std::vector<unsigned> keys;
  for (int i = 4; i < argc; ++i) keys.push_back(keycode(display, keysym(argv[i])));

  FrameLog log(argv[2]);
  std::FILE* raw = std::getenv("PLODIX_LATENCY_RAW")
                       ? std::fopen(std::getenv("PLODIX_LATENCY_RAW"), "a")
                       : nullptr;
  std::vector<double> ms, frames, cpu;
  int unseen = 0;
  for (int n = 0; n < presses; ++n) {
    // Settled: the watched picture has not changed for 400 ms of presents.
    std::string settled;
    for (int wait = 0; wait < 200; ++wait) {
      const auto& f = log.Update();
      if (f.size() > 2) {
        const long long now = NowNs();
        bool still = f.back().t > now - 100000000LL;
        std::size_t i = f.size();
        while (still && i > 0 && f[i - 1].t > now - 400000000LL) {
          still = !Differs(f[i - 1].sig, f.back().sig);
          --i;
        }
        if (still) {
          settled = f.back().sig;
          break;
        }
      }
      SleepMs(50);
    }
    if (settled.empty()) {
      std::fprintf(stderr, "input_latency: the picture never settles\n");
      return 1;
    }
    const std::size_t before = log.Update().size();
    const long long pressed = NowNs();
    // Held until the effect shows, so the press is seen whatever the frame
    // rate (menus do not repeat a held key).
    fake(display, keys[n % keys.size()], True, 0);
    sync(display, False);
    bool seen = false;
    for (int wait = 0; wait < 250 && !seen; ++wait) {
      const auto& f = log.Update();
      int count = 0;
      for (std::size_t i = before; i < f.size(); ++i) {
        if (f[i].t <= pressed) continue;
        ++count;
        if (Differs(f[i].sig, settled)) {
          ms.push_back((f[i].t - pressed) / 1e6);
          frames.push_back(count);
          cpu.push_back(i > 0 ? (f[i].cpu - f[i - 1].cpu) / 1e6 : 0);
          if (raw) std::fprintf(raw, "%.2f %d %.2f\n", ms.back(), count, cpu.back());
          seen = true;
          break;
        }
      }
      if (!seen) SleepMs(20);
    }
    fake(display, keys[n % keys.size()], False, 0);
    sync(display, False);
    if (!seen) {
      // The game may still have been counting down; a few such presses are
      // left out, more mean the key does nothing here.
      std::fprintf(stderr, "input_latency: press %d showed nothing\n", n + 1);
      if (++unseen > 5) return 1;
    }
  }
  const double worst = *std::max_element(ms.begin(), ms.end());
  std::printf(
      "%zu presses: key event to first frame showing it: median %.1f ms (%.2f display periods),"
      " worst %.1f ms (%.2f periods); presents until it: median %.0f, worst %.0f; CPU of the frame"
      " that showed it: median %.1f ms\n",
      ms.size(), Median(ms), Median(ms) / kPeriodMs, worst, worst / kPeriodMs, Median(frames),
      *std::max_element(frames.begin(), frames.end()), Median(cpu));
  return 0;
}
