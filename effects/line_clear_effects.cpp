// Effects of a clearing lock: the bars over the cleared rows (as long as the
// rules wait before the rows collapse), the rainbow banner of a four-row clear and the attack
// shot of a versus clear.
#include <cstdint>

#include "effects/effects.h"
#include "font/text_object.h"
#include "game/player.h"
#include "platform/services.h"
#include "media/media.h"
#include "platform/platform.h"
#include "scene/scene.h"
#include "tween/tween.h"

namespace plodix {

namespace {

constexpr int kCell = kCellSize;
constexpr int kWellWidth = 10 * kCellSize;

void DrawLineClear(Effect* effect) {
  const std::int64_t s = RoundHalfEven(TweenValue(effect->mainTween));
  const std::int64_t w = RoundHalfEven(TweenValue(effect->secondTween));
  for (const EffectItem& item : effect->items) {
    const std::int64_t n = item.value;
    const int x = static_cast<int>(item.x);
    const int y = static_cast<int>(item.y);
    // A bar over the whole run, shrinking towards its middle line.
    ZoomSprite(ClearBarSprite, kWellWidth, static_cast<int>(n * kCell - s * n));
    DisplaySprite(ClearBarSprite, x, static_cast<int>(RoundHalfEven(y + s * n / 2.0)), 0, -1);
    // A square as tall as the run sweeping across the well.
    ZoomSprite(EffectSprites[0], static_cast<int>(n * kCell), static_cast<int>(n * kCell));
    DisplaySprite(EffectSprites[0], static_cast<int>(x + w), y, 0, -1);
  }
}

void DrawBanner(Effect* effect) {
  TweenValue(effect->mainTween);  // only lets the tween end the effect
  for (const EffectItem& item : effect->items) {
    DrawTextObject(static_cast<TextObject*>(item.handle));
  }
}

void FinishBanner(Effect* effect) {
  for (EffectItem& item : effect->items) {
    FreeTextObject(static_cast<TextObject*>(item.handle));
    item.handle = nullptr;
  }
}

void DrawAttackShot(Effect* effect) {
  const std::int64_t y = RoundHalfEven(TweenValue(effect->mainTween));
  const std::int64_t x = RoundHalfEven(TweenValue(effect->secondTween));
  ZoomSprite(EffectSprites[1], 53, 53);
  DisplaySprite(EffectSprites[1], static_cast<int>(x), static_cast<int>(y), 0, -1);
}

}  // namespace

void StartLineClearEffect(PlayerState* player) {
  if (player == nullptr) return;
  std::uint32_t rows = 0;
  for (std::uint8_t r : player->clearedRows) {
    if (r < 32) rows |= 1u << r;
  }
  StartLineClearEffect(player, rows);
}

void StartLineClearEffect(PlayerState* player, std::uint32_t rows) {
  if (player == nullptr) return;
  Effect* effect = AppendEffect(kEffectLineClear, DrawLineClear, player, nullptr);
  effect->mainTween = StartTween("easeInQuint", 0, kCell, kClearWaitMs, effect);
  effect->secondTween = StartTween("easeInExpo", 0, kWellWidth, kClearWaitMs, nullptr);
  // One bar per run of adjacent rows, the bottom run first.
  for (int bottom = 31; bottom >= 0; --bottom) {
    if (!(rows >> bottom & 1u)) continue;
    int top = bottom;
    while (top > 0 && (rows >> (top - 1) & 1u)) --top;
    EffectItem item;
    item.x = static_cast<float>(WellX(*player));
    item.y = static_cast<float>(WellY(*player) + (top - 3) * kCell);
    item.value = bottom - top + 1;
    effect->items.push_back(item);
    bottom = top;
  }
  PlaySound(SoundBreak);
}

void StartKvadexBannerEffect(PlayerState* player) {
  if (player == nullptr) return;
  Effect* effect = AppendEffect(kEffectBanner, DrawBanner, player, FinishBanner);
  effect->mainTween = StartTween("easeLinear", 0, 10, 1200, effect);
  TextObject* text = CreateTextObject(
      static_cast<int>(WellX(*player) + 130),
      static_cast<int>(WellY(*player) + (player->pieceY - 3) * kCell), 200, 100, 0);
  AddTextObjectText(text, MainFont, "${rainbow} PLODIX", 0.33f, 255, -1);
  EffectItem item;
  item.handle = text;
  effect->items.push_back(item);
}

void StartAttackShotEffect(PlayerState* player, int x, int dx) {
  Effect* effect = AppendEffect(kEffectAttackShot, DrawAttackShot, player, nullptr);
  effect->mainTween = StartTween("easeInExpo", 580, -525, 800, effect);
  effect->secondTween =
      StartTween("easeInBack", static_cast<float>(x), static_cast<float>(dx), 800, nullptr);
  const int pick = CosmeticRange(0, 1);
  PlaySound(pick == 1 ? SoundAtk1 : SoundAtk2);
}

}  // namespace plodix
