#include "game/game_screen.h"

namespace plodix {

void DrawGame() {}

}  // namespace plodix
