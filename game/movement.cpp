#include "game/movement.h"

namespace plodix {

bool CanMove(PlayerState&, int) { return false; }
void UpdateLandingRow(PlayerState& player) { player.landingRow = player.pieceY; }
bool CanRotate(PlayerState&, int) { return false; }
void RotatePiece(int, PlayerState&) {}

}  // namespace plodix
