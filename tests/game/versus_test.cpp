// Versus attacks, cancelling and rising garbage.
#include "game/versus.h"

#include "game/lock.h"
#include "rules_fixture.h"
#include "tween/tween.h"

namespace plodix {
namespace {

// Every test in this fixture runs a versus match.
class VersusTest : public RulesTest {
 protected:
  // The base fixture is set up first, then the mode is set. Looping tests call SetUp() again for
  // each case to start from a fresh match.
  void SetUp() override {
    RulesTest::SetUp();
    GameMode = kModeVersus;
  }
  // Locks an upright I in column 0 onto rows made full but for column 0;
  // rows 0 clears nothing.
  void ClearingLock(PlayerState& p, int rows) {
    for (int r = 23 - rows; r <= 22; ++r) FillRow(p, r, {0});
    if (rows == 0) Block(p, 0, 22);
    Place(p, kPieceI, 0, rows == 0 ? 20 : 21);
    // ASSERT in a void helper returns only from the helper, but the failure is still recorded for
    // the test.
    ASSERT_TRUE(LockPiece(p, F()));
    ClearLines(p, F());
  }
  // (x, dx) of every attack shot started, in order.
  std::vector<std::pair<int, int>> Shots() {
    Show();
    std::vector<std::pair<int, int>> shots;
    for (const Effect& e : EffectList) {
      // Only attack shots with a second tween count, and that tween's start and change give (x,
      // dx). For example, {150, 650} starts at 150 and moves 650 to the right.
      if (e.kind != kEffectAttackShot || !e.secondTween) continue;
      shots.push_back(
          {static_cast<int>(e.secondTween->start), static_cast<int>(e.secondTween->change)});
    }
    return shots;
  }
  // Counts the empty cells of one row across all columns. A risen garbage row has exactly one.
  static int HolesIn(const PlayerState& p, int row) {
    int holes = 0;
    for (int c = 0; c < kWellColumns; ++c) holes += p.board[c][row].code == kCellEmpty;
    return holes;
  }
};

// Row k of the table is read after k combo steps. For example, with 2 steps a triple is worth 4,
// and with 5 steps a single is worth 2.
TEST_F(VersusTest, AttackValueByComboAndRows) {
  const int expected[6][4] = {{1, 2, 3, 4}, {1, 2, 3, 4}, {1, 2, 4, 5},
                              {1, 3, 4, 6}, {1, 3, 5, 7}, {2, 4, 6, 8}};
  float bonus = 0;
  for (int k = 0; k < 6; ++k) {
    for (int n = 1; n <= 4; ++n)
      EXPECT_EQ(AttackValue(n, bonus), expected[k][n - 1]) << k << " " << n;
    bonus += kComboStep;
  }
}

// Waiting garbage is cancelled first, and only the rest is sent. For example, 3 waiting and a
// clear of 4 cancel 3 and send 1. The table shows two shots for that case: a short one (dx 200)
// for the cancel and a long one (dx 650) for the send, moving left for player 2 from x 1000.
TEST_F(VersusTest, ClearsCancelWaitingGarbageAndSendTheRest) {
  struct Case {
    const char* name;
    bool second;  // Player2 clears
    int waiting, rows;
    std::int64_t waitingAfter, sent;
    std::vector<std::pair<int, int>> shots;
  };
  const Case cases[] = {
      {"P1 clears 2 with nothing waiting", false, 0, 2, 0, 2, {{150, 650}}},
      {"P2 with 3 waiting clears 4", true, 3, 4, 0, 1, {{1000, -200}, {1000, -650}}},
      {"P2 with 5 waiting clears 1", true, 5, 1, 4, 0, {{1000, -200}}},
      {"P1 with 2 waiting clears 2", false, 2, 2, 0, 0, {{150, 200}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    PlayerState& p = c.second ? Player2 : Player1;
    PlayerState& o = c.second ? Player1 : Player2;
    p.garbageIn = c.waiting;
    ClearingLock(p, c.rows);
    EXPECT_EQ(p.garbageIn, c.waitingAfter);
    EXPECT_EQ(o.garbageIn, c.sent);
    EXPECT_EQ(p.attackOut, 0);
    EXPECT_EQ(Shots(), c.shots);
    // After one clearing lock the combo bonus is 0.2, whatever the number of rows.
    EXPECT_FLOAT_EQ(p.comboBonus, 0.2f);
    EXPECT_EQ(p.score, kClearPoints[c.rows]);  // versus keeps level 0
  }
}

TEST_F(VersusTest, ConsecutiveTripleClearsSendThreeThreeFour) {
  std::vector<std::int64_t> sent;
  for (int lock = 0; lock < 3; ++lock) {
    const std::int64_t before = Player2.garbageIn;
    // Calls the attack step directly, so the combo bonus builds with no board at all. A triple is
    // worth 3, 3 and then 4 over three locks, matching table rows 0 to 2.
    AttackStep(Player1, 3, F());
    sent.push_back(Player2.garbageIn - before);
  }
  EXPECT_EQ(sent, (std::vector<std::int64_t>{3, 3, 4}));
}

// Of the 6 waiting rows, a lock that clears nothing lets 4 rise and leaves 2.
TEST_F(VersusTest, WaitingGarbageRisesFourAtATimeOnLocksThatClearNothing) {
  Player1.garbageIn = 6;
  Block(Player1, 3, 22);
  ClearingLock(Player1, 0);  // the I lands on (0, 22), rows 18 to 21
  EXPECT_EQ(Player1.garbageIn, 2);
  EXPECT_EQ(EffectsOfKind(kEffectJolt), 1);
  // The well moved up by four: the block of row 22 is now in row 18, the
  // I in rows 14 to 17; rows 18 to 23 below it are garbage.
  EXPECT_NE(Player1.board[3][18].code, kCellEmpty);
  EXPECT_EQ(Player1.board[0][14].code, PieceCell(kPieceI));
  for (int r = 19; r <= 23; ++r) {
    EXPECT_EQ(HolesIn(Player1, r), 1) << r;
  }
  EXPECT_EQ(GameState, kStatePlaying);

  // The remaining 2 rise on this call: the block moves from row 18 to row 16, and rows 17 to 23
  // each have one hole.
  RaiseGarbage(Player1, F());
  EXPECT_EQ(Player1.garbageIn, 0);
  EXPECT_NE(Player1.board[3][16].code, kCellEmpty);
  for (int r = 17; r <= 23; ++r) EXPECT_EQ(HolesIn(Player1, r), 1) << r;
}

// Row 15 moves up two rows to 13. Row 4 is not kept after the rise.
TEST_F(VersusTest, RowsWaitingToCollapseRiseWithTheWell) {
  Player1.clearing = 1;
  Player1.clearedRows = {15, 4};
  Player1.garbageIn = 2;
  RaiseGarbage(Player1, F());
  EXPECT_EQ(Player1.clearedRows, (RowList{13}));
}

// Four rows rise; every cell in rows 19 to 23 is garbage except one hole per row.
TEST_F(VersusTest, GarbageHolesAreDrawnPerRow) {
  Player1.garbageIn = 4;
  RaiseGarbage(Player1, F());
  std::vector<int> holes;
  for (int r = 19; r <= 23; ++r) {
    for (int c = 0; c < kWellColumns; ++c) {
      if (Player1.board[c][r].code == kCellEmpty) {
        holes.push_back(c);
      } else {
        EXPECT_EQ(Player1.board[c][r].code, kCellGarbage);
      }
    }
  }
  ASSERT_EQ(holes.size(), 5u);
  // If all five holes shared a column, the rows would not be drawing their holes one by one.
  EXPECT_NE(std::count(holes.begin(), holes.end(), holes.front()), 5) << "all holes in one column";
}

// The match is lost when the block is pushed above row 3. For example, 1 rising with the block in
// row 3 leaves it at row 2 (lost), while 4 rising with the block in row 7 leaves it at row 3
// (still playing).
TEST_F(VersusTest, RisingGarbageThatPushesBlocksOutEndsTheGame) {
  struct Case {
    int waiting, blockRow;
    bool lost;
  };
  const Case cases[] = {{1, 3, true}, {4, 6, true}, {4, 7, false}, {2, 5, false}, {9, 6, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.waiting << " rising, block in row " << c.blockRow);
    SetUp();
    Player2.garbageIn = c.waiting;
    Block(Player2, 7, c.blockRow);
    // Starting the index at 1 makes its reset to 0 on a loss visible.
    GameOverMenuIndex = 1;
    RaiseGarbage(Player2, F());
    // A lost match goes to the frozen state here, not straight to game over.
    EXPECT_EQ(GameState, c.lost ? kStateFrozen : kStatePlaying);
    EXPECT_EQ(EffectsOfKind(kEffectDeath), c.lost ? 1 : 0);
    EXPECT_EQ(GameOverMenuIndex, c.lost ? 0 : 1);
  }
}

}  // namespace
}  // namespace plodix
