// A steady game frame (full wells, every kind of effect running, menus and
// texts drawn) must not touch the heap. This file counts every operator new
// of the test program.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "effects/game_fixture.h"
#include "game/lock.h"
#include "game/movement.h"
#include "game/queue.h"
#include "game/match_events.h"
#include "game/player.h"
#include "screens/game_screen.h"
#include "support/alloc_counter.h"

namespace plodix {
namespace {

class SteadyFrameTest : public GameFixture {};

TEST_F(SteadyFrameTest, VersusFrameWithEffectsAllocatesNothing) {
  plat.render.keepCalls = false;
  for (int paused = 0; paused < 2; ++paused) {
    GameMode = kModeVersus;
    NewGame();
    ClearEffects();
    GameState = kStatePlaying;
    FallInterval1 = FallInterval2 = 1 << 30;
    for (PlayerState* p : {&Player1, &Player2}) {
      for (int row = 8; row <= 22; ++row) {
        for (int col = 0; col < kWellColumns; ++col) {
          if (col != row % 10) p->board[col][row].code = PieceCell(row % 7);
        }
      }
      p->garbageIn = 12;
      p->holdId = kPieceT;
      p->clearedRows = {20, 18};
      StartLineClearEffect(p);
      StartKvadexBannerEffect(p);
      StartAttackShotEffect(p, 150, 650);
      StartHardDropEffect(p);
      StartGarbageJoltEffect(p);
    }
    if (paused) {
      plat.keyboard.Press(kKeyEscape);  // the pause menu
      GameScreen();
      plat.keyboard.Release(1);
    }
    for (int i = 0; i < 5; ++i) GameScreen();  // warm the reused buffers
    const long long before = g_allocations.load();
    for (int i = 0; i < 20; ++i) {
      plat.clock.now += 1;
      GameScreen();
    }
    EXPECT_EQ(g_allocations.load() - before, 0) << (paused ? "paused" : "playing");
    EXPECT_EQ(EffectList.size(), 12u);  // still all running (a hard drop is two)
  }
}

// The rules where play changes most touch the heap no more: locks that
// clear a row, send an attack, raise garbage and deal new bags, the rows
// collapsing, the events they report, and copies of the match kept on the
// way.
TEST_F(SteadyFrameTest, LockClearAndGarbageRulesAllocateNothing) {
  GameMode = kModeVersus;
  NewGame();
  GameState = kStatePlaying;
  auto round = [](int rounds) {
    Match kept;
    MatchEvents events;
    const RuleFrame frame{TheMatch, 0, kRepeatFirstDelay, kRepeatInterval, &events};
    for (int r = 0; r < rounds; ++r) {
      events.Clear();
      for (PlayerState* p : {&Player1, &Player2}) {
        for (auto& column : p->board) {
          for (Cell& cell : column) cell = Cell{};
        }
        // Player 1's upright I fills the hole of row 22; player 2's rests on it.
        const int hole = p == &Player1 ? 4 : 5;
        for (int col = 0; col < kWellColumns; ++col) {
          if (col != hole) p->board[col][22].code = PieceCell(kPieceJ);
        }
        p->pieceId = kPieceI;
        p->cells = kSpawnShapes[kPieceI];
        p->pieceX = 4;
        UpdateLandingRow(*p, frame);
        p->pieceY = p->landingRow;
        if (LockPiece(*p, frame)) {
          ClearLines(*p, frame);
          SpawnNextPiece(*p, frame);
        }
      }
      CollapseClearedRows(Player1, frame);
      kept = TheMatch;
    }
    return kept == TheMatch;
  };
  ASSERT_TRUE(round(8));
  const long long before = g_allocations.load();
  const std::int64_t lines = Player1.lines;
  const std::int64_t locked = Player1.piecesLocked + Player2.piecesLocked;
  ASSERT_TRUE(round(8));
  EXPECT_EQ(g_allocations.load() - before, 0);
  EXPECT_EQ(Player1.piecesLocked + Player2.piecesLocked, locked + 16);
  EXPECT_EQ(Player1.lines, lines + 8);
  EXPECT_EQ(Player2.board[0][22].code, kCellGarbage);
  EXPECT_EQ(GameState, kStatePlaying);
}

}  // namespace
}  // namespace plodix
