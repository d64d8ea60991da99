// Drawing one frame of the game screen: background, wells with their cells,
// falling piece and ghost, hold box, preview, garbage meter, scores, the
// running effects (drawn, then the finished ones reaped), the solo counters
// and the pause or game-over overlay; then the scene is rendered.
// Uses: game (player records and game variables), effects (the list and
// menu list), font, scene, media.
#pragma once

namespace plodix {

// Draws one whole frame of the game screen and renders it. held: the frame
// stands still for a paused replay, and the pause title is shown.
void DrawGame(bool held = false);

// Queues the end-of-game summary of a solo game (part of DrawGame at game
// over): the game's figures left of the well, the best games right of it.
void DrawSoloSummary();

}  // namespace plodix
