// Moves, turns and the landing row of a falling piece.
#include "game/movement.h"

#include "rules_fixture.h"

namespace plodix {
namespace {

using Cells = std::vector<std::pair<int, int>>;

TEST_F(RulesTest, CanMoveTable) {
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
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    Place(Player1, c.id, c.x, c.y);
    for (auto [bx, by] : c.blocks) Block(Player1, bx, by);
    const Cells before = PieceCells(Player1);
    EXPECT_EQ(CanMove(Player1, c.direction), c.expected);
    EXPECT_EQ(PieceCells(Player1), before);
    EXPECT_EQ(SoundsPlayed(kMoveSound), c.expected ? 1 : 0);
    plat_.audio.events.clear();
  }
}

TEST_F(RulesTest, LandingRowFallsToTheStackAndKeepsThePiece) {
  Place(Player1, kPieceI, 4, 2);
  UpdateLandingRow(Player1);
  EXPECT_EQ(Player1.landingRow, 21);
  EXPECT_EQ(Player1.pieceY, 2);
  EXPECT_EQ(SoundsPlayed(kMoveSound), 1);  // one sound for the whole fall

  Block(Player1, 4, 15);
  UpdateLandingRow(Player1);
  EXPECT_EQ(Player1.landingRow, 13);

  // A resting piece: landing row is its own row and nothing sounds.
  Player1.pieceY = 13;
  plat_.audio.events.clear();
  UpdateLandingRow(Player1);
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

}  // namespace
}  // namespace plodix
