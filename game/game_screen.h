// The game screen: a new game and one frame of it.
#pragma once

namespace plodix {

void NewGame();
int GameScreen();

}  // namespace plodix
