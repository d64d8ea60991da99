// Effects: short tween-driven animations of the game screen (line-clear bars,
// the four-row banner, attack shots, hard-drop sparks, the squash and rebound
// of the columns, the garbage jolt, the fall of a lost well and the start
// countdown). Every effect lives in EffectList; once per frame the game draws
// them all and then reaps those whose main tween has ended, running their
// finish procedures, which chain the next effect or put cells back at rest.
// No effect changes the game: the rules' own timers decide when rows
// collapse, play starts and the game-over menu opens.
// Uses: tween (each effect's tweens), font (banner texts), game (the player
// records an effect shows), media (sprites, fonts, sounds), scene, platform
// (random, audio).
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "game/player.h"
#include "platform/rounding.h"  // RoundHalfEven, used by every effect

namespace plodix {

struct Tween;
struct TextObject;

// Per-effect data: a screen position or a column range, and a count, a pixel
// offset or (in handle) a sprite or text object, depending on the effect.
struct EffectItem {
  float x = 0;
  float y = 0;
  std::int64_t value = 0;
  void* handle = nullptr;
};

struct Effect;
using EffectProc = void (*)(Effect* effect);

struct Effect {
  Tween* mainTween = nullptr;    // owned by this effect; its end ends the effect
  Tween* secondTween = nullptr;  // optional; never owned by this effect
  EffectProc draw = nullptr;     // called once per frame while the effect lives
  void* arg = nullptr;           // usually the PlayerState; null for the countdown
  EffectProc finish = nullptr;   // called once when the effect is removed
  std::vector<EffectItem> items;
  int kind = 0;              // EffectKind, for the state dump and tests
  std::uint64_t serial = 0;  // start order; effects started while reaping are left alone
};

// What an effect shows (used by the state dump and tests).
enum EffectKind : int {
  kEffectLineClear = 1,
  kEffectBanner,
  kEffectAttackShot,
  kEffectHardDrop,
  kEffectSquash,
  kEffectRebound,
  kEffectJolt,
  kEffectDeath,
  kEffectReady,
  kEffectGo,
};
const char* EffectKindName(int kind);

// The state of this layer, in one record owned by it (TheEffects).
struct EffectsState {
  std::list<Effect> list;  // the live effects in start order; elements never move
  std::uint64_t nextSerial = 1;
  // Bumped by ClearEffects so a reaping pass notices that a finish procedure
  // emptied the list under it.
  std::uint64_t clearCount = 0;
  // The menu list's selection (effects/menu_list.h), shared by all lists.
  std::int64_t menuSelection = 0;
  std::int64_t menuPreviousSelection = 0;
  // Drawing offsets of the settled cells of each well (the squash, rebound
  // and jolt move them), [well][column][row]; 0 at rest. They belong to the
  // grid positions, never to the game's record.
  std::int64_t cellOffsetY[2][kGridColumns][kGridRows] = {};
  // Each well's score text (effects/hud.h) and the score it shows (-1
  // before one is built).
  TextObject* scoreText[2] = {};
  std::int64_t scoreShown[2] = {-1, -1};
  // Where each well is drawn (its top-left corner on the screen), set up by
  // the game screen at each new game; the fall of a lost well moves it down.
  std::int64_t wellX[2] = {};
  std::int64_t wellY[2] = {};
  // A line shown centred over the whole game picture (an online game
  // waiting for the other side); empty for none. A new game starts without.
  std::u16string notice;
};
extern EffectsState TheEffects;

// 0 for player 1's well, 1 for player 2's.
int WellIndex(const PlayerState& player);
// The drawing offset of a settled cell of the player's well.
inline std::int64_t& CellOffsetY(const PlayerState& player, int column, int row) {
  return TheEffects.cellOffsetY[WellIndex(player)][column][row];
}

// Where the player's well is drawn.
inline std::int64_t& WellX(const PlayerState& player) {
  return TheEffects.wellX[WellIndex(player)];
}
inline std::int64_t& WellY(const PlayerState& player) {
  return TheEffects.wellY[WellIndex(player)];
}

// The live effects in start order. Elements never move.
inline std::list<Effect>& EffectList = TheEffects.list;

// Appends an effect with its procedures (the starters then start its tweens
// and add its items).
Effect* AppendEffect(int kind, EffectProc draw, void* arg, EffectProc finish);


// Every effect draws itself, in list order.
void DrawEffects();
// Removes the effects whose main tween ended (queued in FinishedOwners),
// running their finish procedures, then empties the queue.
void ReapFinishedEffects();
void PauseEffects();
void ResumeEffects();
// Removes every effect without running finish procedures, empties
// FinishedOwners, puts every cell offset back at rest and takes the notice
// away.
void ClearEffects();
// Back to the start-up state: ClearEffects, and the start order counted
// from 1 again.
void ResetEffects();

// Line-clear bars over the player's clearedRows.
void StartLineClearEffect(PlayerState* player);
// The same for the rows given (bit r for row r) rather than the player's
// clearedRows.
void StartLineClearEffect(PlayerState* player, std::uint32_t rows);
// The rainbow banner of a four-row clear.
void StartKvadexBannerEffect(PlayerState* player);
// The shot that flies from x by dx towards the top of the screen.
void StartAttackShotEffect(PlayerState* player, int x, int dx);
// Sparks and trail of a hard drop, plus the squash of the columns below:
// the piece's columns firstColumn..lastColumn, landed at landingRow (the
// first form reads them from the falling piece).
void StartHardDropEffect(PlayerState* player);
void StartHardDropEffect(PlayerState* player, int firstColumn, int lastColumn, int landingRow);
// The well's columns firstColumn..lastColumn sink; the rebound follows.
void StartLandingSquashEffect(PlayerState* player, int firstColumn, int lastColumn);
// The whole well jumps when garbage rises.
void StartGarbageJoltEffect(PlayerState* player);
// A lost well falls off the screen (the game-over menu opens when the
// rules' fall ends).
void StartDeathEffect(PlayerState* player);
// "READY ?" while the rules count down.
void StartCountdownEffect();
// "GO !" once play runs, and the music.
void StartGoEffect();

// The same starters for callers holding a reference.
inline void StartLineClearEffect(PlayerState& p) { StartLineClearEffect(&p); }
inline void StartKvadexBannerEffect(PlayerState& p) { StartKvadexBannerEffect(&p); }
inline void StartAttackShotEffect(PlayerState& p, int x, int dx) {
  StartAttackShotEffect(&p, x, dx);
}
inline void StartHardDropEffect(PlayerState& p) { StartHardDropEffect(&p); }
inline void StartGarbageJoltEffect(PlayerState& p) { StartGarbageJoltEffect(&p); }
inline void StartDeathEffect(PlayerState& p) { StartDeathEffect(&p); }

}  // namespace plodix
