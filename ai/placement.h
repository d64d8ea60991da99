// Where the computer player puts a piece: every placement of the falling
// piece and of the piece a hold would bring in that can be reached by key
// presses (turns where the piece stands, steps sideways, a drop, and one step
// sideways at the bottom before the piece settles), each scored on a copy of
// the well. Nothing here touches the real player record or plays a sound,
// and nothing allocates.
// Uses: game/player.h, game/movement.h (the move and turn rules).
#pragma once

#include <cstdint>

#include "game/player.h"

namespace plodix {

// One reachable placement and how to get there.
struct Placement {
  bool useHold = false;       // press hold first; the plan is for the piece it brings in
  std::uint8_t pieceId = 0;   // the piece being placed
  std::int8_t turns = 0;      // quarter turns: 1 or 2 clockwise, -1 one anticlockwise
  PieceShape cells = {};      // the cells once turned
  std::int8_t x = 0;          // pivot column before the drop
  std::int8_t slide = 0;      // -1 or 1: one step at the bottom, after a soft drop
  std::int8_t finalX = 0;     // where the piece settles
  std::int8_t finalY = 0;
  std::int8_t rowsCleared = 0;
  float score = 0;
};

// The heuristic's weights. A well is scored after the piece settles and
// full rows are gone; higher is better.
struct PlacementWeights {
  float holes = -7.5f;          // empty cells under a settled one
  float coveredCells = -0.6f;   // settled cells lying above holes
  float aggregateHeight = -0.35f;
  float bumpiness = -0.45f;     // height steps between neighbouring columns
  float rowTransitions = -0.55f;
  float columnTransitions = -1.2f;
  float deepWells = -0.9f;      // per row of a one-wide well deeper than two, beyond the first
  float highStack = -1.5f;      // per squared row of the tallest column above kHighRows
  float linesCleared = 1.8f;    // per row cleared
  float linesUnderPressure = 4.0f;  // per row cleared while garbage waits or the stack is high
  int highRows = 9;
};

constexpr int kMaxPlacements = 192;

// Working space of a search, owned by the caller and reused (the search
// copies the well into it).
struct PlacementSearch {
  PlayerState scratch;
  Placement found[kMaxPlacements];
  int count = 0;
  PlacementWeights weights;
};

// Fills search->found with every reachable placement of the player's falling
// piece from where it stands, and (when allowHold) of the piece a hold would
// bring in, sorted best first; answers the count. The player record is only
// read: its well, falling piece, hold, queue and waiting garbage.
int FindPlacements(const PlayerState& player, bool allowHold, PlacementSearch* search);

// Score of the player's well after the cells of a placement settle (used by
// the search; tests call it to compare wells).
float ScoreWell(const std::uint16_t rows[kGridRows], int rowsCleared, std::int64_t garbageIn,
                const PlacementWeights& weights);

}  // namespace plodix
