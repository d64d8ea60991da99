// Drawing one frame of the game screen: background, wells with their cells,
// falling piece and ghost, hold box, preview, garbage meter, scores, the
// running effects (drawn, then the finished ones reaped), the solo counters,
// the pause or game-over overlay and the notice over it all; then the scene
// is rendered.
// Uses: game (player records and game variables), effects (the list, the
// cell offsets, the score texts, menu list), font, scene, media.
#pragma once

#include "game/player.h"

namespace plodix {

struct SpriteQuad;

// The picture of a settled cell: its piece's, or the garbage cell's; null
// for an empty cell or a code of no picture.
SpriteQuad* SpriteOfCell(const Cell& cell);

// Draws one whole frame of the game screen and renders it. held: the frame
// stands still for a paused replay, and the pause title is shown.
void DrawGame(bool held = false);

// Queues the end-of-game summary of a solo game (part of DrawGame at game
// over): the game's figures left of the well, the best games right of it.
void DrawSoloSummary();

}  // namespace plodix
