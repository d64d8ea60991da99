#include "effects/effects.h"

namespace plodix {

std::list<Effect> EffectList;

const char* EffectKindName(int) { return ""; }
void DrawEffects() {}
void ReapFinishedEffects() {}
void PauseEffects() {}
void ResumeEffects() {}
void ClearEffects() { EffectList.clear(); }
void ResetEffects() { ClearEffects(); }
void StartLineClearEffect(PlayerState*) {}
void StartKvadexBannerEffect(PlayerState*) {}
void StartAttackShotEffect(PlayerState*, int, int) {}
void StartHardDropEffect(PlayerState*) {}
void StartLandingSquashEffect(PlayerState*, int, int) {}
void StartGarbageJoltEffect(PlayerState*) {}
void StartDeathEffect(PlayerState*) {}
void StartCountdownEffect() {}

}  // namespace plodix
