// The computer player: an action feed that plays each side whose kind is one
// of the computer's levels. It looks at what a person at the screen sees
// (its well, the falling piece, the hold box, the five coming pieces, the
// waiting garbage), chooses a placement (ai/placement.h) and then presses
// and releases keys in that side's actions, frame by frame, at the pace of
// its level; the rules move the piece as they would for a person.
// Uses: game (player records, kinds, feeds), ai/placement.h.
#pragma once

#include <cstdint>

#include "ai/placement.h"
#include "game/action_feed.h"
#include "game/player_kind.h"

namespace plodix {

// How a level plays. All levels see and search the same; they differ in how
// fast they press, how long they think and how often they choose worse.
struct ComputerLevel {
  int pressFrames;     // frames a key is held
  int releaseFrames;   // frames between presses
  int thinkFrames;     // frames from a new piece to the first press
  int mistakePercent;  // chance of taking one of the next-best placements
  int mistakeSpread;   // how many of the next-best may be taken
  bool slides;         // uses a step at the bottom
};
const ComputerLevel& LevelOf(PlayerKind kind);

// One side's plan and key state.
class ComputerBrain {
 public:
  // Sets the brain up for a new game; seed makes its deliberate mistakes
  // differ between games.
  void Reset(std::uint64_t seed);
  // One frame: writes the keys held in this frame for the player into *out
  // (only the play keys; the caller keeps the menu key).
  void Step(const PlayerState& player, const ComputerLevel& level, ActionRecord* out);
  // The search's working space and last choice (tests, benchmarks).
  PlacementSearch& search() { return search_; }
  const Placement& target() const { return target_; }
  int planned() const { return planned_; }

 private:
  enum class Phase { kThinking, kActing, kDropped };
  void Plan(const PlayerState& player, const ComputerLevel& level, bool allowHold);
  void Press(GameAction action, const ComputerLevel& level);
  std::uint32_t NextRandom();

  PlacementSearch search_;
  Placement target_;
  Phase phase_ = Phase::kDropped;
  int settledCells_ = -1;
  int thinkLeft_ = 0;
  int pressLeft_ = 0;
  int releaseLeft_ = 0;
  ActionRecord pressed_;
  bool held_ = false;
  bool slid_ = false;
  int replans_ = 0;
  int planned_ = 0;
  // What the last press should have changed.
  GameAction lastAction_ = GameAction::Menu;
  PieceShape lastCells_ = {};
  std::int8_t lastX_ = 0;
  std::uint64_t random_ = 1;
};

// The feed: plays Player1 and/or Player2 while PlayerKinds names a level for
// them. While the game is not being played (countdown, pause, game over) it
// leaves the actions as read, so a person can use the menus.
class ComputerPlayers : public ActionFeed {
 public:
  void OnNewGame() override;
  void OnFrame(std::int64_t nowMs, FrameActions& actions) override;
  ComputerBrain& brain(int side) { return brains_[side]; }

 private:
  ComputerBrain brains_[2];
  std::uint64_t games_ = 0;
};

// The game's computer players (installed by the app as a source feed).
ComputerPlayers& TheComputerPlayers();

}  // namespace plodix
