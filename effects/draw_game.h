// Drawing one frame of the game screen: background, wells with their cells,
// falling piece and ghost, hold box, preview, garbage meter, scores, the
// running effects (drawn, then the finished ones reaped), the solo counters
// and the pause or game-over overlay; then the scene is rendered.
// Uses: game (player records and game variables), effects (the list, the
// cell offsets, the score texts, menu list), font, scene, media.
#pragma once

#include "game/player.h"

namespace plodix {

struct SpriteQuad;

// The picture of a settled cell: its piece's, or the garbage cell's; null
// for an empty cell or a code of no picture.
SpriteQuad* CellSprite(const Cell& cell);

// Draws one whole frame of the game screen and renders it.
void DrawGame();

}  // namespace plodix
