// Locking a piece into the well, clearing full rows, scoring, levels, the
// collapse after the clear animation and the score display.
#pragma once

#include <functional>

#include "game/player.h"

namespace plodix {

// Writes the piece into the grid; false when this lock ended the player's
// game (a cell in column 4 or 5 of row 2).
bool LockPiece(PlayerState& player);

// Empties the rows the locked piece completed, scores, counts lines and
// levels and starts the clear animation; in versus mode settles attacks and
// garbage. Call only after LockPiece answered true.
void ClearLines(PlayerState& player);

// Moves the rows above the emptied rows down (finish of the clear animation).
// A falling piece that the moved cells now overlap is lifted until it is free.
void CollapseClearedRows(PlayerState& player);

// Ends the game lost by this player: in versus mode shows "LOSER" over its
// well and "WINNER" over the other, selects the first game-over entry,
// freezes the game and lets the well fall away.
void ShowGameOver(PlayerState& loser);

// Rebuilds scoreText from score, shrinking the text until it fits 250 px.
void UpdateScoreText(PlayerState& player);

// The scale the score is drawn at: 0.7, lowered by 0.1 while the width the
// measure gives for the text at that scale is 250 px or more.
float ScoreTextScale(const std::function<int(float scale)>& widthAtScale);

}  // namespace plodix
