/*
 * Turns a clearing lock's rows into an attack value, which first cancels garbage waiting against
 * the clearer, with any excess added to the opponent's waiting count. Raising garbage later moves
 * part of that count into the well as bottom rows, each with one hole.
 */
#include "game/versus.h"

#include <algorithm>
#include <cmath>

#include "game/lock.h"

namespace plodix {

// Example: 2 rows with comboBonus 0.5 give floor(2 * 1.5) = 3.
std::int64_t AttackValue(int rows, float comboBonus) {
  return static_cast<std::int64_t>(
      std::floor(static_cast<double>(rows) * (1.0 + static_cast<double>(comboBonus))));
}

void AttackStep(PlayerState& player, int rows, const RuleFrame& frame) {
  PlayerState& opponent = Opponent(frame.match, player);
  const int index = frame.Index(player);
  const std::int64_t a = AttackValue(rows, player.comboBonus);
  // With garbage waiting, the value only cancels it; an excess spills into attackOut. Example:
  // garbageIn 2 and value 3 give garbageIn 0 and attackOut 1.
  if (player.garbageIn != 0) {
    player.garbageIn -= a;
    frame.Add(MatchEventKind::AttackShot, index, 0);
    if (player.garbageIn < 0) {
      player.attackOut += -player.garbageIn;
      player.garbageIn = 0;
    }
  } else {
    player.attackOut += a;
  }
  // attackOut is emptied into the opponent's count on each step.
  if (player.attackOut != 0) {
    opponent.garbageIn += player.attackOut;
    player.attackOut = 0;
    frame.Add(MatchEventKind::AttackShot, index, 1);
  }
  // The bonus grows on every clearing step, even one that only cancelled.
  player.comboBonus += kComboStep;
}

void RaiseGarbage(PlayerState& player, const RuleFrame& frame) {
  const int k =
      static_cast<int>(player.garbageIn < kMaxGarbageRise ? player.garbageIn : kMaxGarbageRise);
  if (k <= 0) return;
  bool pushedOut = false;
  // Counted before the shift: blocks in the top k visible rows are the ones pushed out.
  for (int t = kFirstVisibleRow; t < kFirstVisibleRow + k; ++t) {
    for (int j = 0; j < kWellColumns; ++j) pushedOut |= player.board[j][t].code != kCellEmpty;
  }
  for (int t = kFirstVisibleRow; t < kGridRows; ++t) {
    // Rows keep the row k below them; the bottom k become garbage.
    if (t + k <= kFloorRow) {
      for (int j = 0; j < kWellColumns; ++j)
        player.board[j][t] = player.board[j][t + k];
    } else {
      // A fresh hole is drawn for each garbage row.
      const int hole = RuleRange(frame.match.random, 0, kWellColumns - 1);
      for (int j = 0; j < kWellColumns; ++j) {
        player.board[j][t].code = j == hole ? kCellEmpty : kCellGarbage;
      }
    }
  }
  // Rows of a clear still waiting to collapse have moved up with the well.
  if (player.clearing) {
    auto& rows = player.clearedRows;
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [k](std::uint8_t r) { return r < kFirstVisibleRow + k; }),
               rows.end());
    // Example: k 2 moves a cleared row 20 to 18.
    for (auto& r : rows) r = static_cast<std::uint8_t>(r - k);
  }
  frame.Add(MatchEventKind::GarbageRisen, frame.Index(player), k);
  player.garbageIn -= k;
  if (pushedOut) ShowGameOver(player, frame);
}

}  // namespace plodix
