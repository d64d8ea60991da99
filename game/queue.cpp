#include "game/queue.h"

namespace plodix {

void AppendBag(PlayerState&) {}
void SpawnNextPiece(PlayerState&) {}
bool HoldPiece(PlayerState&) { return false; }

}  // namespace plodix
