#include "tween/tween.h"

#include <cmath>

#include "platform/services.h"
#include "tween/curves.h"

namespace plodix {
namespace {

// All process-wide tween state.
struct TweenContext {
  std::list<Tween> tweens;
  std::vector<Effect*> finishedOwners;
};

TweenContext& Ctx() {
  static TweenContext ctx;
  return ctx;
}

// The clock as a double: tween times are kept in floating point.
double Now() { return static_cast<double>(NowMs()); }

}  // namespace

Tween* StartTween(std::string_view curveName, float start, float change, float duration,
                  Effect* owner) {
  Tween& tween = Ctx().tweens.emplace_back();
  tween.curveName.assign(curveName);
  tween.startTime = static_cast<float>(Now());
  tween.start = start;
  tween.change = change;
  tween.duration = duration;
  tween.owner = owner;
  tween.pausedAt = 0;
  tween.paused = false;
  return &tween;
}

float TweenValue(Tween* tween) {
  if (!tween) return 0;
  float elapsed = static_cast<float>(Now() - static_cast<double>(tween->startTime));
  if (tween->paused) {
    // The time since the pause does not count: the value stays where it was.
    elapsed = static_cast<float>(static_cast<double>(elapsed) - (Now() - tween->pausedAt));
  }
  if (elapsed <= tween->duration) {
    EaseFunction curve = FindCurve(tween->curveName);
    return curve(elapsed, tween->start, tween->change, tween->duration);
  }
  if (!tween->owner) return TweenFinished;
  Ctx().finishedOwners.push_back(tween->owner);
  return tween->start + tween->change;
}

void RestartTween(Tween* tween) {
  if (!tween) return;
  const double now = Now();
  tween->startTime = static_cast<float>(now);
  // A paused tween restarts frozen at its beginning: counting the pause from
  // this moment keeps its elapsed time at 0 until it is resumed.
  if (tween->paused) tween->pausedAt = now;
}

void PauseTween(Tween* tween) {
  // A second pause would move the pause moment and let the value jump ahead.
  if (!tween || tween->paused) return;
  tween->pausedAt = Now();
  tween->paused = true;
}

void ResumeTween(Tween* tween) {
  // Only a paused tween has an interval to skip; a running one stays as it is.
  if (!tween || !tween->paused) return;
  double k = std::nearbyint(Now() - tween->pausedAt);
  tween->startTime = static_cast<float>(static_cast<double>(tween->startTime) + k);
  tween->pausedAt = 0;
  tween->paused = false;
}

void FreeTween(Tween* tween) {
  if (!tween) return;
  std::list<Tween>& tweens = Ctx().tweens;
  for (auto it = tweens.begin(); it != tweens.end(); ++it) {
    if (&*it == tween) {
      tweens.erase(it);
      return;
    }
  }
}

std::vector<Effect*>& FinishedOwners() { return Ctx().finishedOwners; }

const std::list<Tween>& Tweens() { return Ctx().tweens; }

void ResetTweens() {
  Ctx().tweens.clear();
  Ctx().finishedOwners.clear();
}

}  // namespace plodix
