#include "game/versus.h"

namespace plodix {

std::int64_t AttackValue(int, float) { return 0; }
void AttackStep(PlayerState&, int) {}
void RaiseGarbage(PlayerState&) {}

}  // namespace plodix
