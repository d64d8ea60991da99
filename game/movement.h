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

// Whether the piece could move one cell in the direction (kMoveLeft,
// kMoveRight, kMoveDown). Does not move the piece.
bool CanMove(PlayerState& player, int direction);

// Sets landingRow to the row the pivot would reach dropping straight down,
// and adds a LandingRow event telling how far above it the piece lies.
void UpdateLandingRow(PlayerState& player, const RuleFrame& frame = RuleFrame{});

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

// Whether the piece fits one cell further in the
// direction (also for planning on a copy).
bool MoveFits(const PlayerState& player, int direction);

// Modern handling: a turn the designed test refused, tried again with the
// turned piece (after its shift back into the well) moved one row up, one
// column left, one column right, one row up and one column left, one row up
// and one column right, and for the I also two columns left, two columns
// right, in this order. The first position whose cells all lie inside the
// well (no cell above its top row), above the floor and on free cells is
// taken. False, and nothing changed, when none fits. No sound.
bool TurnWithKicks(int clockwise, PlayerState& player);

}  // namespace plodix
