#include "game/queue.h"

#include <array>

#include "game/movement.h"

namespace plodix {

namespace {

// Brings a piece in with its spawn orientation.
void TakePiece(PlayerState& player, int pieceId) {
  player.pieceId = static_cast<std::uint8_t>(pieceId);
  player.flipState = 0;
  player.cells = kSpawnShapes[pieceId];
}

}  // namespace

void AppendBag(PlayerState& player, RuleRandom& random) {
  std::array<std::uint8_t, kPieceCount> bag = {0, 1, 2, 3, 4, 5, 6};
  RuleShuffle(random, bag);
  for (std::uint8_t id : bag) player.queue.push_back(id);
}

void SpawnNextPiece(PlayerState& player, const RuleFrame& frame) {
  // An empty queue (never after a new game) gets a bag rather than reading
  // past its end.
  if (player.queue.empty()) AppendBag(player, frame.match.random);
  if (player.queue.empty()) return;
  int id = player.queue.front();
  player.queue.pop_front();
  if (player.queue.size() == static_cast<std::size_t>(kBagRefillAt)) {
    AppendBag(player, frame.match.random);
  }
  if (id >= kPieceCount) id = 0;
  TakePiece(player, id);
  player.pieceX = kSpawnX;
  player.pieceY = kSpawnY;
  UpdateLandingRow(player, frame);
  player.holdUsed = 0;
  player.lockResets = 0;
  player.lockTimerAt = frame.now;
  if (player.shiftState == 1) {
    if (frame.match.handling == 1) {
      // Modern handling: the key still held moves the new piece once the
      // repeat delay has passed, as after a fresh press.
      player.repeatAt =
          static_cast<double>(player.lockTimerAt + frame.repeatDelay - frame.repeatInterval);
    } else {
      player.shiftState = 2;
    }
  }
}

int PulledInsideWalls(int pieceX, const PieceShape& cells) {
  for (int i = 0; i < 4; ++i) {
    const int c = pieceX + cells.x[i];
    if (c < 0) return pieceX + 1;
    if (c > kWellColumns - 1) return pieceX - 1;
  }
  return pieceX;
}

namespace {

// Modern handling: one hold per piece, and the piece brought in enters at
// the spawn position (refused, changing nothing, when it would lie on
// settled cells there).
bool HoldPieceModern(PlayerState& player, const RuleFrame& frame) {
  if (player.holdUsed) return false;
  int incoming = player.holdId;
  if (incoming < 0) incoming = player.queue.empty() ? -1 : player.queue.front();
  if (incoming < 0 || incoming >= kPieceCount) return false;
  if (!PieceFits(player.board, kSpawnShapes[incoming], kSpawnX, kSpawnY)) return false;
  if (player.holdId < 0) {
    player.holdId = static_cast<std::int8_t>(player.pieceId);
    SpawnNextPiece(player, frame);
  } else {
    const int held = player.holdId;
    player.holdId = static_cast<std::int8_t>(player.pieceId);
    TakePiece(player, held);
    player.pieceX = kSpawnX;
    player.pieceY = kSpawnY;
    player.lockResets = 0;
    player.lockTimerAt = frame.now;
    UpdateLandingRow(player, frame);
  }
  player.holdUsed = 1;
  return true;
}

}  // namespace

bool HoldPiece(PlayerState& player, const RuleFrame& frame) {
  if (frame.match.handling == 1) return HoldPieceModern(player, frame);
  // The brought-in piece is tried first: one that would lie on settled cells
  // or below the floor is refused and nothing changes, not even the queue.
  int incoming = player.holdId;
  if (incoming < 0) incoming = player.queue.empty() ? -1 : player.queue.front();
  if (incoming < 0 || incoming >= kPieceCount) return false;
  const PieceShape& shape = kSpawnShapes[incoming];
  if (!PieceFits(player.board, shape, PulledInsideWalls(player.pieceX, shape), player.pieceY)) {
    return false;
  }

  if (player.holdId < 0) {
    const std::int8_t x = player.pieceX;
    const std::int8_t y = player.pieceY;
    player.holdId = static_cast<std::int8_t>(player.pieceId);
    SpawnNextPiece(player, frame);
    player.pieceX = x;
    player.pieceY = y;
  } else {
    const int held = player.holdId;
    player.holdId = static_cast<std::int8_t>(player.pieceId);
    TakePiece(player, held);
  }
  player.pieceX = static_cast<std::int8_t>(PulledInsideWalls(player.pieceX, player.cells));
  UpdateLandingRow(player, frame);
  return true;
}

}  // namespace plodix
