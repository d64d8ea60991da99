// Placeholder until this screen lands: draws nothing and stays.
#include "game/game_screen.h"

namespace plodix {

void NewGame() {}
int GameScreen() { return 0; }

}  // namespace plodix
