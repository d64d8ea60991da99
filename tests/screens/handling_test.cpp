// Sideways auto-repeat from the player settings, and the modern handling
// (Handling = 1) against the designed one, driven through the game screen
// with a fake clock and fake keys on small hand-made boards.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "effects/game_fixture.h"
#include "game/movement.h"
#include "game/player.h"
#include "input/settings.h"
#include "screens/game_screen.h"
#include "platform/key_codes.h"

namespace plodix {
namespace {

constexpr int kUpKey = kKeyO, kDownKey = kKeyL, kLeftKey = kKeyK, kRightKey = kKeySemicolon;
constexpr int kRotateCWKey = kKeyW, kHoldKey = kKeySpace;

using Cells = std::vector<std::pair<int, int>>;

class HandlingTest : public GameFixture {
 protected:
  // A solo game with the given handling, its countdown over, gravity off.
  void StartPlaying(int handling) {
    Prefs.handling = handling;
    GameMode = kModeSolo;
    NewGame();
    Frame(now + 1001);
    ASSERT_EQ(GameState, kStatePlaying);
    ASSERT_EQ(Handling, handling);
    FallInterval1 = 1 << 30;
  }
  void Frame(std::int64_t ms) {
    now = ms;
    SetTime(ms);
    plat.render.frame.clear();
    GameScreen();
  }
  void Next(std::int64_t step = 16) { Frame(now + step); }
  void Tap(int key) {
    plat.keyboard.Press(key);
    Next();
    plat.keyboard.Release(key);
    Next();
  }
  // Makes id the falling piece at (x, y) in its spawn orientation, its lock
  // wait starting now.
  void Place(int id, int x, int y) {
    PlayerState& p = Player1;
    p.pieceId = static_cast<std::uint8_t>(id);
    p.cells = kSpawnShapes[id];
    p.flipState = 0;
    p.pieceX = static_cast<std::int8_t>(x);
    p.pieceY = static_cast<std::int8_t>(y);
    p.lockTimerAt = GameClockMs();
    p.lockResets = 0;
    UpdateLandingRow(p);
  }
  void Block(int column, int row) { Player1.board[column][row].code = PieceCell(6); }
  static Cells PieceCells() {
    Cells cells;
    for (int i = 0; i < 4; ++i) {
      cells.push_back({Player1.pieceX + Player1.cells.x[i], Player1.pieceY + Player1.cells.y[i]});
    }
    std::sort(cells.begin(), cells.end());
    return cells;
  }

  std::int64_t now = 0;
};

TEST_F(HandlingTest, AutoRepeatFollowsTheSettingsAtOnce) {
  StartPlaying(0);
  struct Case {
    int delay, interval;
    std::vector<std::pair<int, int>> steps;  // (ms after the press, pieceX)
  };
  const Case cases[] = {
      {300, 100, {{0, 7}, {299, 7}, {300, 6}, {399, 6}, {400, 5}, {500, 4}}},
      {150, 40, {{0, 7}, {149, 7}, {150, 6}, {189, 6}, {190, 5}, {230, 4}}},
  };
  // The settings change within one game: each press reads them afresh.
  for (const Case& c : cases) {
    Prefs.repeatDelay = c.delay;
    Prefs.repeatInterval = c.interval;
    plat.keyboard.ReleaseAll();
    Next();
    Place(kPieceI, 8, 5);
    plat.keyboard.Press(kLeftKey);
    const std::int64_t pressed = now + 16;
    for (const auto& [ms, x] : c.steps) {
      Frame(pressed + ms);
      EXPECT_EQ(Player1.pieceX, x) << c.delay << "/" << c.interval << " at " << ms << " ms";
    }
  }
}

TEST_F(HandlingTest, BlockedTurnsStepAsideOnlyWithModernHandling) {
  struct Case {
    const char* name;
    int id, x, y;
    bool lying;  // an I turned flat first
    std::vector<std::pair<int, int>> blocks;
    bool fullFloor;  // row 22 filled
    Cells modern;    // the cells after the turn with Handling 1
  };
  const Case cases[] = {
      // A T pointing up on the floor: its turn needs row 23; one row up fits.
      {"T on the floor", kPieceT, 4, 22, false, {}, false, {{4, 20}, {4, 21}, {4, 22}, {5, 21}}},
      // A flat I on the floor stands up one row higher.
      {"I on the floor", kPieceI, 4, 22, true, {}, false, {{4, 19}, {4, 20}, {4, 21}, {4, 22}}},
      // An upright S on the stack whose flat form hits a block at (3, 21).
      {"S on the stack",
       kPieceS,
       4,
       20,
       false,
       {{3, 21}},
       true,
       {{3, 20}, {4, 19}, {4, 20}, {5, 19}}},
      // A T pointing up on a floor with a hole in column 2, a block over
      // it: up and left are blocked, one column right fits.
      {"T beside a hole",
       kPieceT,
       1,
       21,
       false,
       {{0, 22}, {1, 22}, {3, 22}, {4, 22}, {5, 22}, {6, 22}, {7, 22}, {8, 22}, {9, 22}, {1, 19}},
       false,
       {{2, 20}, {2, 21}, {2, 22}, {3, 21}}},
  };
  for (int handling : {0, 1}) {
    for (const Case& c : cases) {
      StartPlaying(handling);
      for (auto& column : Player1.board) {
        for (Cell& cell : column) cell = Cell{};
      }
      if (c.fullFloor) {
        for (int col = 0; col < kWellColumns; ++col) Block(col, 22);
      }
      for (const auto& [col, row] : c.blocks) Block(col, row);
      Place(c.id, c.x, c.y);
      if (c.lying) RotatePiece(1, Player1);
      const Cells before = PieceCells();
      Tap(kRotateCWKey);
      Cells expected = handling ? c.modern : before;
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(PieceCells(), expected) << c.name << ", handling " << handling;
      plat.keyboard.ReleaseAll();
    }
  }
}

TEST_F(HandlingTest, ARestingPieceLocksAfterTheLockDelay) {
  struct Case {
    int handling;
    int lockAfter;  // ms from landing
  };
  for (const Case& c : {Case{0, 100}, Case{1, kLockDelay}}) {
    StartPlaying(c.handling);
    Place(kPieceO, 4, 20);
    FallInterval1 = 100;
    LastFall1 = GameClockMs();
    const std::int64_t start = now;
    std::int64_t landed = -1;
    while (Player1.piecesLocked == 0 && now < start + 3000) {
      Next(1);
      if (landed < 0 && Player1.pieceY == 22) landed = now;
      if (Player1.piecesLocked == 0) continue;
      EXPECT_EQ(now - landed, c.lockAfter) << "handling " << c.handling;
    }
    EXPECT_EQ(Player1.piecesLocked, 1);
    EXPECT_EQ(landed, start + 200);
  }
}

TEST_F(HandlingTest, APauseKeepsTheRestOfTheLockDelay) {
  StartPlaying(1);
  Place(kPieceO, 4, 22);
  Frame(now + 300);
  Tap(kKeyEscape);
  ASSERT_EQ(GameState, kStatePaused);
  Frame(now + 5000);
  Tap(kKeyEscape);  // 316 ms of the delay used before the pause, 16 after it
  ASSERT_EQ(GameState, kStatePlaying);
  Frame(now + 167);
  EXPECT_EQ(Player1.piecesLocked, 0);
  Frame(now + 1);
  EXPECT_EQ(Player1.piecesLocked, 1);
}

TEST_F(HandlingTest, MovesOnTheFloorRestartTheLockDelayFifteenTimes) {
  StartPlaying(1);
  Place(kPieceO, 4, 22);
  const std::int64_t t0 = now;
  // A sideways tap every 100 ms, left and right in turn, each a reset.
  std::int64_t lastReset = t0;
  int taps = 0;
  while (Player1.piecesLocked == 0 && now < t0 + 5000) {
    const std::int64_t t = now + 1;
    if ((t - t0) % 100 == 0) {
      ++taps;
      if (taps <= kMaxLockResets) lastReset = t;
      plat.keyboard.Press(taps % 2 ? kLeftKey : kRightKey);
    } else if ((t - t0) % 100 == 16) {
      plat.keyboard.ReleaseAll();
    }
    Frame(t);
  }
  EXPECT_GT(taps, kMaxLockResets + 2);  // moves went on after the last reset
  EXPECT_EQ(Player1.piecesLocked, 1);
  EXPECT_EQ(Player1.lockResets, 0);  // the next piece has all its resets
  EXPECT_EQ(lastReset, t0 + 1500);
  EXPECT_EQ(now, lastReset + kLockDelay);
}

TEST_F(HandlingTest, OneHoldPerPieceEnteringAtTheSpawn) {
  for (int handling : {0, 1}) {
    StartPlaying(handling);
    Tap(kLeftKey);
    const int first = Player1.pieceId;
    const int second = Player1.queue.front();
    Tap(kHoldKey);
    EXPECT_EQ(Player1.holdId, first);
    EXPECT_EQ(Player1.pieceId, second);
    // Designed: the piece keeps the pivot; modern: it enters at the spawn.
    EXPECT_EQ(Player1.pieceX, handling ? kSpawnX : kSpawnX - 1);
    Tap(kHoldKey);
    EXPECT_EQ(Player1.pieceId, handling ? second : first) << "a second hold, handling " << handling;
    if (handling) {
      Tap(kUpKey);  // locks; the next piece may be held again
      const int third = Player1.pieceId;
      Tap(kHoldKey);
      EXPECT_EQ(Player1.pieceId, first);
      EXPECT_EQ(Player1.holdId, third);
      EXPECT_EQ(Player1.pieceX, kSpawnX);
      EXPECT_EQ(Player1.pieceY, kSpawnY);
    }
  }
}

TEST_F(HandlingTest, TheSidewaysKeyPressedLastWins) {
  Prefs.repeatDelay = 300;
  Prefs.repeatInterval = 100;
  struct Step {
    int ms;
    int press, release;  // keys, 0 for none
    int x;               // pieceX after this frame, by handling 0 and 1
    int xModern;
  };
  // Left held, Right pressed over it, Right let go while Left stays held.
  const Step steps[] = {
      {0, kLeftKey, 0, 3, 3},    {50, kRightKey, 0, 3, 4}, {349, 0, 0, 2, 4}, {350, 0, 0, 2, 5},
      {400, 0, kRightKey, 2, 4}, {699, 0, 0, 1, 4},        {700, 0, 0, 1, 3},
  };
  for (int handling : {0, 1}) {
    StartPlaying(handling);
    Place(kPieceI, 4, 5);
    const std::int64_t t0 = now + 16;
    for (const Step& s : steps) {
      if (s.press) plat.keyboard.Press(s.press);
      if (s.release) plat.keyboard.Release(s.release);
      Frame(t0 + s.ms);
      EXPECT_EQ(Player1.pieceX, handling ? s.xModern : s.x) << s.ms << " ms, handling " << handling;
    }
    plat.keyboard.ReleaseAll();
  }
}

TEST_F(HandlingTest, HeldSidewaysKeyAcrossALockAndSoftDropWithIt) {
  for (int handling : {0, 1}) {
    StartPlaying(handling);
    plat.keyboard.Press(kLeftKey);
    Next();
    plat.keyboard.Press(kUpKey);  // hard drop with Left still held
    Next();
    plat.keyboard.Release(kUpKey);
    const std::int64_t spawned = now;
    ASSERT_EQ(Player1.pieceX, kSpawnX);
    Frame(spawned + 299);
    EXPECT_EQ(Player1.pieceX, kSpawnX) << handling;
    Frame(spawned + 300);
    EXPECT_EQ(Player1.pieceX, handling ? kSpawnX - 1 : kSpawnX) << handling;
    // Down with Left held: a soft drop only with modern handling.
    const int y = Player1.pieceY;
    plat.keyboard.Press(kDownKey);
    Next();
    Next();
    EXPECT_EQ(Player1.pieceY, handling ? y + 2 : y) << handling;
    plat.keyboard.ReleaseAll();
    Next();
  }
}

// A sideways key held through a pause waits on resume for the rest of its
// repeat delay or interval, as the fall and lock timers do.
TEST_F(HandlingTest, HeldSidewaysKeyAcrossAPauseKeepsTheRestOfItsRepeatWait) {
  struct Case {
    int handling;
    int pauseAfter;   // ms after the press
    int stepsBefore;  // steps made by then (the first at once)
    int nextStep;     // ms of playing time after the press at which the next step comes
  };
  const Case cases[] = {
      {0, 100, 1, 300},  // paused within the repeat delay
      {1, 100, 1, 300},
      {0, 350, 2, 400},  // paused between repeats
      {1, 350, 2, 400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "handling " << c.handling << ", pause after " << c.pauseAfter << " ms");
    StartPlaying(c.handling);
    Prefs.repeatDelay = 300;
    Prefs.repeatInterval = 100;
    Place(kPieceI, 8, 5);
    plat.keyboard.Press(kLeftKey);
    Next();
    const std::int64_t pressed = now;
    for (int t = 50; t <= c.pauseAfter; t += 50) Frame(pressed + t);
    plat.keyboard.Press(kKeyEscape);
    Next();
    plat.keyboard.Release(kKeyEscape);
    ASSERT_EQ(GameState, kStatePaused);
    const std::int64_t pausedAt = now;
    ASSERT_EQ(Player1.pieceX, 8 - c.stepsBefore);
    Frame(now + 3000);
    plat.keyboard.Press(kKeyEscape);
    Next();
    plat.keyboard.Release(kKeyEscape);
    ASSERT_EQ(GameState, kStatePlaying);
    const std::int64_t paused = now - pausedAt;
    Next();
    EXPECT_EQ(Player1.pieceX, 8 - c.stepsBefore);
    Frame(pressed + paused + c.nextStep - 1);
    EXPECT_EQ(Player1.pieceX, 8 - c.stepsBefore);
    Frame(pressed + paused + c.nextStep);
    EXPECT_EQ(Player1.pieceX, 8 - c.stepsBefore - 1);
    plat.keyboard.ReleaseAll();
    Next();
  }
}

}  // namespace
}  // namespace plodix
