/*
 * Empty bodies: nothing is set up, and both queries answer false.
 */
#include "game/game_screen.h"

namespace plodix {

void NewGame() {}
bool GameScreen() { return false; }
bool HandlePlayerInput(PlayerState&) { return false; }

}  // namespace plodix
