// The bag queue, spawning and the hold box.
#include "game/queue.h"

#include "game/movement.h"
#include "game/rule_random.h"
#include "platform/random.h"
#include "rules_fixture.h"

namespace plodix {
namespace {

TEST_F(RulesTest, QueueRefillsAtSevenAndEveryBagHoldsEachPieceOnce) {
  AppendBag(Player1, TheMatch.random);
  AppendBag(Player1, TheMatch.random);
  ASSERT_EQ(Player1.queue.size(), 14u);
  std::vector<int> dealt;
  std::vector<std::size_t> sizes;
  for (int spawn = 0; spawn < 70; ++spawn) {
    SpawnNextPiece(Player1, F());
    dealt.push_back(Player1.pieceId);
    sizes.push_back(Player1.queue.size());
  }
  EXPECT_EQ(std::vector<std::size_t>(sizes.begin(), sizes.begin() + 8),
            (std::vector<std::size_t>{13, 12, 11, 10, 9, 8, 14, 13}));
  for (std::size_t s : sizes) {
    EXPECT_GE(s, 8u);
    EXPECT_LE(s, 14u);
  }
  for (std::size_t bag = 0; bag < dealt.size(); bag += 7) {
    std::vector<int> ids(dealt.begin() + bag, dealt.begin() + bag + 7);
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<int>{0, 1, 2, 3, 4, 5, 6})) << "bag starting at piece " << bag;
  }
  // Bags are shuffled: seventy pieces do not all come in the same order.
  EXPECT_NE(std::vector<int>(dealt.begin(), dealt.begin() + 7),
            std::vector<int>(dealt.begin() + 7, dealt.begin() + 14));
}

// The match's own random state gives the numbers the platform's seeded
// source gives from the same state, so a seed deals the same bags and
// garbage holes; an empty state answers as a source without one (the low
// end of a range, lists left in order).
TEST(RuleRandomTest, DrawsAsThePlatformSourceFromTheSameState) {
  for (std::uint64_t seed : {1ull, 7ull, 42ull, 0xDEADBEEFull}) {
    SeededRandom source(seed);
    RuleRandom rules;
    ASSERT_TRUE(source.SaveState(&rules.state));
    for (int draw = 0; draw < 200; ++draw) {
      std::vector<int> list{0, 1, 2, 3, 4, 5, 6};
      std::array<std::uint8_t, 7> ids = {0, 1, 2, 3, 4, 5, 6};
      source.Shuffle(&list);
      RuleShuffle(rules, ids);
      ASSERT_EQ(std::vector<int>(ids.begin(), ids.end()), list) << "seed " << seed;
      ASSERT_EQ(RuleRange(rules, 0, 9), source.Range(0, 9)) << "seed " << seed;
    }
  }
  RuleRandom none;
  std::array<std::uint8_t, 7> ids = {0, 1, 2, 3, 4, 5, 6};
  RuleShuffle(none, ids);
  EXPECT_EQ(ids, (std::array<std::uint8_t, 7>{0, 1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(RuleRange(none, 3, 9), 3);
  EXPECT_EQ(none, RuleRandom{});
}

TEST_F(RulesTest, SpawnPutsTheNextPieceAtThePivotUpright) {
  Player1.queue = {kPieceL, kPieceT, 0, 1, 2, 3, 4, 5, 6};
  Player1.flipState = 1;
  Player1.shiftState = 1;
  SpawnNextPiece(Player1, F());
  EXPECT_EQ(Player1.pieceId, kPieceL);
  EXPECT_EQ(Player1.pieceX, 4);
  EXPECT_EQ(Player1.pieceY, 2);
  EXPECT_EQ(Player1.flipState, 0);
  EXPECT_EQ(Player1.landingRow, 21);
  EXPECT_EQ(Player1.shiftState, 2);  // the held sideways key waits for a release
  EXPECT_EQ(Player1.queue.front(), kPieceT);
  EXPECT_EQ(Player1.queue.size(), 8u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(Player1.cells.x[i], kSpawnShapes[kPieceL].x[i]);
    EXPECT_EQ(Player1.cells.y[i], kSpawnShapes[kPieceL].y[i]);
  }
  Player1.shiftState = 0;
  SpawnNextPiece(Player1, F());
  EXPECT_EQ(Player1.shiftState, 0);
}

TEST_F(RulesTest, FirstHoldBringsTheQueuePieceInAtTheSamePivot) {
  AppendBag(Player1, TheMatch.random);
  AppendBag(Player1, TheMatch.random);
  SpawnNextPiece(Player1, F());
  const int first = Player1.pieceId;
  const int next = Player1.queue.front();
  Player1.pieceX = 3;
  Player1.pieceY = 12;
  ASSERT_TRUE(HoldPiece(Player1, F()));
  EXPECT_EQ(Player1.holdId, first);
  EXPECT_EQ(Player1.pieceId, next);
  EXPECT_EQ(Player1.pieceX, 3);
  EXPECT_EQ(Player1.pieceY, 12);
  EXPECT_EQ(Player1.queue.size(), 12u);
  EXPECT_EQ(Player1.landingRow,
            22 - std::max<int>({kSpawnShapes[next].y[1], kSpawnShapes[next].y[2],
                                kSpawnShapes[next].y[3], 0}));
}

TEST_F(RulesTest, HoldSwapsBackAndForthInSpawnOrientation) {
  Player1.queue = {0, 1, 2, 3, 4, 5, 6, 0, 1};
  Place(Player1, kPieceJ, 4, 10);
  Player1.holdId = kPieceL;
  RotatePiece(1, Player1);
  ASSERT_TRUE(HoldPiece(Player1, F()));
  EXPECT_EQ(Player1.pieceId, kPieceL);
  EXPECT_EQ(Player1.holdId, kPieceJ);
  ASSERT_TRUE(HoldPiece(Player1, F()));
  EXPECT_EQ(Player1.pieceId, kPieceJ);
  EXPECT_EQ(Player1.holdId, kPieceL);
  EXPECT_EQ(Player1.cells.x[1], kSpawnShapes[kPieceJ].x[1]);
  EXPECT_EQ(Player1.cells.y[1], kSpawnShapes[kPieceJ].y[1]);
  EXPECT_EQ(Player1.queue.size(), 9u);  // swaps never touch the queue
}

TEST_F(RulesTest, HoldPullsTheBroughtInPieceInsideTheWalls) {
  struct Case {
    int falling, x, held, expectedX;
  };
  const Case cases[] = {
      {kPieceO, 9, kPieceT, 8},  // a T reaches one column either side of its pivot
      {kPieceI, 0, kPieceT, 1},
      {kPieceI, 0, kPieceJ, 0},  // a J reaches only rightwards
      {kPieceI, 9, kPieceJ, 8},
  };
  for (const Case& c : cases) {
    Place(Player1, c.falling, c.x, 10);
    Player1.holdId = static_cast<std::int8_t>(c.held);
    ASSERT_TRUE(HoldPiece(Player1, F()));
    EXPECT_EQ(Player1.pieceId, c.held);
    EXPECT_EQ(Player1.pieceX, c.expectedX);
  }
}

TEST_F(RulesTest, HoldOntoSettledCellsOrBelowTheFloorIsRefused) {
  struct Case {
    const char* name;
    int held;  // -1: the box is empty and the queue's I comes in
    int y;
    std::vector<std::pair<int, int>> blocks;
  };
  const Case cases[] = {
      {"held T onto a block", kPieceT, 10, {{3, 10}}},
      {"queue I onto a block", -1, 10, {{4, 8}}},
      {"held I below the floor", kPieceI, 22, {}},
      {"queue I below the floor", -1, 22, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    Player1.queue = {kPieceI, 1, 2, 3, 4, 5, 6, 0};
    Place(Player1, kPieceO, 4, c.y);
    Player1.holdId = static_cast<std::int8_t>(c.held);
    for (auto [bx, by] : c.blocks) Block(Player1, bx, by);
    const PlayerState before = Player1;
    EXPECT_FALSE(HoldPiece(Player1, F()));
    EXPECT_EQ(Player1.pieceId, kPieceO);
    EXPECT_EQ(Player1.holdId, c.held);
    EXPECT_EQ(Player1.queue, before.queue);
    EXPECT_EQ(PieceCells(Player1), PieceCells(before));
  }
  // A T on the floor row is fine: it reaches only upwards.
  SetUp();
  Place(Player1, kPieceO, 4, 22);
  Player1.holdId = kPieceT;
  EXPECT_TRUE(HoldPiece(Player1, F()));
  EXPECT_EQ(Player1.landingRow, 22);
}

}  // namespace
}  // namespace plodix
