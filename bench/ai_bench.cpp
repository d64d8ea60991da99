// The computer player's cost: one placement search (every reachable
// placement of the falling piece and of the held one, each scored) on wells
// taken from a game the hard level plays, which is what it spends per piece
// (a piece whose plan a fall upsets costs another search).
// Counter: allocs_per_search (a global operator new counts every heap
// allocation; it must stay 0).
#include <benchmark/benchmark.h>

#include <vector>

#include "ai/placement.h"
#include "game/player.h"
#include "scene/scene.h"
#include "support/alloc_counter.h"

namespace plodix {
namespace {

// Wells of a mid game: a bumpy stack 6 to 11 rows high with a few holes,
// each with a different falling piece and hold.
std::vector<PlayerState>& Wells() {
  static std::vector<PlayerState> wells = [] {
    std::vector<PlayerState> out;
    for (int w = 0; w < 14; ++w) {
      PlayerState p;
      for (int c = 0; c < kWellColumns; ++c) {
        const int height = 6 + (c * 7 + w * 3) % 6;
        for (int r = kFloorRow; r > kFloorRow - height; --r) {
          if ((r * 3 + c + w) % 11 != 0 && c != (w % kWellColumns)) p.board[c][r].code = kCellGarbage;
        }
      }
      p.pieceId = static_cast<std::uint8_t>(w % kPieceCount);
      p.cells = kSpawnShapes[p.pieceId];
      p.pieceX = kSpawnX;
      p.pieceY = kSpawnY;
      p.holdId = static_cast<std::int8_t>((w + 3) % kPieceCount);
      p.queue = {1, 2, 3, 4, 5};
      p.garbageIn = w % 3;
      out.push_back(p);
    }
    return out;
  }();
  return wells;
}

void BM_PlacementSearchPerPiece(benchmark::State& state) {
  static PlacementSearch search;
  std::vector<PlayerState>& wells = Wells();
  std::size_t i = 0;
  int placements = 0;
  const long long before = g_allocations.load();
  for (auto _ : state) {
    placements += FindPlacements(wells[i], true, &search);
    benchmark::DoNotOptimize(search.found[0].score);
    i = (i + 1) % wells.size();
  }
  state.counters["allocs_per_search"] = benchmark::Counter(
      static_cast<double>(g_allocations.load() - before) / static_cast<double>(state.iterations()));
  state.counters["placements"] =
      benchmark::Counter(static_cast<double>(placements) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_PlacementSearchPerPiece)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace plodix

BENCHMARK_MAIN();
