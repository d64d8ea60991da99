// Tweens: one number animated from a start value by a change over a duration
// along a named easing curve, measured against the platform's millisecond
// clock. Nothing advances a tween; its value follows from the clock.
// Uses: tween/curves.h, platform (clock).
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <string_view>
#include <vector>

namespace plodix {

struct Effect;

// Owner marker of a tween that holds its end value after its end without
// finishing anything: the handle with all bits set.
inline Effect* const HoldOwner = reinterpret_cast<Effect*>(~std::uintptr_t{0});

// What TweenValue answers for an ended tween without owner (2^18). Callers
// round the value and compare it with 262144.
inline constexpr float TweenFinished = 262144.0f;

struct Tween {
  std::string curveName;    // curve name without prefix, e.g. "easeOutBounce"
  float startTime = 0;      // clock reading (ms) at start, restart or shifted by a resume
  float start = 0;          // start value b
  float change = 0;         // change c; the end value is start + change
  float duration = 0;       // duration d in ms
  Effect* owner = nullptr;  // null, HoldOwner, or the effect that ends with this tween
  double pausedAt = 0;      // clock reading when paused; 0 while running
  bool paused = false;      // set between PauseTween and ResumeTween (even if paused at clock 0)
};

// Adds a tween to the process-wide list, started now. The handle stays valid
// until FreeTween.
Tween* StartTween(std::string_view curveName, float start, float change, float duration,
                  Effect* owner);

// The value now. Past the end: TweenFinished without owner; otherwise
// start + change, and the owner is appended to FinishedOwners on every such
// read. Null gives 0. Allocates nothing once the queue has grown.
float TweenValue(Tween* tween);

// Back to the beginning: startTime = now. A paused tween stays paused, frozen
// at its beginning until it is resumed.
void RestartTween(Tween* tween);

// Freezes the value at this moment. Pausing a paused tween changes nothing.
void PauseTween(Tween* tween);

// Continues from where the pause froze it. Resuming a tween that is not paused
// changes nothing.
void ResumeTween(Tween* tween);

// Removes the tween from the list; null does nothing.
void FreeTween(Tween* tween);

// Owners of tweens read past their end, in the order read; the effect list
// drains and empties it once per frame.
std::vector<Effect*>& FinishedOwners();

// The process-wide tween list (for inspection).
const std::list<Tween>& Tweens();

// Frees every tween and empties FinishedOwners.
void ResetTweens();

}  // namespace plodix
