// Moves, turns and the landing row of a falling piece.
#include "game/movement.h"

#include <random>

#include "rules_fixture.h"

namespace plodix {
namespace {

using Cells = std::vector<std::pair<int, int>>;

TEST_F(RulesTest, PieceFitsTable) {
  struct Case {
    const char* name;
    int id, x, y;
    std::vector<std::pair<int, int>> blocks;
    int direction;
    bool expected;
  };
  const Case cases[] = {
      {"upright I at column 0 left", kPieceI, 0, 10, {}, kMoveLeft, false},
      {"upright I at column 9 right", kPieceI, 9, 10, {}, kMoveRight, false},
      {"J at column 1 left: cell 2 is at column 0", kPieceJ, 0, 10, {}, kMoveLeft, false},
      {"T left beside a block", kPieceT, 4, 10, {{2, 10}}, kMoveLeft, false},
      {"T right beside the point's block", kPieceT, 4, 10, {{5, 9}}, kMoveRight, false},
      {"T right with the block one further", kPieceT, 4, 10, {{6, 9}}, kMoveRight, true},
      {"I resting on the floor", kPieceI, 4, 21, {}, kMoveDown, false},
      {"I one row above the floor", kPieceI, 4, 20, {}, kMoveDown, true},
      {"O resting on a block", kPieceO, 4, 10, {{5, 11}}, kMoveDown, false},
      {"cells above the grid are ignored", kPieceI, 4, 0, {{4, 0}}, kMoveLeft, true},
      {"cells above the grid fall freely", kPieceI, 4, 0, {}, kMoveDown, true},
      {"a cell coming down from above the grid onto a block", kPieceJ, 4, 0, {{5, 0}}, kMoveDown,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    Place(Player1, c.id, c.x, c.y);
    for (auto [bx, by] : c.blocks) Block(Player1, bx, by);
    const Cells before = PieceCells(Player1);
    EXPECT_EQ(PieceFits(Player1, c.direction), c.expected);
    EXPECT_EQ(PieceCells(Player1), before);
  }
}

TEST_F(RulesTest, LandingRowFallsToTheStackAndKeepsThePiece) {
  Place(Player1, kPieceI, 4, 2);
  UpdateLandingRow(Player1, F());
  EXPECT_EQ(Player1.landingRow, 21);
  EXPECT_EQ(Player1.pieceY, 2);
  EXPECT_EQ(SoundsPlayed(kMoveSound), 1);  // one sound for the whole fall

  Block(Player1, 4, 15);
  UpdateLandingRow(Player1, F());
  EXPECT_EQ(Player1.landingRow, 13);

  // A resting piece: landing row is its own row and nothing sounds.
  Player1.pieceY = 13;
  Show();
  plat_.audio.events.clear();
  UpdateLandingRow(Player1, F());
  EXPECT_EQ(Player1.landingRow, 13);
  EXPECT_EQ(SoundsPlayed(kMoveSound), 0);
}

TEST_F(RulesTest, UprightIBesideAWallTurnsAndIsPushedBackIn) {
  struct Case {
    int x, clockwise;
    Cells expected;
    int pivot;
  };
  const Case cases[] = {
      {9, 1, {{6, 10}, {7, 10}, {8, 10}, {9, 10}}, 7},
      {0, 1, {{0, 10}, {1, 10}, {2, 10}, {3, 10}}, 1},
      {9, 0, {{6, 10}, {7, 10}, {8, 10}, {9, 10}}, 7},  // I flips clockwise first anyway
  };
  for (const Case& c : cases) {
    Place(Player1, kPieceI, c.x, 10);
    ASSERT_TRUE(CanRotate(Player1, c.clockwise));
    RotatePiece(c.clockwise, Player1);
    EXPECT_EQ(PieceCells(Player1), c.expected);
    EXPECT_EQ(Player1.pieceX, c.pivot);
    EXPECT_EQ(Player1.flipState, 1);
  }
}

TEST_F(RulesTest, TurnsRefused) {
  struct Case {
    const char* name;
    int id, x, y, clockwise;
    std::vector<std::pair<int, int>> blocks;
  };
  const Case cases[] = {
      {"O never turns", kPieceO, 4, 10, 1, {}},
      {"T on the floor row would reach row 23", kPieceT, 4, 22, 1, {}},
      {"a turned cell on a block", kPieceT, 4, 10, 1, {{4, 11}}},
      // Next to the wall the shifted position counts too: the I turned at
      // column 9 lies on columns 6 to 9, and column 6 is taken.
      {"wall turn onto a settled cell after the shift", kPieceI, 9, 10, 1, {{6, 10}}},
      {"wall turn at column 0 onto a settled cell", kPieceI, 0, 10, 1, {{3, 10}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    Place(Player1, c.id, c.x, c.y);
    for (auto [bx, by] : c.blocks) Block(Player1, bx, by);
    EXPECT_FALSE(CanRotate(Player1, c.clockwise));
  }
  // A lying I on the floor row cannot stand up: its lowest cell would be in
  // row 23, free as it is.
  SetUp();
  Place(Player1, kPieceI, 4, 22);
  RotatePiece(1, Player1);
  EXPECT_FALSE(CanRotate(Player1, 1));
  // Control: the same wall turn with the cell beyond the shifted piece free.
  SetUp();
  Place(Player1, kPieceI, 9, 10);
  Block(Player1, 5, 10);
  EXPECT_TRUE(CanRotate(Player1, 1));
}

TEST_F(RulesTest, TurnsHighInTheWellAreAllowed) {
  // Cells in the hidden rows, even above the grid, do not stop a turn.
  Place(Player1, kPieceT, 4, 0);
  EXPECT_TRUE(CanRotate(Player1, 0));
  Place(Player1, kPieceI, 4, 1);
  EXPECT_TRUE(CanRotate(Player1, 1));
}

TEST_F(RulesTest, ISAndZFlipBetweenTwoOrientationsWhicheverButton) {
  for (int id : {kPieceI, kPieceS, kPieceZ}) {
    for (int button : {0, 1}) {
      SCOPED_TRACE(testing::Message() << "piece " << id << " button " << button);
      Place(Player1, id, 4, 10);
      const Cells spawn = PieceCells(Player1);
      ASSERT_TRUE(CanRotate(Player1, button));
      RotatePiece(button, Player1);
      // The first turn is clockwise: (x, y) -> (-y, x).
      Cells turned;
      for (int i = 0; i < 4; ++i)
        turned.push_back({4 - kSpawnShapes[id].y[i], 10 + kSpawnShapes[id].x[i]});
      std::sort(turned.begin(), turned.end());
      EXPECT_EQ(PieceCells(Player1), turned);
      ASSERT_TRUE(CanRotate(Player1, button));
      RotatePiece(button, Player1);
      EXPECT_EQ(PieceCells(Player1), spawn);
      EXPECT_EQ(Player1.flipState, 0);
    }
  }
}

TEST_F(RulesTest, JLTTurnThroughFourOrientationsByButton) {
  for (int id : {kPieceJ, kPieceL, kPieceT}) {
    SCOPED_TRACE(id);
    Place(Player1, id, 4, 10);
    const Cells spawn = PieceCells(Player1);
    std::vector<Cells> seen{spawn};
    for (int turn = 0; turn < 4; ++turn) {
      ASSERT_TRUE(CanRotate(Player1, 1));
      RotatePiece(1, Player1);
      seen.push_back(PieceCells(Player1));
    }
    EXPECT_EQ(seen[4], spawn);
    for (int a = 0; a < 4; ++a)
      for (int b = a + 1; b < 4; ++b) EXPECT_NE(seen[a], seen[b]);
    RotatePiece(1, Player1);
    RotatePiece(0, Player1);
    EXPECT_EQ(PieceCells(Player1), spawn);
  }
  // A T pointing up turns clockwise to point right.
  Place(Player1, kPieceT, 4, 10);
  RotatePiece(1, Player1);
  EXPECT_EQ(PieceCells(Player1), (Cells{{4, 9}, {4, 10}, {4, 11}, {5, 10}}));
}

// Modern handling's step-aside turns: every cell of the position taken stays
// in the grid, on free cells, so nothing is lost when the piece locks.
TEST_F(RulesTest, StepAsideTurnKeepsEveryCellInTheWell) {
  // Column 1 filled on rows 3-22, a lying I over columns 0-3 of row 2: the
  // upright I is refused at column 1, one row up would lift a cell above the
  // grid, so it stands in column 0 instead.
  for (int row = 3; row <= kFloorRow; ++row) Block(Player1, 1, row);
  Place(Player1, kPieceI, 1, 2);
  RotatePiece(1, Player1);
  ASSERT_EQ(PieceCells(Player1), (Cells{{0, 2}, {1, 2}, {2, 2}, {3, 2}}));
  ASSERT_FALSE(CanRotate(Player1, 1));
  ASSERT_TRUE(TurnWithKicks(1, Player1));
  EXPECT_EQ(PieceCells(Player1), (Cells{{0, 0}, {0, 1}, {0, 2}, {0, 3}}));
  // Stepped up to row 1, the lying I would stand with a cell in row -1: the
  // designed turn is not taken under modern handling, a step aside is.
  SetUp();
  Place(Player1, kPieceI, 4, 1);
  RotatePiece(1, Player1);
  EXPECT_TRUE(CanRotate(Player1, 1));
  EXPECT_FALSE(TurnStaysInGrid(1, Player1));
  Place(Player1, kPieceI, 4, 2);
  RotatePiece(1, Player1);
  EXPECT_TRUE(TurnStaysInGrid(1, Player1));

  // Seeded random wells, pieces and turns near the top and everywhere: a
  // turn taken never leaves a cell outside the well or on a settled cell,
  // and a turn refused changes nothing.
  std::mt19937 random(20261217);
  int steppedAside = 0, nearTheTop = 0;
  for (int trial = 0; trial < 20000; ++trial) {
    SetUp();
    const int top = static_cast<int>(random() % kGridRows);
    const int fill = 30 + static_cast<int>(random() % 50);
    for (int row = top; row <= kFloorRow; ++row) {
      for (int col = 0; col < kWellColumns; ++col) {
        if (static_cast<int>(random() % 100) < fill) Block(Player1, col, row);
      }
    }
    const int id = static_cast<int>(random() % kPieceO);  // the O never turns
    Place(Player1, id, static_cast<int>(random() % kWellColumns),
          static_cast<int>(random() % (trial % 2 ? 6 : kGridRows)));
    for (int turns = static_cast<int>(random() % 4); turns > 0; --turns) RotatePiece(1, Player1);
    // The falling piece lies on free cells inside the well.
    const Cells piece = PieceCells(Player1);
    if (piece.front().first < 0 || piece.back().first >= kWellColumns) continue;
    bool inside = true;
    for (const auto& [col, row] : piece) inside = inside && row >= 0 && row <= kFloorRow;
    if (!inside) continue;
    for (const auto& [col, row] : piece) Player1.board[col][row].code = kCellEmpty;
    const int clockwise = static_cast<int>(random() % 2);
    const Cells before = PieceCells(Player1);
    if (CanRotate(Player1, clockwise) && TurnStaysInGrid(clockwise, Player1)) continue;
    if (!TurnWithKicks(clockwise, Player1)) {
      EXPECT_EQ(PieceCells(Player1), before) << "trial " << trial;
      continue;
    }
    ++steppedAside;
    for (const auto& [col, row] : PieceCells(Player1)) {
      nearTheTop += row == 0;
      ASSERT_TRUE(col >= 0 && col < kWellColumns && row >= 0 && row <= kFloorRow)
          << "trial " << trial << ": cell (" << col << ", " << row << ")";
      ASSERT_EQ(Player1.board[col][row].code, kCellEmpty) << "trial " << trial;
    }
  }
  // The table reaches the cases that matter: turns stepping aside, some of
  // them at the top row.
  EXPECT_GT(steppedAside, 1000);
  EXPECT_GT(nearTheTop, 50);
}

}  // namespace
}  // namespace plodix
