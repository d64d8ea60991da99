// The computer player's placement search on small fixed wells.
#include <gtest/gtest.h>

#include <set>

#include "ai/placement.h"
#include "game/movement.h"
#include "game/rules_fixture.h"

namespace plodix {
namespace {

class PlacementTest : public RulesTest {
 protected:
  PlacementSearch search;

  // Follows a placement's presses with the rules (turns and steps where the
  // piece stands, the drop, the step at the bottom, the drop again) on a
  // copy of the player: where the piece comes to rest, or nothing when a
  // press would be refused.
  static bool Follow(const PlayerState& from, const Placement& p, int* x, int* y) {
    PlayerState s;
    s.board = from.board;
    s.pieceId = from.pieceId;
    s.cells = from.cells;
    s.pieceX = from.pieceX;
    s.pieceY = from.pieceY;
    s.flipState = from.flipState;
    if (p.useHold) {
      s.pieceId = p.pieceId;
      s.cells = kSpawnShapes[p.pieceId];
      s.flipState = 0;
    }
    const int presses = p.turns < 0 ? 1 : p.turns;
    for (int k = 0; k < presses; ++k) {
      if (!CanRotate(s, p.turns < 0 ? 0 : 1)) return false;
      RotatePiece(p.turns < 0 ? 0 : 1, s);
    }
    while (s.pieceX != p.x) {
      const int dir = s.pieceX < p.x ? kMoveRight : kMoveLeft;
      if (!PieceFits(s, dir)) return false;
      s.pieceX = static_cast<std::int8_t>(s.pieceX + (dir == kMoveRight ? 1 : -1));
    }
    while (PieceFits(s, kMoveDown)) ++s.pieceY;
    if (p.slide != 0) {
      const int dir = p.slide < 0 ? kMoveLeft : kMoveRight;
      if (!PieceFits(s, dir)) return false;
      s.pieceX = static_cast<std::int8_t>(s.pieceX + p.slide);
      while (PieceFits(s, kMoveDown)) ++s.pieceY;
    }
    *x = s.pieceX;
    *y = s.pieceY;
    return true;
  }
};

TEST_F(PlacementTest, FindsTheOnlyClearingSpot) {
  struct Case {
    int piece, gapColumn, rows;
  };
  // Four rows with a one-wide gap take a standing I; two rows with a
  // two-wide gap take an O.
  for (const Case& c : {Case{kPieceI, 7, 4}, Case{kPieceI, 0, 4}, Case{kPieceI, 9, 4},
                        Case{kPieceO, 3, 2}}) {
    SCOPED_TRACE(c.gapColumn);
    SetUp();
    for (int r = kFloorRow - c.rows + 1; r <= kFloorRow; ++r) {
      if (c.piece == kPieceO)
        FillRow(Player1, r, {c.gapColumn, c.gapColumn + 1});
      else
        FillRow(Player1, r, {c.gapColumn});
    }
    Place(Player1, c.piece, kSpawnX, kSpawnY);
    ASSERT_GT(FindPlacements(Player1, false, &search), 0);
    const Placement& best = search.found[0];
    EXPECT_EQ(best.rowsCleared, c.rows);
    EXPECT_FALSE(best.useHold);
  }
}

TEST_F(PlacementTest, HoldsWhenTheHeldPieceFitsBetter) {
  for (int r = kFloorRow - 3; r <= kFloorRow; ++r) FillRow(Player1, r, {5});
  Place(Player1, kPieceO, kSpawnX, kSpawnY);
  for (const int held : {-1, static_cast<int>(kPieceI)}) {
    Player1.holdId = static_cast<std::int8_t>(held);
    Player1.queue = {held < 0 ? kPieceI : kPieceZ, kPieceT};
    ASSERT_GT(FindPlacements(Player1, true, &search), 0);
    EXPECT_TRUE(search.found[0].useHold) << held;
    EXPECT_EQ(search.found[0].pieceId, kPieceI);
    EXPECT_EQ(search.found[0].rowsCleared, 4);
    // Not allowed to hold: the O's own best.
    ASSERT_GT(FindPlacements(Player1, false, &search), 0);
    EXPECT_FALSE(search.found[0].useHold);
  }
}

TEST_F(PlacementTest, EveryPlacementIsReachableAndNoneEntersASealedPocket) {
  // A bumpy well with a sealed pocket at the bottom left (columns 0-1 of
  // rows 21-22 under a roof in row 20) and an overhang on the right whose
  // cell (8, 22) is open only from the side.
  for (int c = 2; c < kWellColumns; ++c) Block(Player1, c, 22);
  Block(Player1, 0, 20);
  Block(Player1, 1, 20);
  Block(Player1, 2, 21);
  Block(Player1, 2, 20);
  for (int r = 17; r <= 21; ++r) Block(Player1, 5, r);
  Player1.board[8][22].code = kCellEmpty;
  Block(Player1, 8, 21);
  Block(Player1, 9, 21);
  for (int id = 0; id < kPieceCount; ++id) {
    SCOPED_TRACE(id);
    Place(Player1, id, kSpawnX, kSpawnY);
    Player1.holdId = static_cast<std::int8_t>((id + 1) % kPieceCount);
    const int n = FindPlacements(Player1, true, &search);
    ASSERT_GT(n, 4);
    std::set<std::pair<int, int>> places;
    for (int i = 0; i < n; ++i) {
      const Placement& p = search.found[i];
      int x = 0, y = 0;
      ASSERT_TRUE(Follow(Player1, p, &x, &y)) << i;
      EXPECT_EQ(x, p.finalX);
      EXPECT_EQ(y, p.finalY);
      for (int k = 0; k < 4; ++k) {
        const int c = p.finalX + p.cells.x[k];
        const int r = p.finalY + p.cells.y[k];
        EXPECT_FALSE(c <= 1 && r >= 21) << "inside the sealed pocket";
        EXPECT_EQ(Player1.board[c][r].code, kCellEmpty);
      }
    }
    // Scored best first.
    for (int i = 1; i < n; ++i) EXPECT_GE(search.found[i - 1].score, search.found[i].score);
  }
}

}  // namespace
}  // namespace plodix
