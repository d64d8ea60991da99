// Start-up time of the game binary, headless: from just before the process is
// spawned to the first frame SDL presents (the loading screen) and to the
// first frame of the title screen. The game runs with a one-line script that
// closes it after its first loop pass; a preloaded probe notes when SDL
// presents. Wall times (the spawn, dynamic loading, SDL and media loading are
// all part of it), and the CPU time the game process used up to those frames
// (counters cpu_ms: steadier than wall time on a busy machine); run with
// repetitions and read the medians.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

long long NowNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

struct Folders {
  std::string work, script, log;
  Folders() {
    char dir[] = "/tmp/plodix-startup-XXXXXX";
    work = mkdtemp(dir) ? dir : "/tmp";
    script = work + "/first-frame.script";
    log = work + "/presents.txt";
    std::ofstream(script) << "0 quit\n";
  }
  ~Folders() {
    std::error_code ec;
    if (work != "/tmp") std::filesystem::remove_all(work, ec);
  }
};

struct Times {
  long long wall = 0, cpu = 0;  // ns
};

// Spawns the game once; fills the times to the two frames, false on failure.
bool StartOnce(const Folders& f, Times* first, Times* title) {
  std::remove(f.log.c_str());
  std::vector<std::string> env = {"LD_PRELOAD=" PLODIX_PROBE_PATH, "PLODIX_PRESENT_LOG=" + f.log,
                                  "APPDATA=" + f.work};
  for (char** e = environ; *e; ++e) {
    const std::string s = *e;
    if (s.rfind("LD_PRELOAD=", 0) != 0 && s.rfind("APPDATA=", 0) != 0) env.push_back(s);
  }
  std::vector<char*> envp;
  for (std::string& s : env) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::string game = PLODIX_GAME_PATH, headless = "--headless", fast = "--fast",
              option = "--script", script = f.script;
  char* argv[] = {game.data(), headless.data(), fast.data(), option.data(), script.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", 1, 0);  // O_WRONLY
  const long long start = NowNs();
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, game.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
  std::ifstream in(f.log);
  if (!(in >> first->wall >> first->cpu >> title->wall >> title->cpu)) return false;
  first->wall -= start;
  title->wall -= start;
  return true;
}

void Measure(benchmark::State& state, bool title) {
  static Folders folders;
  double cpu = 0;
  for (auto _ : state) {
    Times first, toTitle;
    if (!StartOnce(folders, &first, &toTitle)) {
      state.SkipWithError("the game did not start (is it built, with Media/ beside it?)");
      return;
    }
    const Times& t = title ? toTitle : first;
    state.SetIterationTime(static_cast<double>(t.wall) / 1e9);
    cpu += static_cast<double>(t.cpu) / 1e6;
  }
  state.counters["cpu_ms"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
}

void BM_StartToFirstPresent(benchmark::State& state) { Measure(state, false); }
void BM_StartToTitleFrame(benchmark::State& state) { Measure(state, true); }
BENCHMARK(BM_StartToFirstPresent)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartToTitleFrame)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
