#include "game/lock.h"

namespace plodix {

bool LockPiece(PlayerState&) { return true; }
void ClearLines(PlayerState&) {}
void CollapseClearedRows(PlayerState&) {}
void UpdateScoreText(PlayerState&) {}
float ScoreTextScale(const std::function<int(float)>&) { return 0.7f; }

}  // namespace plodix
