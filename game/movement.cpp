#include "game/movement.h"

namespace plodix {

namespace {

bool Occupied(const PlayerState& player, int column, int row) {
  return player.board[column][row].code != kCellEmpty;
}

// I, S and Z only flip between two orientations.
bool Flips(int pieceId) { return pieceId == kPieceI || pieceId == kPieceS || pieceId == kPieceZ; }

// The turned offsets of one cell.
void TurnOffset(int clockwise, int x, int y, int* nx, int* ny) {
  if (clockwise) {
    *nx = -y;
    *ny = x;
  } else {
    *nx = y;
    *ny = -x;
  }
}

}  // namespace

bool PieceFits(const Board& board, const PieceShape& cells, int pieceX, int pieceY,
               bool aboveIsFree) {
  for (int i = 0; i < 4; ++i) {
    const int c = pieceX + cells.x[i];
    const int r = pieceY + cells.y[i];
    if (c < 0 || c >= kWellColumns || r > kFloorRow) return false;
    if (r < 0) {
      if (aboveIsFree) continue;
      return false;
    }
    if (board[c][r].code != kCellEmpty) return false;
  }
  return true;
}

bool PieceFits(const PlayerState& player, int direction) {
  int dx = 0, dy = 0;
  switch (direction) {
    case kMoveLeft:
      dx = -1;
      break;
    case kMoveRight:
      dx = 1;
      break;
    case kMoveDown:
      dy = 1;
      break;
    default:
      return false;
  }
  return PieceFits(player.board, player.cells, player.pieceX + dx, player.pieceY + dy);
}

void UpdateLandingRow(PlayerState& player) {
  int row = player.pieceY;
  while (PieceFits(player.board, player.cells, player.pieceX, row + 1)) ++row;
  player.landingRow = static_cast<std::int8_t>(row);
}

void UpdateLandingRow(PlayerState& player, const RuleFrame& frame) {
  UpdateLandingRow(player);
  frame.Add(MatchEventKind::LandingRow, frame.Index(player), player.landingRow - player.pieceY);
}

bool CanRotate(PlayerState& player, int clockwise) {
  if (player.pieceId == kPieceO) return false;
  if (Flips(player.pieceId)) clockwise = player.flipState == 0 ? 1 : 0;
  // The turned cells, tested at their own place and, when the turn pokes out
  // of a side wall, also at the place the shift back into the well gives:
  // a turn next to a wall must not bring cells onto settled ones.
  int tx[4], ty[4];
  int shift = 0;
  for (int i = 0; i < 4; ++i) {
    TurnOffset(clockwise, player.cells.x[i], player.cells.y[i], &tx[i], &ty[i]);
    int column = player.pieceX + tx[i];
    int row = player.pieceY + ty[i];
    if (i > 0 && shift == 0) {
      if (column > kWellColumns - 1)
        shift = column - (kWellColumns - 1);
      else if (column < 0)
        shift = column;
    }
    if (column < 0) column = 0;
    if (column > kWellColumns - 1) column = kWellColumns - 1;
    if (row < 0) row = 0;
    if (row > kFloorRow) return false;
    if (Occupied(player, column, row)) return false;
  }
  if (shift != 0) {
    for (int i = 0; i < 4; ++i) {
      const int column = player.pieceX - shift + tx[i];
      const int row = player.pieceY + ty[i];
      if (column < 0 || column > kWellColumns - 1) return false;
      if (row >= 0 && Occupied(player, column, row)) return false;
    }
  }
  return true;
}

namespace {

// The piece as RotatePiece leaves it: turned cells, pivot column after the
// shift back into the well, and the new flip state.
struct Turned {
  PieceShape cells;
  int pieceX;
  std::uint8_t flipState;
};

Turned TurnedPiece(int clockwise, const PlayerState& player) {
  Turned t{player.cells, player.pieceX, player.flipState};
  if (Flips(player.pieceId)) {
    t.flipState = static_cast<std::uint8_t>(1 - player.flipState);
    clockwise = t.flipState == 1 ? 1 : 0;
  }
  int shift = 0;
  for (int i = 1; i < 4; ++i) {
    int nx, ny;
    TurnOffset(clockwise, player.cells.x[i], player.cells.y[i], &nx, &ny);
    t.cells.x[i] = static_cast<std::int8_t>(nx);
    t.cells.y[i] = static_cast<std::int8_t>(ny);
    const int c = player.pieceX + nx;
    if (c > kWellColumns - 1 && shift == 0) {
      shift = c - (kWellColumns - 1);
    } else if (c < 0 && shift == 0) {
      shift = c;
    }
  }
  t.pieceX = player.pieceX - shift;
  return t;
}

}  // namespace

bool TurnStaysInGrid(int clockwise, const PlayerState& player) {
  const Turned t = TurnedPiece(clockwise, player);
  for (int i = 0; i < 4; ++i) {
    if (player.pieceY + t.cells.y[i] < 0) return false;
  }
  return true;
}

void RotatePiece(int clockwise, PlayerState& player) {
  const Turned t = TurnedPiece(clockwise, player);
  player.cells = t.cells;
  player.flipState = t.flipState;
  player.pieceX = static_cast<std::int8_t>(t.pieceX);
}

bool TurnWithKicks(int clockwise, PlayerState& player) {
  if (player.pieceId == kPieceO) return false;
  struct Kick {
    int dx, dy;
  };
  // Up, left, right, up and left, up and right; the I also two columns left
  // or right.
  static constexpr Kick kKicks[] = {{0, -1}, {-1, 0}, {1, 0}, {-1, -1}, {1, -1}, {-2, 0}, {2, 0}};
  const int kicks = player.pieceId == kPieceI ? 7 : 5;
  const Turned t = TurnedPiece(clockwise, player);
  for (int k = 0; k < kicks; ++k) {
    const int x = t.pieceX + kKicks[k].dx;
    const int y = player.pieceY + kKicks[k].dy;
    if (!PieceFits(player.board, t.cells, x, y, false)) continue;
    player.cells = t.cells;
    player.flipState = t.flipState;
    player.pieceX = static_cast<std::int8_t>(x);
    player.pieceY = static_cast<std::int8_t>(y);
    return true;
  }
  return false;
}

}  // namespace plodix
