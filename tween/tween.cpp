#include "tween/tween.h"

namespace plodix {
namespace {
std::list<Tween> g_tweens;
std::vector<Effect*> g_finished;
}  // namespace
Tween* StartTween(std::string_view curveName, float start, float change, float duration,
                  Effect* owner) {
  g_tweens.push_back(Tween{std::string(curveName), 0, start, change, duration, owner, 0, false});
  return &g_tweens.back();
}
float TweenValue(Tween*) { return 0; }
void RestartTween(Tween*) {}
void PauseTween(Tween*) {}
void ResumeTween(Tween*) {}
void FreeTween(Tween*) {}
std::vector<Effect*>& FinishedOwners() { return g_finished; }
const std::list<Tween>& Tweens() { return g_tweens; }
void ResetTweens() {
  g_tweens.clear();
  g_finished.clear();
}
}  // namespace plodix
