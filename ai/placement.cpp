#include "ai/placement.h"

#include <algorithm>
#include <cstdlib>

#include "game/movement.h"
#include "game/queue.h"

namespace plodix {

namespace {

constexpr std::uint16_t kFullRow = (1u << kWellColumns) - 1;
constexpr float kLostGame = -1.0e6f;

// The settled cells of a well as one bit per column, rows 0..23.
void WellBits(const PlayerState& player, std::uint16_t rows[kGridRows]) {
  for (int r = 0; r < kGridRows; ++r) {
    std::uint16_t bits = 0;
    for (int c = 0; c < kWellColumns; ++c) {
      if (player.board[c][r].code != kCellEmpty) bits |= static_cast<std::uint16_t>(1u << c);
    }
    rows[r] = bits;
  }
}

bool SameCells(const PieceShape& a, const PieceShape& b) {
  for (int i = 0; i < 4; ++i) {
    if (a.x[i] != b.x[i] || a.y[i] != b.y[i]) return false;
  }
  return true;
}

// Drops the scratch piece as far as it falls.
void DropScratch(PlayerState& s) {
  for (int guard = 0; guard < kGridRows && PieceFits(s, kMoveDown); ++guard) ++s.pieceY;
}

bool FitsAt(const PlayerState& s) { return PieceFits(s.board, s.cells, s.pieceX, s.pieceY); }

struct Start {
  std::uint8_t id;
  PieceShape cells;
  std::int8_t x, y;
  std::uint8_t flip;
};

void PutStart(PlayerState& s, const Start& start) {
  s.pieceId = start.id;
  s.cells = start.cells;
  s.pieceX = start.x;
  s.pieceY = start.y;
  s.flipState = start.flip;
}

class Search {
 public:
  Search(PlacementSearch* out, const std::uint16_t* rows, std::int64_t garbageIn)
      : out_(out), rows_(rows), garbageIn_(garbageIn) {}

  // Every placement of one piece from its starting place.
  void AllFrom(const Start& start, bool useHold) {
    PlayerState& s = out_->scratch;
    // Turn options: as it stands, one or two clockwise turns, one
    // anticlockwise (the same as three clockwise, in one press).
    const std::int8_t turnOptions[4] = {0, 1, 2, -1};
    PieceShape seen[4];
    int seenCount = 0;
    for (std::int8_t turns : turnOptions) {
      PutStart(s, start);
      bool ok = true;
      const int presses = turns < 0 ? 1 : turns;
      const int clockwise = turns < 0 ? 0 : 1;
      for (int k = 0; k < presses && ok; ++k) {
        ok = CanRotate(s, clockwise);
        if (ok) RotatePiece(clockwise, s);
      }
      if (!ok) continue;
      bool repeated = false;
      for (int i = 0; i < seenCount; ++i) repeated |= SameCells(seen[i], s.cells);
      if (repeated) continue;
      seen[seenCount++] = s.cells;
      const std::int8_t turnedX = s.pieceX;
      const std::int8_t turnedY = s.pieceY;
      // Every column reachable by steps at this height, outwards both ways:
      // first the straight drops, then the steps at the bottom, so a place
      // a straight drop reaches is kept as the straight drop.
      constexpr int kStay = -1;
      for (bool slides : {false, true}) {
        for (int dir : {kStay, kMoveLeft, kMoveRight}) {
          s.pieceX = turnedX;
          s.pieceY = turnedY;
          if (dir != kStay) {
            if (!PieceFits(s, dir)) continue;
            s.pieceX = static_cast<std::int8_t>(s.pieceX + (dir == kMoveLeft ? -1 : 1));
          }
          for (;;) {
            Column(start.id, turns, useHold, slides);
            if (dir == kStay || !PieceFits(s, dir)) break;
            s.pieceX = static_cast<std::int8_t>(s.pieceX + (dir == kMoveLeft ? -1 : 1));
          }
        }
      }
    }
  }

 private:
  // The placements from the scratch piece's column: straight down, and one
  // step either way at the bottom.
  void Column(std::uint8_t id, std::int8_t turns, bool useHold, bool slides) {
    PlayerState& s = out_->scratch;
    const std::int8_t x = s.pieceX;
    const std::int8_t y = s.pieceY;
    DropScratch(s);
    const std::int8_t landing = s.pieceY;
    if (!slides) Add(id, turns, useHold, x, 0);
    for (int dir : {kMoveLeft, kMoveRight}) {
      if (!slides) break;
      s.pieceX = x;
      s.pieceY = landing;
      if (!PieceFits(s, dir)) continue;
      s.pieceX = static_cast<std::int8_t>(x + (dir == kMoveLeft ? -1 : 1));
      DropScratch(s);
      Add(id, turns, useHold, x, dir == kMoveLeft ? -1 : 1);
    }
    s.pieceX = x;
    s.pieceY = y;
  }

  // Scores the scratch piece where it stands, unless the same cells were
  // already scored (the first way found is kept: fewer presses).
  void Add(std::uint8_t id, std::int8_t turns, bool useHold, std::int8_t x, std::int8_t slide) {
    const PlayerState& s = out_->scratch;
    int cellKeys[4];
    for (int i = 0; i < 4; ++i) {
      cellKeys[i] = (s.pieceY + s.cells.y[i] + 4) * 16 + (s.pieceX + s.cells.x[i]);
    }
    std::sort(cellKeys, cellKeys + 4);
    std::uint32_t key = 0;
    for (int k : cellKeys) key = key * 512 + static_cast<std::uint32_t>(k);
    key = key * 2 + (useHold ? 1 : 0);
    for (int i = 0; i < keyCount_; ++i) {
      if (keys_[i] == key) return;
    }
    if (out_->count >= kMaxPlacements) return;
    keys_[keyCount_++] = key;

    std::uint16_t rows[kGridRows];
    std::copy(rows_, rows_ + kGridRows, rows);
    bool lost = false;
    for (int i = 0; i < 4; ++i) {
      const int c = s.pieceX + s.cells.x[i];
      const int r = s.pieceY + s.cells.y[i];
      if (r < 0 || r >= kGridRows) {
        lost = true;
        continue;
      }
      rows[r] = static_cast<std::uint16_t>(rows[r] | (1u << c));
      if (r == kTopOutRow && (c == kTopOutColumnA || c == kTopOutColumnB)) lost = true;
    }
    int cleared = 0;
    for (int r = kFloorRow; r >= 0; --r) {
      if (rows[r] == kFullRow) ++cleared;
    }
    if (cleared > 0) {
      int to = kFloorRow;
      for (int r = kFloorRow; r >= 0; --r) {
        if (rows[r] != kFullRow) rows[to--] = rows[r];
      }
      while (to >= 0) rows[to--] = 0;
    }
    Placement& p = out_->found[out_->count++];
    p.useHold = useHold;
    p.pieceId = id;
    p.turns = turns;
    p.cells = s.cells;
    p.x = x;
    p.slide = slide;
    p.finalX = s.pieceX;
    p.finalY = s.pieceY;
    p.rowsCleared = static_cast<std::int8_t>(cleared);
    p.score = lost ? kLostGame : ScoreWell(rows, cleared, garbageIn_, out_->weights);
  }

  PlacementSearch* out_;
  const std::uint16_t* rows_;
  std::int64_t garbageIn_;
  std::uint32_t keys_[kMaxPlacements];
  int keyCount_ = 0;
};

}  // namespace

float ScoreWell(const std::uint16_t rows[kGridRows], int rowsCleared, std::int64_t garbageIn,
                const PlacementWeights& w) {
  int heights[kWellColumns];
  int holes = 0, covered = 0, columnTransitions = 0;
  int top = kFloorRow + 1;
  for (int c = 0; c < kWellColumns; ++c) {
    const std::uint16_t bit = static_cast<std::uint16_t>(1u << c);
    int h = 0, filledAbove = 0;
    bool previous = false;  // above the well counts as empty
    for (int r = 0; r <= kFloorRow; ++r) {
      const bool filled = (rows[r] & bit) != 0;
      if (filled != previous) ++columnTransitions;
      previous = filled;
      if (filled) {
        if (h == 0) {
          h = kFloorRow + 1 - r;
          top = std::min(top, r);
        }
        ++filledAbove;
      } else if (h != 0) {
        ++holes;
        covered += std::min(filledAbove, 4);
      }
    }
    if (!previous) ++columnTransitions;  // the floor counts as filled
    heights[c] = h;
  }
  int rowTransitions = 0;
  for (int r = top; r <= kFloorRow; ++r) {
    bool previous = true;  // the side walls count as filled
    for (int c = 0; c < kWellColumns; ++c) {
      const bool filled = (rows[r] >> c) & 1u;
      if (filled != previous) ++rowTransitions;
      previous = filled;
    }
    if (!previous) ++rowTransitions;
  }
  int aggregate = 0, bumpiness = 0, maxHeight = 0, wells = 0, deepest = 0;
  for (int c = 0; c < kWellColumns; ++c) {
    aggregate += heights[c];
    maxHeight = std::max(maxHeight, heights[c]);
    if (c + 1 < kWellColumns) bumpiness += std::abs(heights[c] - heights[c + 1]);
    const int left = c > 0 ? heights[c - 1] : kGridRows;
    const int right = c + 1 < kWellColumns ? heights[c + 1] : kGridRows;
    const int depth = std::min(left, right) - heights[c];
    if (depth > 2) {
      wells += depth - 2;
      deepest = std::max(deepest, depth - 2);
    }
  }
  wells -= deepest;  // one deep well is where a long piece goes
  // Garbage waiting rises when a lock clears nothing.
  const int rising =
      rowsCleared == 0 ? static_cast<int>(std::min<std::int64_t>(garbageIn, kMaxGarbageRise)) : 0;
  const int high = std::max(0, maxHeight + rising - w.highRows);
  const bool pressure = garbageIn > 0 || maxHeight + rising > w.highRows + 3;
  return w.holes * static_cast<float>(holes) + w.coveredCells * static_cast<float>(covered) +
         w.aggregateHeight * static_cast<float>(aggregate) +
         w.bumpiness * static_cast<float>(bumpiness) +
         w.rowTransitions * static_cast<float>(rowTransitions) +
         w.columnTransitions * static_cast<float>(columnTransitions) +
         w.deepWells * static_cast<float>(wells) + w.highStack * static_cast<float>(high * high) +
         (pressure ? w.linesUnderPressure : w.linesCleared) * static_cast<float>(rowsCleared);
}

int FindPlacements(const PlayerState& player, bool allowHold, PlacementSearch* out) {
  out->count = 0;
  PlayerState& s = out->scratch;
  s.board = player.board;
  std::uint16_t rows[kGridRows];
  WellBits(player, rows);
  Search search(out, rows, player.garbageIn);

  const Start current{player.pieceId, player.cells, player.pieceX, player.pieceY,
                      player.flipState};
  search.AllFrom(current, false);

  if (allowHold) {
    int incoming = player.holdId;
    if (incoming < 0) incoming = player.queue.empty() ? -1 : player.queue.front();
    if (incoming >= 0 && incoming < kPieceCount && incoming != player.pieceId) {
      const PieceShape& shape = kSpawnShapes[incoming];
      Start held{static_cast<std::uint8_t>(incoming), shape,
                 static_cast<std::int8_t>(PulledInsideWalls(player.pieceX, shape)), player.pieceY, 0};
      PutStart(s, held);
      if (FitsAt(s)) search.AllFrom(held, true);
    }
  }
  // Best first; ties keep the order found (fewer presses first). An
  // insertion sort: a library sort may take a buffer from the heap.
  for (int i = 1; i < out->count; ++i) {
    const Placement moving = out->found[i];
    int j = i;
    while (j > 0 && out->found[j - 1].score < moving.score) {
      out->found[j] = out->found[j - 1];
      --j;
    }
    out->found[j] = moving;
  }
  return out->count;
}

}  // namespace plodix
