// The start countdown: "READY ?" stretches to double width, then "GO !" snaps
// back with a wobble while fading out. The rules' countdown sets the game
// running; its event starts "GO !" and the music.
#include "effects/effects.h"
#include "font/bitmap_font.h"
#include "game/player.h"
#include "media/media.h"
#include "platform/platform.h"
#include "scene/scene.h"
#include "tween/tween.h"

namespace plodix {

namespace {

constexpr std::u16string_view kReady = u"READY ?";
constexpr std::u16string_view kGo = u"GO !";

void DrawReady(Effect* effect) {
  const float sc = TweenValue(effect->mainTween);
  if (ShadowFont == nullptr) return;
  const int w = TextWidth(ShadowFont, kReady, sc);
  DrawText(ShadowFont, 640 - w / 2, 200, kReady, sc, 255, RGB(30, 90, 255), 0, 1.0f);
}

void DrawGo(Effect* effect) {
  const float sc = TweenValue(effect->mainTween);
  const std::int64_t al = RoundHalfEven(TweenValue(effect->secondTween));
  if (ShadowFont == nullptr) return;
  const int w = TextWidth(ShadowFont, kGo, sc);
  DrawText(ShadowFont, 640 - w / 2, 200, kGo, sc, static_cast<int>(al), RGB(33, 255, 36), 0, 1.0f);
}

}  // namespace

void StartCountdownEffect() {
  Effect* effect = AppendEffect(kEffectReady, DrawReady, nullptr, nullptr);
  effect->mainTween = StartTween("easeInQuart", 1, 1, kCountdownMs, effect);
}

void StartGoEffect() {
  Effect* effect = AppendEffect(kEffectGo, DrawGo, nullptr, nullptr);
  effect->mainTween = StartTween("easeOutElastic", 2, -1, 1000, effect);
  effect->secondTween = StartTween("easeInExpo", 255, -254, 1000, nullptr);
  StartMusic();
}

}  // namespace plodix
