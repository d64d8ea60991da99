// The game screen: setting up a game in solo or versus mode, one frame of it
// (gravity, each player's input, the pause and game-over menus) and drawing.
#pragma once

namespace plodix {

struct PlayerState;

// Prepares a game for the current GameMode and starts the countdown.
void NewGame();
// One frame of the game: 1 when the player chose "Main menu", 0 to stay (the
// main loop's handler form).
int GameScreen();
// Reads and applies one player's actions for this frame; true on "Main menu".
bool HandlePlayerInput(PlayerState& player);
// Draws one whole frame of the game screen and renders it.
void DrawGame();

}  // namespace plodix
