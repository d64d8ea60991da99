// Locking a piece into the well, clearing full rows, scoring, levels, the
// collapse once a clear's wait ran out and the end of a lost game. What
// happened goes out as events (game/match_events.h).
// Uses: game/player.h, game/match_events.h, game/movement.h, game/versus.h.
#pragma once

#include <cstdint>

#include "game/match_events.h"
#include "game/player.h"

namespace plodix {

// Writes the piece into the grid; false when this lock ended the player's
// game (a cell in column 4 or 5 of row 2).
bool LockPiece(PlayerState& player, const RuleFrame& frame);

// Empties the rows the locked piece completed, scores, counts lines and
// levels and starts the clear's wait (the rows collapse when it runs out);
// in versus mode settles attacks and garbage. Call only after LockPiece
// answered true.
void ClearLines(PlayerState& player, const RuleFrame& frame);

// Moves the rows above the emptied rows down (once the clear's wait ran out).
// A falling piece that the moved cells now overlap is lifted until it is free.
void CollapseClearedRows(PlayerState& player, const RuleFrame& frame);

// Ends the game lost by this player: the first game-over entry, the game
// frozen, the fall of the lost well timed from now, and the TopOut event
// (with Winner for the other player in versus mode).
void ShowGameOver(PlayerState& loser, const RuleFrame& frame);

// Modern handling's lock delay. A piece that rests on the floor or the stack
// locks once kLockDelay ms have passed since its wait last restarted. The
// wait restarts when the piece spawns, falls a row, or comes to rest through
// a move or turn; a move or turn made while it rests restarts it too and
// counts as a reset. After kMaxLockResets resets nothing restarts it any
// more, so a piece cannot be kept from locking by turning it on the spot.

// After a fall of one row (gravity or soft drop).
void NoteFall(PlayerState& player, std::int64_t now);
// After a sideways move or a turn; wasResting tells whether the piece rested
// before it.
void NoteMoveOrTurn(PlayerState& player, std::int64_t now, bool wasResting);
// Whether a resting piece's wait has run out (false while it can fall).
bool LockDelayOver(const PlayerState& player, std::int64_t now);

}  // namespace plodix
