// The rollback engine's own cost per frame of the clock, with the game's
// whole match as its state and a stand-in step (the rules' step is not
// counted): in the worst case, where every frame's guess is wrong and the
// other side's actions come 7 frames late, each frame restores a saved match
// and runs 7 to 8 frames again, saving a copy of the match before each.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "game/player.h"
#include "net/codec.h"
#include "net/loopback.h"
#include "net/rollback.h"

namespace {

using plodix::Match;
using namespace plodix::net;

void StandInStep(Match& m, std::uint32_t frame, const FrameActions& a) {
  // Touches both wells and the counters as a step would.
  m.player1.score += a[0] + 1;
  m.player2.score += a[1] + 1;
  m.frame = frame + 1;
}

std::uint64_t MatchHash(const Match& m) {
  return static_cast<std::uint64_t>(m.player1.score) * 31 + static_cast<std::uint64_t>(m.player2.score);
}

void BM_RollbackFrameWorstCase(benchmark::State& state) {
  LoopbackPair pair;
  pair.unreliable = {.delayMs = 7 * 1000 / 60};
  const RollbackOptions options{.mispredict = true};
  Rollback<Match> sides[2] = {Rollback<Match>(&pair.A(), 0, Match{}, &StandInStep, &MatchHash, options),
                              Rollback<Match>(&pair.B(), 1, Match{}, &StandInStep, &MatchHash, options)};
  std::int64_t tick = 0;
  int reruns = 0, frames = 0;
  for (auto _ : state) {
    pair.now = tick * 1000 / 60;
    for (int p = 0; p < 2; ++p) {
      Transport& link = p == 0 ? pair.A() : pair.B();
      TransportEvent event;
      while (link.Poll(&event)) {
        Message m;
        std::string error;
        if (event.kind == TransportEvent::kMessage && Decode(event.data.data(), event.data.size(), &m, &error)) {
          sides[p].OnMessage(m);
        }
      }
      const int before = sides[p].counters().framesRerun;
      sides[p].Advance(static_cast<std::uint8_t>(tick / 5 % 3));
      reruns += sides[p].counters().framesRerun - before;
      ++frames;
    }
    ++tick;
  }
  state.counters["reruns_per_frame"] = frames ? static_cast<double>(reruns) / frames : 0;
  state.counters["match_bytes"] = sizeof(Match);
  state.SetItemsProcessed(frames);
}
BENCHMARK(BM_RollbackFrameWorstCase);

}  // namespace

BENCHMARK_MAIN();
