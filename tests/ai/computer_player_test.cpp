// The computer player plays through the action feed: every move of its
// piece follows a key it pressed in that frame, the person's game keys do
// nothing to its well, and the person's Escape still pauses.
#include <gtest/gtest.h>

#include <vector>

#include "ai/computer_player.h"
#include "effects/game_fixture.h"
#include "game/action_feed.h"
#include "game/player_kind.h"
#include "replay/replay_feeds.h"
#include "screens/game_screen.h"
#include "support/alloc_counter.h"

namespace plodix {
namespace {

// Notes what the players' actions were once every source feed had its say.
struct Observer : ActionFeed {
  void OnFrame(std::int64_t, FrameActions& actions) override { seen.push_back(actions); }
  std::vector<FrameActions> seen;
};

class ComputerPlayerTest : public GameFixture {
 protected:
  Observer observer;

  void Start(int mode, PlayerKind one, PlayerKind two) {
    AddActionFeed(&observer, kFeedObserver);
    PlayerKinds = {one, two};
    GameMode = mode;
    NewGame();
    ClearEffects();
    GameState = kStatePlaying;
  }
  void Frame() {
    plat.clock.now += 17;
    GameScreen();
  }
  static int Settled(const PlayerState& p) {
    int n = 0;
    for (const auto& column : p.board)
      for (const Cell& cell : column) n += cell.code != kCellEmpty;
    return n;
  }
};

TEST_F(ComputerPlayerTest, MovesOnlyByTheKeysItPresses) {
  Start(kModeSolo, PlayerKind::kHard, PlayerKind::kHuman);
  // The person holds player 1's left and hard-drop keys all along.
  plat.keyboard.Press(static_cast<int>(KeyBindings[kP1Left]));
  plat.keyboard.Press(static_cast<int>(KeyBindings[kP1Up]));
  int pieces = 0;
  for (int frame = 0; frame < 1200 && GameState == kStatePlaying; ++frame) {
    const int settledBefore = Settled(Player1);
    const auto x = Player1.pieceX;
    const auto cells = Player1.cells;
    const auto clearing = Player1.clearing;
    Frame();
    const ActionRecord& keys = observer.seen.back().player[0];
    const bool turned = keys[GameAction::RotateCW] || keys[GameAction::RotateACW] || keys[GameAction::Hold];
    const bool stepped = keys[GameAction::Left] || keys[GameAction::Right] || turned;
    if (Settled(Player1) != settledBefore || clearing != Player1.clearing) {
      ++pieces;
      continue;
    }
    if (Player1.pieceX != x) {
      EXPECT_TRUE(stepped) << "frame " << frame;
    }
    bool same = true;
    for (int i = 0; i < 4; ++i) same &= cells.x[i] == Player1.cells.x[i] && cells.y[i] == Player1.cells.y[i];
    if (!same) {
      EXPECT_TRUE(turned) << "frame " << frame;
    }
    // A key held in one frame is let go before it is pressed again.
    if (observer.seen.size() >= 2) {
      const ActionRecord& before = observer.seen[observer.seen.size() - 2].player[0];
      EXPECT_FALSE(before[GameAction::Up] && keys[GameAction::Up]) << "frame " << frame;
    }
  }
  EXPECT_GE(pieces, 20);
  EXPECT_GT(Player1.lines, 0);
  EXPECT_EQ(GameState, kStatePlaying);
}

TEST_F(ComputerPlayerTest, ThePersonsEscapeStillPauses) {
  Start(kModeVersus, PlayerKind::kHuman, PlayerKind::kNormal);
  for (int i = 0; i < 60; ++i) Frame();
  plat.keyboard.Press(kKeyEscape);
  Frame();
  plat.keyboard.Release(1);
  EXPECT_EQ(GameState, kStatePaused);
  const int settled = Settled(Player2);
  const auto y = Player2.pieceY;
  for (int i = 0; i < 120; ++i) Frame();
  EXPECT_EQ(Settled(Player2), settled);
  EXPECT_EQ(Player2.pieceY, y);
}

// The computer's search and the recording of a replay take nothing from the
// heap frame by frame. (A lock, and an effect starting or ending, do in the
// rules and effects themselves: a new bag of pieces, the effect lists, the
// score text; those frames are left out.)
TEST_F(ComputerPlayerTest, SteadyFramesWithComputersAndARecorderAllocateNothing) {
  plat.render.keepCalls = false;
  ReplayRecorder recorder("test");
  AddActionFeed(&recorder, kFeedObserver);
  Start(kModeVersus, PlayerKind::kHard, PlayerKind::kEasy);
  RemoveActionFeed(&observer);
  FallInterval1 = FallInterval2 = 1 << 30;
  for (int i = 0; i < 600; ++i) Frame();  // warm the reused buffers
  const int planned = TheComputerPlayers().brain(0).planned();
  int framesCounted = 0;
  for (int i = 0; i < 600 && GameState == kStatePlaying; ++i) {
    const int settled = Settled(Player1) + Settled(Player2);
    const int clearing = Player1.clearing + Player2.clearing;
    const std::size_t effects = EffectList.size();
    const Effect* newest = EffectList.empty() ? nullptr : &EffectList.back();
    const long long before = g_allocations.load();
    Frame();
    if (Settled(Player1) + Settled(Player2) != settled ||
        Player1.clearing + Player2.clearing != clearing || EffectList.size() != effects ||
        (EffectList.empty() ? nullptr : &EffectList.back()) != newest) {
      continue;
    }
    ++framesCounted;
    EXPECT_EQ(g_allocations.load() - before, 0) << "frame " << i;
  }
  EXPECT_GT(framesCounted, 300);
  EXPECT_GT(TheComputerPlayers().brain(0).planned(), planned + 5) << "it went on placing pieces";
  RemoveActionFeed(&recorder);
}

}  // namespace
}  // namespace plodix
