// Each player's piece queue, filled with shuffled bags of all seven pieces,
// the spawn of the next piece and the hold box.
// Uses: game/player.h (the match's own random state), game/match_events.h,
// game/movement.h.
#pragma once

#include "game/match_events.h"
#include "game/player.h"

namespace plodix {

// Appends one shuffled bag of the seven ids to the player's queue, drawn
// from the match's random state.
void AppendBag(PlayerState& player, RuleRandom& random);

// Takes the next id from the queue and makes it the falling piece at the
// spawn position; tops the queue up with a bag when 7 ids remain. A sideways
// key still held from the last piece waits until it is let go, or with
// modern handling moves the new piece after the repeat delay.
void SpawnNextPiece(PlayerState& player, const RuleFrame& frame);

// Puts the falling piece into the hold box and brings in the held piece, or
// the next queue piece when the box is empty, at the same pivot. A hold that
// would put the brought-in piece on settled cells or below the floor is
// refused: nothing changes. Answers whether the hold took place.
// With modern handling (the match's handling 1) a piece may be held once, until the next
// spawn, and the piece brought in enters at the spawn position instead.
bool HoldPiece(PlayerState& player, const RuleFrame& frame);

// The pivot column after moving it at most one column so that a piece of
// this shape lies inside the side walls (what a hold does with the piece it
// brings in).
int PulledInsideWalls(int pieceX, const PieceShape& cells);

}  // namespace plodix
