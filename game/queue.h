// Each player's piece queue, filled with shuffled bags of all seven pieces,
// the spawn of the next piece and the hold box.
// Uses: game/player.h, game/movement.h, media (the cell sprites), platform (random).
#pragma once

#include "game/player.h"

namespace plodix {

// Appends one shuffled bag of the seven ids to the player's queue.
void AppendBag(PlayerState& player);

// Takes the next id from the queue and makes it the falling piece at the
// spawn position; tops the queue up with a bag when 7 ids remain.
void SpawnNextPiece(PlayerState& player);

// Puts the falling piece into the hold box and brings in the held piece, or
// the next queue piece when the box is empty, at the same pivot. A hold that
// would put the brought-in piece on settled cells or below the floor is
// refused: nothing changes. Answers whether the hold took place.
bool HoldPiece(PlayerState& player);

}  // namespace plodix
