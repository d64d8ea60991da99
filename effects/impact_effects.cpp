// Effects that make the well react physically: the sparks and trail of a hard
// drop, the squash and rebound of the columns under the dropped piece, the
// jolt of the whole well when garbage rises and the fall of a lost well.
// Cell movements are written into the cells' drawing offsets, which the board
// drawing adds to each settled cell.
#include <algorithm>
#include <cstdint>

#include "effects/effects.h"
#include "game/player.h"
#include "platform/services.h"
#include "media/media.h"
#include "platform/platform.h"
#include "scene/scene.h"
#include "tween/tween.h"

namespace plodix {

namespace {

constexpr int kCell = kCellSize;
constexpr int kTopRow = 3;
constexpr int kBottomRow = 23;

PlayerState& PlayerOf(Effect* effect) { return *static_cast<PlayerState*>(effect->arg); }

// --- Hard drop: sparks and trail -----------------------------------------------

void DrawHardDrop(Effect* effect) {
  const std::int64_t a = RoundHalfEven(TweenValue(effect->mainTween));
  const std::int64_t b = RoundHalfEven(TweenValue(effect->secondTween));
  const std::size_t count = effect->items.size();
  if (count == 0) return;
  for (std::size_t i = 0; i + 1 < count; ++i) {
    const EffectItem& spark = effect->items[i];
    SpriteQuad* sprite = static_cast<SpriteQuad*>(spark.handle);
    const int size = CosmeticRange(10, 15);
    ZoomSprite(sprite, size, size);
    DisplaySprite(sprite, static_cast<int>(RoundHalfEven(spark.x)),
                  static_cast<int>(RoundHalfEven(spark.y + a / 10.0)), static_cast<int>(b), -1);
  }
  const EffectItem& trail = effect->items[count - 1];
  const int x = static_cast<int>(RoundHalfEven(trail.x));
  const int y = static_cast<int>(RoundHalfEven(trail.y));
  ZoomSprite(EffectSprites[3], static_cast<int>((trail.value + 1) * kCell), kCell);
  DisplaySprite(EffectSprites[3], x, y, static_cast<int>(a), -1);
  DisplaySprite(EffectSprites[3], x, y - kCell, static_cast<int>(b), -1);
  DisplaySprite(EffectSprites[3], x, y - 2 * kCell, static_cast<int>(b), -1);
  DisplaySprite(EffectSprites[3], x, y - 3 * kCell, static_cast<int>(a), -1);
}

// --- Squash and rebound of the columns under a dropped piece ---------------------

// Writes the tween's value into the offset of every occupied cell of the
// item's columns.
void DrawColumns(Effect* effect) {
  const std::int64_t v = RoundHalfEven(TweenValue(effect->mainTween));
  if (effect->items.empty()) return;
  PlayerState& player = PlayerOf(effect);
  const int first = std::max(0, static_cast<int>(RoundHalfEven(effect->items[0].x)));
  const int last = std::min(kGridColumns - 1, static_cast<int>(RoundHalfEven(effect->items[0].y)));
  for (int row = kTopRow; row <= kBottomRow; ++row) {
    for (int col = first; col <= last; ++col) {
      if (player.board[col][row].code != kCellEmpty) CellOffsetY(player, col, row) = v;
    }
  }
}

// Puts every cell of the item's columns back at rest, empty ones too: a row
// cleared while the columns were sunk leaves its emptied cells holding the
// offset of that moment, and the collapse of the cleared rows later moves
// other cells' pictures into them (offsets stay with the grid cells), which
// would then be drawn low or flattened for good.
void ResetColumns(Effect* effect) {
  if (effect->items.empty()) return;
  PlayerState& player = PlayerOf(effect);
  const int first = std::max(0, static_cast<int>(RoundHalfEven(effect->items[0].x)));
  const int last = std::min(kGridColumns - 1, static_cast<int>(RoundHalfEven(effect->items[0].y)));
  for (int row = kTopRow; row <= kBottomRow; ++row) {
    for (int col = first; col <= last; ++col) CellOffsetY(player, col, row) = 0;
  }
}

void StartRebound(Effect* squash) {
  Effect* effect = AppendEffect(kEffectRebound, DrawColumns, squash->arg, ResetColumns);
  effect->mainTween = StartTween("easeOutBounce", 20, -20, 200, effect);
  EffectItem item;
  if (!squash->items.empty()) {
    item.x = static_cast<float>(RoundHalfEven(squash->items[0].x));
    item.y = static_cast<float>(RoundHalfEven(squash->items[0].y));
  }
  effect->items.push_back(item);
}

// --- Garbage jolt ------------------------------------------------------------------

void DrawJolt(Effect* effect) {
  const std::int64_t v = RoundHalfEven(TweenValue(effect->mainTween));
  if (effect->items.empty()) return;
  PlayerState& player = PlayerOf(effect);
  EffectItem& item = effect->items[0];
  // Cells that hold another effect's offset do not follow this jolt.
  for (int col = 0; col < kWellColumns; ++col) {
    for (int row = kTopRow; row <= kBottomRow; ++row) {
      std::int64_t& offset = CellOffsetY(player, col, row);
      if (offset == item.value) offset = v;
    }
  }
  item.value = v;
}

void ResetJolt(Effect* effect) {
  PlayerState& player = PlayerOf(effect);
  for (int col = 0; col < kWellColumns; ++col) {
    for (int row = kTopRow; row <= kBottomRow; ++row) CellOffsetY(player, col, row) = 0;
  }
}

// --- Fall of a lost well -------------------------------------------------------------

void DrawDeath(Effect* effect) {
  WellY(PlayerOf(effect)) = RoundHalfEven(TweenValue(effect->mainTween));
}

}  // namespace

void StartHardDropEffect(PlayerState* player) {
  if (player == nullptr) return;
  int minX = 0;
  int maxX = 0;
  for (int i = 0; i < 4; ++i) {
    minX = std::min(minX, static_cast<int>(player->cells.x[i]));
    maxX = std::max(maxX, static_cast<int>(player->cells.x[i]));
  }
  StartHardDropEffect(player, player->pieceX + minX, player->pieceX + maxX, player->landingRow);
}

void StartHardDropEffect(PlayerState* player, int firstColumn, int lastColumn, int landingRow) {
  if (player == nullptr) return;
  Effect* effect = AppendEffect(kEffectHardDrop, DrawHardDrop, player, nullptr);
  effect->mainTween = StartTween("easeOutSine", 255, -254, 800, effect);
  effect->secondTween = StartTween("easeInQuad", 255, -254, 800, HoldOwner);
  const int k = lastColumn - firstColumn;
  const std::int64_t left = WellX(*player) + firstColumn * kCell;
  const std::int64_t top = WellY(*player) + (landingRow - 4) * kCell;
  const int count = (k + 1) * 3;
  effect->items.reserve(count + 2);
  for (int j = 0; j <= count; ++j) {
    EffectItem spark;
    spark.x = static_cast<float>(left + CosmeticRange(0, k * 25));
    spark.y = static_cast<float>(top - CosmeticRange(0, 100));
    spark.handle = (j % 2 == 1) ? EffectSprites[2] : EffectSprites[1];
    effect->items.push_back(spark);
  }
  EffectItem trail;
  trail.x = static_cast<float>(left);
  trail.y = static_cast<float>(top);
  trail.value = k;
  effect->items.push_back(trail);
  StartLandingSquashEffect(player, firstColumn, lastColumn);
  PlaySound(SoundFall);
}

void StartLandingSquashEffect(PlayerState* player, int firstColumn, int lastColumn) {
  if (player == nullptr) return;
  Effect* effect = AppendEffect(kEffectSquash, DrawColumns, player, StartRebound);
  effect->mainTween = StartTween("easeOutCubic", 0, 20, 100, effect);
  EffectItem item;
  item.x = static_cast<float>(firstColumn);
  item.y = static_cast<float>(lastColumn);
  effect->items.push_back(item);
}

void StartGarbageJoltEffect(PlayerState* player) {
  if (player == nullptr) return;
  Effect* effect = AppendEffect(kEffectJolt, DrawJolt, player, ResetJolt);
  effect->mainTween = StartTween("easeOutElastic", 20, -20, 300, effect);
  effect->items.push_back(EffectItem{});
  PlaySound(SoundDamage);
  PlaySound(CosmeticRange(0, 1) == 1 ? SoundDmg1 : SoundDmg2);
}

void StartDeathEffect(PlayerState* player) {
  if (player == nullptr) return;
  Effect* effect = AppendEffect(kEffectDeath, DrawDeath, player, nullptr);
  effect->mainTween =
      StartTween("easeInBack", static_cast<float>(WellY(*player)), 800, kFallAwayMs, effect);
  StopMusic();
  if (GameMode == kModeVersus) PlaySound(SoundDeath);
}

}  // namespace plodix
