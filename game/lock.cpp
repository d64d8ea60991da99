#include "game/lock.h"

#include <algorithm>

#include "game/movement.h"
#include "game/versus.h"

namespace plodix {

namespace {

bool PieceOverlapsSettled(const PlayerState& player) {
  for (int i = 0; i < 4; ++i) {
    const int c = player.pieceX + player.cells.x[i];
    const int r = player.pieceY + player.cells.y[i];
    if (c < 0 || c >= kWellColumns || r < 0 || r >= kGridRows) continue;
    if (player.board[c][r].code != kCellEmpty) return true;
  }
  return false;
}

}  // namespace

void ShowGameOver(PlayerState& loser, const RuleFrame& frame) {
  Match& match = frame.match;
  match.gameOverMenuIndex = 0;
  match.gameState = kStateFrozen;
  match.fallAwayFrom = frame.now;
  const int index = frame.Index(loser);
  frame.Add(MatchEventKind::TopOut, index);
  if (match.gameMode == kModeVersus) frame.Add(MatchEventKind::Winner, 1 - index);
}

bool LockPiece(PlayerState& player, const RuleFrame& frame) {
  frame.Add(MatchEventKind::Lock, frame.Index(player), player.pieceY);
  ++player.piecesLocked;
  for (int i = 0; i < 4; ++i) {
    const int c = player.pieceX + player.cells.x[i];
    const int r = player.pieceY + player.cells.y[i];
    // A cell outside the grid (only possible above it) has nowhere to go.
    if (c < 0 || c >= kWellColumns || r < 0 || r >= kGridRows) continue;
    player.board[c][r].code = PieceCell(player.pieceId);
    if ((c == kTopOutColumnA || c == kTopOutColumnB) && r == kTopOutRow) {
      ShowGameOver(player, frame);
      return false;
    }
  }
  return true;
}

namespace {

bool RowEmpty(const PlayerState& player, int row) {
  for (int c = 0; c < kWellColumns; ++c) {
    if (player.board[c][row].code != kCellEmpty) return false;
  }
  return true;
}

}  // namespace

void ClearLines(PlayerState& player, const RuleFrame& frame) {
  Match& match = frame.match;
  const int index = frame.Index(player);
  // Gravity goes on during the clear animation, so a piece can lock before
  // the rows of the previous clear have collapsed. Those rows, as long as
  // they are still empty, stay listed so that one collapse closes them all.
  std::uint8_t pending[kGridRows];
  int pendingCount = 0;
  if (player.clearing) {
    for (std::uint8_t r : player.clearedRows) {
      if (r < kGridRows && pendingCount < kGridRows && RowEmpty(player, r)) {
        pending[pendingCount++] = r;
      }
    }
  }
  player.clearedRows.clear();
  for (int i = 0; i < 4; ++i) {
    const int r = player.pieceY + player.cells.y[i];
    if (r < 0 || r >= kGridRows) continue;
    if (std::find(player.clearedRows.begin(), player.clearedRows.end(), r) !=
        player.clearedRows.end()) {
      continue;
    }
    bool full = true;
    for (int c = 0; c < kWellColumns && full; ++c) full = player.board[c][r].code != kCellEmpty;
    if (!full) continue;
    for (int c = 0; c < kWellColumns; ++c) player.board[c][r].code = kCellEmpty;
    player.clearedRows.push_back(static_cast<std::uint8_t>(r));
  }
  const int n = static_cast<int>(player.clearedRows.size());
  for (int i = 0; i < pendingCount; ++i) player.clearedRows.push_back(pending[i]);
  if (n > 0) {
    player.lines += n;
    ++player.clearCounts[n];
    player.score += static_cast<std::int64_t>(player.level + 1) * kClearPoints[n];
    if (n == 4) frame.Add(MatchEventKind::FourRows, index, player.pieceY);
    if (match.gameMode == kModeSolo) {
      // The level counter stops at its largest value instead of wrapping.
      const bool levelUp = player.lines / kLinesPerLevel > player.level && player.level < 255;
      if (levelUp) {
        ++player.level;
        match.fallInterval1 -= kLevelSpeedUp;
      }
      frame.Add(MatchEventKind::SoloCounters, index, levelUp ? 1 : 0);
    } else {
      AttackStep(player, n, frame);
    }
    std::sort(player.clearedRows.begin(), player.clearedRows.end(),
              [](std::uint8_t a, std::uint8_t b) { return a > b; });
    // The rows go with the event: shown later (an online game shows a frame
    // once it is confirmed, over a match that may have moved on), the bars
    // are still where the rows were.
    std::int32_t rows = 0;
    for (std::uint8_t r : player.clearedRows) rows |= std::int32_t{1} << r;
    frame.Add(MatchEventKind::RowsCleared, index, n, rows);
    // The rows collapse once this wait runs out; a well keeps a few waits at
    // once (a fast piece can lock again before the last rows closed), and
    // with no slot free the waits already running close these rows too.
    for (std::int64_t& from : match.collapseFrom[index]) {
      if (from < 0) {
        from = frame.now;
        break;
      }
    }
    player.clearing = 1;
  } else {
    std::sort(player.clearedRows.begin(), player.clearedRows.end(),
              [](std::uint8_t a, std::uint8_t b) { return a > b; });
    if (player.garbageIn != 0) RaiseGarbage(player, frame);
    player.comboBonus = 0;
  }
}

void CollapseClearedRows(PlayerState& player, const RuleFrame& frame) {
  // clearedRows is bottom first; each run of adjacent rows moves everything
  // above it down by its length, runs below having already moved it. Only a
  // pending collapse moves rows, and only rows still empty close: a second
  // call for the same rows, or a row that has since received cells, must not
  // drop settled cells.
  if (player.clearing) {
    std::uint8_t rows[kGridRows];
    int count = 0;
    for (std::uint8_t r : player.clearedRows) {
      if (r < kGridRows && count < kGridRows && RowEmpty(player, r)) rows[count++] = r;
    }
    int movedBelow = 0;
    int i = 0;
    while (i < count) {
      int j = i + 1;
      while (j < count && rows[j] + 1 == rows[j - 1]) ++j;
      const int k = j - i;
      const int b = rows[i] + movedBelow;
      if (b < kGridRows && k <= b + 1) {
        for (int t = b; t >= k; --t) {
          for (int c = 0; c < kWellColumns; ++c) {
            player.board[c][t] = player.board[c][t - k];
          }
        }
        for (int t = 0; t < k; ++t) {
          for (int c = 0; c < kWellColumns; ++c) player.board[c][t].code = kCellEmpty;
        }
      }
      movedBelow += k;
      i = j;
    }
  }
  player.clearing = 0;
  // A piece that fell into the gaps meanwhile would now share cells with the
  // settled ones that moved down: lift it row by row until it is free.
  for (int lifts = 0; lifts < kGridRows + 4 && PieceOverlapsSettled(player); ++lifts) {
    --player.pieceY;
  }
  frame.Add(MatchEventKind::RowsCollapsed, frame.Index(player));
  UpdateLandingRow(player, frame);
}

void NoteFall(PlayerState& player, std::int64_t now) {
  if (player.lockResets < kMaxLockResets) player.lockTimerAt = now;
}

void NoteMoveOrTurn(PlayerState& player, std::int64_t now, bool wasResting) {
  if (player.lockResets >= kMaxLockResets) return;
  if (wasResting) {
    ++player.lockResets;
    player.lockTimerAt = now;
  } else if (!PieceFits(player, kMoveDown)) {
    player.lockTimerAt = now;  // came to rest under an overhang
  }
}

bool LockDelayOver(const PlayerState& player, std::int64_t now) {
  return !PieceFits(player, kMoveDown) && now - player.lockTimerAt >= kLockDelay;
}

}  // namespace plodix
