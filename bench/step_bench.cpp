// Cost of the rules alone: StepMatch on a versus match, nothing drawn, on
// the test fakes (no window, no media).
//   BM_StepSteadyVersusFrame  one step of a steady versus frame: both wells
//                             full to row 8, both pieces sliding sideways
//                             (press, release, the other way), gravity due
//                             every frame.
//   BM_ReStepTenFrames        a saved versus match (and the rules' random
//                             source) restored and stepped ten frames of
//                             play with hard drops, locks and clears in
//                             them: what a rollback or a seek costs.
//   BM_StepLockAndClear       one step whose hard drop locks a piece that
//                             clears four rows and sends an attack, the next
//                             piece spawning (the match restored before
//                             each, outside the count); ...AndBag: the same
//                             when the spawn appends a fresh bag.
// Counters: heap allocations per step (or per ten steps).
// Run with --benchmark_repetitions=N and read the medians of CPU time: the
// machine is shared.
#include <benchmark/benchmark.h>

#include <vector>

#include "app/state.h"
#include "game/movement.h"
#include "game/player.h"
#include "game/queue.h"
#include "game/step.h"
#include "platform/services.h"
#include "support/fake_platform.h"

#include "tests/support/alloc_counter.h"

namespace plodix {
namespace {

// A versus match in play: both wells filled from row 8 down but for column
// 0, both queues full, an I over column 0 of each well (its hard drop
// clears four rows).
void SetUpVersus() {
  ResetAllState();
  MatchStart start;
  start.mode = kModeVersus;
  StartMatch(TheMatch, start);
  GameState = kStatePlaying;
  for (PlayerState* p : {&Player1, &Player2}) {
    for (int row = 8; row <= 22; ++row) {
      for (int col = 0; col < kWellColumns; ++col) {
        const bool hole = col == 0;
        p->board[col][row].code = hole ? kCellEmpty : PieceCell(row % 7);
      }
    }
    p->pieceId = kPieceI;
    p->cells = kSpawnShapes[kPieceI];
    p->pieceX = 0;
    p->pieceY = 4;
    UpdateLandingRow(*p);
  }
  Player2.garbageIn = 2;
}

ActionRecord Press(GameAction action) {
  ActionRecord a{};
  a[action] = true;
  return a;
}

void SetAllocs(benchmark::State& state, long long allocations, const char* name) {
  state.counters[name] =
      benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}

void BM_StepSteadyVersusFrame(benchmark::State& state) {
  FakePlatform plat(7);
  SetUpVersus();
  for (PlayerState* p : {&Player1, &Player2}) p->pieceX = 4;
  FallInterval1 = FallInterval2 = 0;  // gravity due every frame, nothing below to lock on
  for (PlayerState* p : {&Player1, &Player2}) {
    p->pieceY = 2;
    for (int row = 0; row <= 22; ++row) {
      for (int col = 0; col < kWellColumns; ++col) p->board[col][row].code = kCellEmpty;
    }
  }
  const ActionRecord pattern[4] = {Press(GameAction::Left), {}, Press(GameAction::Right), {}};
  FrameInput input;
  MatchEvents events;
  std::int64_t frame = 0;
  const long long before = g_allocations.load();
  for (auto _ : state) {
    // Both pieces slide and the gravity step finds them resting: the same
    // work every frame without a lock.
    input.actions[0] = input.actions[1] = pattern[frame % 4];
    input.nowMs = 1000 + 16 * frame++;
    for (PlayerState* p : {&Player1, &Player2}) p->pieceY = p->landingRow - 1;
    events.Clear();
    StepMatch(TheMatch, input, events);
    benchmark::DoNotOptimize(events.count);
  }
  SetAllocs(state, g_allocations.load() - before, "allocs_per_step");
}
BENCHMARK(BM_StepSteadyVersusFrame)->Unit(benchmark::kMicrosecond);

// Ten frames of play from the saved match: player 1 drops at once (a
// four-row clear and an attack), player 2 slides and drops later.
std::vector<FrameInput> TenFrames() {
  std::vector<FrameInput> frames(10);
  for (int i = 0; i < 10; ++i) {
    frames[i].nowMs = 5000 + 16 * i;
    if (i == 0) frames[i].actions[0] = Press(GameAction::Up);
    if (i >= 2 && i < 6) frames[i].actions[1] = Press(GameAction::Right);
    if (i == 8) frames[i].actions[1] = Press(GameAction::Up);
    if (i == 9) frames[i].actions[0] = Press(GameAction::RotateCW);
  }
  return frames;
}

void BM_ReStepTenFrames(benchmark::State& state) {
  FakePlatform plat(7);
  SetUpVersus();
  const Match saved = TheMatch;
  const std::vector<FrameInput> frames = TenFrames();
  MatchEvents events;
  Match match = saved;
  long long allocs = 0;
  for (auto _ : state) {
    const long long before = g_allocations.load();
    match = saved;
    for (const FrameInput& input : frames) {
      events.Clear();
      StepMatch(match, input, events);
    }
    allocs += g_allocations.load() - before;
    benchmark::DoNotOptimize(match.frame);
  }
  SetAllocs(state, allocs, "allocs_per_10_steps");
}
BENCHMARK(BM_ReStepTenFrames)->Unit(benchmark::kMicrosecond);

// A hard drop that locks and clears, with player 1's queue cut to keep ids
// before the spawn that follows.
void StepLockAndClear(benchmark::State& state, std::size_t keep) {
  FakePlatform plat(7);
  SetUpVersus();
  PieceQueue& queue = TheMatch.player1.queue;
  queue.erase(queue.begin() + static_cast<std::ptrdiff_t>(keep), queue.end());
  const Match saved = TheMatch;
  FrameInput input;
  input.nowMs = 5000;
  input.actions[0] = Press(GameAction::Up);
  MatchEvents events;
  long long allocs = 0;
  int clears = 0;
  for (auto _ : state) {
    state.PauseTiming();
    TheMatch = saved;
    state.ResumeTiming();
    const long long before = g_allocations.load();
    events.Clear();
    StepMatch(TheMatch, input, events);
    allocs += g_allocations.load() - before;
    clears += Player1.clearing;
  }
  SetAllocs(state, allocs, "allocs_per_step");
  state.counters["clearing"] =
      benchmark::Counter(static_cast<double>(clears), benchmark::Counter::kAvgIterations);
}

// A refill bag is not due at this spawn.
void BM_StepLockAndClear(benchmark::State& state) { StepLockAndClear(state, 9); }
BENCHMARK(BM_StepLockAndClear)->Unit(benchmark::kMicrosecond);

// The spawn leaves seven ids: a fresh bag is drawn.
void BM_StepLockClearAndBag(benchmark::State& state) { StepLockAndClear(state, 8); }
BENCHMARK(BM_StepLockClearAndBag)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace plodix

BENCHMARK_MAIN();
