// What the rules ask of the layers above them. A lock, a clear, an attack,
// rising garbage or a lost game also start animations, sounds and on-screen
// texts; the rules only call these hooks, and the effects layer installs them
// (InstallRuleHooks in effects/hud.h), so nothing in game/ includes effects/.
// An empty hook does nothing.
// Uses: game/player.h (PlayerState).
#pragma once

#include "game/player.h"

namespace plodix {

struct RuleHooks {
  // Rows were emptied: the clear animation, whose end calls
  // CollapseClearedRows.
  void (*lineClear)(PlayerState& player) = nullptr;
  // Four rows at once: the banner.
  void (*fourRowClear)(PlayerState& player) = nullptr;
  // An attack shot from x by dx (cancelled garbage or garbage sent).
  void (*attackShot)(PlayerState& player, int x, int dx) = nullptr;
  // Garbage rose into the player's well.
  void (*garbageJolt)(PlayerState& player) = nullptr;
  // A solo clear changed the line count, and the level when levelUp.
  void (*soloCounters)(PlayerState& player, bool levelUp) = nullptr;
  // The player lost: the game-over texts, menu selection and the fall of the
  // well.
  void (*gameOver)(PlayerState& loser) = nullptr;
};

// The installed hooks (wiring, not state: ResetAllState installs them again).
extern RuleHooks GameRuleHooks;

}  // namespace plodix
