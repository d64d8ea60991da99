// Where a falling piece may go: one step left, right or down, a quarter
// turn, and how far it would fall. The falling piece is not part of the grid,
// so every test compares the piece's cells with the settled cells.
// Uses: game/player.h, game/match_events.h.
#pragma once

#include "game/match_events.h"
#include "game/player.h"

namespace plodix {

constexpr int kMoveLeft = 0;
constexpr int kMoveRight = 1;
constexpr int kMoveDown = 2;

// The fit test: whether a piece of these cells with its pivot at (pieceX,
// pieceY) lies inside the side walls, above the floor and on free cells.
// Cells above the grid count as free when aboveIsFree (a falling piece may
// stick out above the well), as outside when not (a kicked turn must leave
// no cell above it, where it would be lost at the lock).
bool PieceFits(const Board& board, const PieceShape& cells, int pieceX, int pieceY,
               bool aboveIsFree = true);
// The same test for the player's piece one cell further in the direction
// (kMoveLeft, kMoveRight, kMoveDown): whether it could move there. Does not
// move the piece; also for planning on a copy.
bool PieceFits(const PlayerState& player, int direction);

// Sets landingRow to the row the pivot would reach dropping straight down;
// with a frame, also adds a LandingRow event telling how far above it the
// piece lies.
void UpdateLandingRow(PlayerState& player);
void UpdateLandingRow(PlayerState& player, const RuleFrame& frame);

// Whether a quarter turn is allowed (clockwise 1, counter-clockwise 0). The
// O never turns; I, S and Z flip between two orientations whatever the
// argument. No sound.
bool CanRotate(PlayerState& player, int clockwise);

// Turns the piece and shifts it back into the well; no test (call CanRotate
// first). The direction comes first.
void RotatePiece(int clockwise, PlayerState& player);

// Whether the turn RotatePiece would make keeps every cell in the grid: a
// piece that was stepped up can hold cells in row 0, and turning it as
// designed would lift one above the grid, where it is lost at the lock.
// Modern handling takes such a turn only through TurnWithKicks.
bool TurnStaysInGrid(int clockwise, const PlayerState& player);

// Modern handling: a turn the designed test refused, tried again with the
// turned piece (after its shift back into the well) moved one row up, one
// column left, one column right, one row up and one column left, one row up
// and one column right, and for the I also two columns left, two columns
// right, in this order. The first position whose cells all lie inside the
// well (no cell above its top row), above the floor and on free cells is
// taken. False, and nothing changed, when none fits. No sound.
bool TurnWithKicks(int clockwise, PlayerState& player);

}  // namespace plodix
