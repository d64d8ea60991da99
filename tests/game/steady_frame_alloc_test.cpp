// A steady game frame (full wells, every kind of effect running, menus and
// texts drawn) must not touch the heap. This file counts every operator new
// of the test program.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "effects/game_fixture.h"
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
      plat.keyboard.Press(1);  // Escape: the pause menu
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

}  // namespace
}  // namespace plodix
