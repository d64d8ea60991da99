// Versus attacks: each clear cancels garbage waiting against the clearing
// player and sends the rest to the opponent; waiting garbage rises when its
// owner locks a piece that clears nothing.
// Uses: game/player.h (the match's own random state), game/match_events.h,
// game/lock.h (a well pushed out ends the game).
#pragma once

#include "game/match_events.h"
#include "game/player.h"

namespace plodix {

// Attack value of a clear of rows rows with the given combo bonus:
// floor(rows * (1 + comboBonus)) in double precision.
std::int64_t AttackValue(int rows, float comboBonus);

// The attack step of a clearing lock of rows rows (rows >= 1) in versus mode:
// cancels waiting garbage, sends the rest to the opponent (the other player
// of the frame's match), raises comboBonus.
void AttackStep(PlayerState& player, int rows, const RuleFrame& frame);

// Raises up to four waiting garbage rows into the player's well (the holes
// drawn from the match's random state); pushing blocks out of the top
// visible rows ends the player's game.
void RaiseGarbage(PlayerState& player, const RuleFrame& frame);

}  // namespace plodix
