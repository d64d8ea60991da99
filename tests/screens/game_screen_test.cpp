// The game screen driven as a player would: fake clock, fake keys, and the
// frames it draws read back from the recording render backend.
#include "screens/game_screen.h"

#include <gtest/gtest.h>

#include <cmath>

#include "app/app.h"
#include "app/dump.h"
#include "app/game_dump.h"
#include "effects/draw_game.h"
#include "effects/game_fixture.h"
#include "effects/hud.h"
#include "game/lock.h"
#include "game/movement.h"
#include "game/player.h"
#include "game/player_kind.h"
#include "platform/services.h"
#include "platform/key_codes.h"

namespace plodix {
namespace {

// Default key codes of player 1 and player 2.
constexpr int kP1UpKey = kKeyO, kP1DownKey = kKeyL, kP1LeftKey = kKeyK, kP1RightKey = kKeySemicolon;
constexpr int kP1RotateCWKey = kKeyW, kP1HoldKey = kKeySpace;
constexpr int kP1RotateACWKey = kKeyQ;
constexpr int kP2UpKey = kKeyUp, kP2DownKey = kKeyDown, kP2LeftKey = kKeyLeft, kP2RightKey = kKeyRight;
constexpr int kEscapeKey = kKeyEscape;

class GameScreenTest : public GameFixture {
 protected:
  GameScreenTest() {
    SetExitHandler([this] { ++exits; });
  }
  ~GameScreenTest() override {
    SetExitHandler(nullptr);
    ResetDumpSections();
  }

  // A new game whose countdown has already run: the game is playing.
  void StartPlaying(int mode) {
    GameMode = mode;
    NewGame();
    Frame(now + 1001);  // READY ends, GO starts the game
    ASSERT_EQ(GameState, kStatePlaying);
  }

  // One frame at time ms; returns GameScreen's answer.
  int Frame(std::int64_t ms) {
    now = ms;
    SetTime(ms);
    plat.render.frame.clear();
    return GameScreen();
  }
  int Next(std::int64_t step = 16) { return Frame(now + step); }

  // Makes an upright I the falling piece of the player at column x, row 2.
  static void PlaceI(PlayerState& p, int x) {
    p.pieceId = kPieceI;
    p.cells = kSpawnShapes[kPieceI];
    p.flipState = 0;
    p.pieceX = static_cast<std::int8_t>(x);
    p.pieceY = 2;
    UpdateLandingRow(p);
  }

  void Tap(int key) {
    plat.keyboard.Press(key);
    Next();
    plat.keyboard.Release(key);
    Next();
  }

  // Player 1 hard-drops every piece where it spawns (Up pressed every other
  // frame) until the game is over or maxFrames have run.
  void DropUntilGameOver(int maxFrames) {
    for (int frames = 0; GameState != kStateGameOver && frames < maxFrames; ++frames) {
      if (frames % 2) {
        plat.keyboard.Press(kP1UpKey);
      } else {
        plat.keyboard.Release(kP1UpKey);
      }
      Next();
    }
  }

  // Quads of a draw call as boxes (from the first and last vertex of each).
  static std::vector<QuadBox> Quads(const RecordingRenderBackend::DrawCall* call) {
    std::vector<QuadBox> boxes;
    if (!call) return boxes;
    for (std::size_t i = 0; i + 3 < call->vertices.size(); i += 4) {
      const Vertex& a = call->vertices[i];
      const Vertex& d = call->vertices[i + 3];
      boxes.push_back({static_cast<int>(a.x), static_cast<int>(a.y), static_cast<int>(d.x - a.x),
                       static_cast<int>(d.y - a.y), a.a});
    }
    return boxes;
  }

  std::int64_t now = 0;
  int exits = 0;
};

TEST_F(GameScreenTest, SidewaysAutoRepeatAtOnceThenAfter300ThenEvery100) {
  StartPlaying(kModeSolo);
  FallInterval1 = 1 << 30;
  struct Case {
    bool left, right;
    std::vector<std::pair<int, int>> steps;  // (ms after the press, pieceX)
  };
  const Case cases[] = {
      {true, false, {{0, 7}, {100, 7}, {299, 7}, {300, 6}, {399, 6}, {400, 5}, {500, 4}}},
      {false, true, {{0, 2}, {299, 2}, {300, 3}, {400, 4}}},
      {true, true, {{0, 7}, {100, 7}, {300, 6}, {400, 5}}},  // left only
  };
  for (const Case& c : cases) {
    plat.keyboard.ReleaseAll();
    Next();
    PlaceI(Player1, c.left ? 8 : 1);
    if (c.left) plat.keyboard.Press(kP1LeftKey);
    if (c.right) plat.keyboard.Press(kP1RightKey);
    const std::int64_t pressed = now + 16;
    for (const auto& [ms, x] : c.steps) {
      Frame(pressed + ms);
      EXPECT_EQ(Player1.pieceX, x) << ms << " ms, left " << c.left << " right " << c.right;
    }
  }
}

TEST_F(GameScreenTest, DownDropsOneRowPerFrameButNotWhileSidewaysRepeats) {
  StartPlaying(kModeSolo);
  FallInterval1 = 1 << 30;
  PlaceI(Player1, 4);
  plat.keyboard.Press(kP2DownKey);  // in solo mode player 2's keys drive the well too
  Next();
  Next();
  Next();
  EXPECT_EQ(Player1.pieceY, 5);
  EXPECT_EQ(LastFall1, GameClockMs());
  plat.keyboard.Press(kP1LeftKey);
  Next();
  Next();
  EXPECT_EQ(Player1.pieceY, 5);
  EXPECT_EQ(Player1.pieceX, 3);
}

TEST_F(GameScreenTest, UpAndEscapeActWhileASidewaysKeyWaitsForItsRepeat) {
  StartPlaying(kModeSolo);
  FallInterval1 = 1 << 30;
  PlaceI(Player1, 8);
  plat.keyboard.Press(kP1LeftKey);
  Next();
  ASSERT_EQ(Player1.pieceX, 7);
  plat.keyboard.Press(kP1UpKey);  // the repeat is not due: the drop still happens
  Next();
  EXPECT_EQ(Player1.board[7][22].code, PieceCell(kPieceI));
  EXPECT_EQ(Player1.shiftState, 2);  // the next piece ignores the held key
  plat.keyboard.Press(kEscapeKey);
  Next();
  EXPECT_EQ(GameState, kStatePaused);
}

TEST_F(GameScreenTest, BothRotateKeysTogetherTurnOnce) {
  StartPlaying(kModeSolo);
  FallInterval1 = 1 << 30;
  PlaceI(Player1, 4);
  plat.keyboard.Press(kP1RotateCWKey);
  plat.keyboard.Press(kP1RotateACWKey);
  Next();
  Next();
  EXPECT_EQ(Player1.flipState, 1);
  plat.keyboard.Release(kP1RotateCWKey);
  Next();  // one still held: no new turn
  EXPECT_EQ(Player1.flipState, 1);
  plat.keyboard.Release(kP1RotateACWKey);
  Next();
  Tap(kP1RotateACWKey);
  EXPECT_EQ(Player1.flipState, 0);
}

TEST_F(GameScreenTest, HardDropScoresTwoPerRowAndLocksAtOnce) {
  StartPlaying(kModeSolo);
  FallInterval1 = 1 << 30;
  PlaceI(Player1, 4);
  Player1.board[4][22].code = PieceCell(1);  // lands on row 20
  UpdateLandingRow(Player1);
  ASSERT_EQ(Player1.landingRow, 20);
  TakePlayed();
  plat.keyboard.Press(kP1UpKey);
  Next();
  EXPECT_EQ(Player1.score, 36);
  for (int row = 18; row <= 21; ++row) EXPECT_EQ(Player1.board[4][row].code, PieceCell(0));
  EXPECT_EQ(Player1.pieceY, 2);  // the next piece is in
  const auto played = TakePlayed();
  EXPECT_NE(std::find(played.begin(), played.end(), SoundFall), played.end());
  // Held Up drops once per press.
  Next();
  EXPECT_EQ(Player1.pieceY, 2);
}

// The score under the well shows the drop's points also when that drop ends
// the game.
TEST_F(GameScreenTest, ScoreTextCountsTheHardDropThatTopsOut) {
  for (int mode : {kModeSolo, kModeVersus}) {
    SCOPED_TRACE(::testing::Message() << "mode " << mode);
    plat.keyboard.ReleaseAll();
    StartPlaying(mode);
    FallInterval1 = FallInterval2 = 1 << 30;
    Player1.score = 1234;
    UpdateScoreText(Player1);
    PlaceI(Player1, kTopOutColumnA);
    Player1.board[kTopOutColumnA][5].code = PieceCell(1);  // lands one row down
    UpdateLandingRow(Player1);
    ASSERT_EQ(Player1.landingRow, 3);
    plat.keyboard.Press(kP1UpKey);
    Next();
    plat.keyboard.Release(kP1UpKey);
    ASSERT_EQ(GameState, kStateFrozen);
    EXPECT_EQ(Player1.score, 1236);
    ASSERT_NE(ScoreText(Player1), nullptr);
    ASSERT_EQ(ScoreText(Player1)->runs.size(), 1u);
    EXPECT_EQ(ScoreText(Player1)->runs.front().text, u"1236");
  }
}

TEST_F(GameScreenTest, EscapeOnlyPausesAndResumesAPlayingGame) {
  GameMode = kModeSolo;
  NewGame();
  plat.keyboard.Press(kEscapeKey);
  Next();  // countdown
  EXPECT_EQ(GameState, kStateFrozen);
  plat.keyboard.Release(kEscapeKey);
  Frame(1001);
  ASSERT_EQ(GameState, kStatePlaying);
  Tap(kEscapeKey);
  EXPECT_EQ(GameState, kStatePaused);
  const int row = Player1.pieceY;
  Frame(now + 5000);
  EXPECT_EQ(Player1.pieceY, row);  // no gravity while paused
  Tap(kEscapeKey);
  EXPECT_EQ(GameState, kStatePlaying);

  ShowGameOver(Player1, RuleFrame{TheMatch, GameClockMs()});  // a lost well falling away
  Tap(kEscapeKey);
  EXPECT_EQ(GameState, kStateFrozen);
  Frame(now + 1600);
  ASSERT_EQ(GameState, kStateGameOver);
  Tap(kEscapeKey);
  EXPECT_EQ(GameState, kStateGameOver);
}

TEST_F(GameScreenTest, RestartDuringAClearStartsAGameWithWorkingControls) {
  StartPlaying(kModeSolo);
  for (int c = 0; c < kWellColumns; ++c) {
    if (c != 4) Player1.board[c][22].code = PieceCell(2);
  }
  PlaceI(Player1, 4);
  Tap(kP1UpKey);
  ASSERT_EQ(Player1.clearing, 1);
  Tap(kEscapeKey);
  Tap(kP1DownKey);
  ASSERT_EQ(PauseMenuIndex, 1);
  Tap(kP1RotateCWKey);  // "Restart"
  EXPECT_EQ(GameState, kStateFrozen);
  EXPECT_EQ(Player1.clearing, 0);
  EXPECT_EQ(Player1.score, 0);
  EXPECT_EQ(Player1.board[0][22].code, kCellEmpty);
  Frame(now + 1001);
  ASSERT_EQ(GameState, kStatePlaying);
  const int x = Player1.pieceX;
  Tap(kP1LeftKey);
  EXPECT_EQ(Player1.pieceX, x - 1);
}

// A pause holds each well's gravity timer with the effects: after Resume a
// piece resting on the stack and a falling piece both have the rest of the
// fall period they had when the pause began.
TEST_F(GameScreenTest, ResumeGivesEachPieceTheRestOfItsFallPeriod) {
  struct Case {
    int mode;
    bool resting;   // the piece lies on the floor (locks at its next step)
    bool fromMenu;  // resumed through "Resume" instead of Escape
  };
  for (const Case& c : {Case{kModeSolo, false, false}, Case{kModeSolo, true, true},
                        Case{kModeVersus, true, false}, Case{kModeVersus, false, true}}) {
    SCOPED_TRACE(::testing::Message() << "mode " << c.mode << (c.resting ? ", resting" : "")
                                      << (c.fromMenu ? ", Resume entry" : ", Escape"));
    plat.keyboard.ReleaseAll();
    StartPlaying(c.mode);
    std::vector<PlayerState*> wells = {&Player1};
    if (c.mode == kModeVersus) wells.push_back(&Player2);
    for (PlayerState* p : wells) {
      PlaceI(*p, 4);
      if (c.resting) p->pieceY = p->landingRow;
    }
    // 400 ms of the 1000 ms period are used; the pause comes 16 ms later.
    LastFall1 = LastFall2 = GameClockMs() - 400;
    std::vector<int> rows;
    for (PlayerState* p : wells) rows.push_back(p->pieceY);
    Tap(kEscapeKey);
    ASSERT_EQ(GameState, kStatePaused);
    Frame(now + 2500);
    const std::int64_t resumedAt = now + 16;
    if (c.fromMenu) {
      Tap(kP1RotateCWKey);
    } else {
      Tap(kEscapeKey);
    }
    ASSERT_EQ(GameState, kStatePlaying);
    Frame(resumedAt + 560);  // 976 ms of the period used
    for (std::size_t i = 0; i < wells.size(); ++i) {
      EXPECT_EQ(wells[i]->pieceY, rows[i]) << "well " << i + 1;
      EXPECT_EQ(wells[i]->board[4][22].code, kCellEmpty) << "well " << i + 1;
    }
    Frame(resumedAt + 600);  // 1016 ms
    for (std::size_t i = 0; i < wells.size(); ++i) {
      if (c.resting) {
        EXPECT_NE(wells[i]->board[4][22].code, kCellEmpty) << "well " << i + 1 << " locked";
      } else {
        EXPECT_EQ(wells[i]->pieceY, rows[i] + 1) << "well " << i + 1;
      }
    }
  }
}

// A paused game steps nothing: keys held through the pause (soft drop,
// sideways) move no piece and start no repeat, and the same play before and
// after a pause of 1 s and of 10 s leaves the same wells, pieces, queues,
// scores and timers (on the game clock, which stands still while paused):
// the whole match is equal, with either handling. Hard drops before the
// pause keep their sparks drawn through it.
TEST_F(GameScreenTest, PausedGameStepsNothingWhateverItsLength) {
  RandomSnapshot start{};
  ASSERT_TRUE(SaveRandomState(&start));
  auto ruleFields = [] {
    const std::int64_t now = GameClockMs();
    nlohmann::json j;
    for (PlayerState* p : {&Player1, &Player2}) {
      nlohmann::json d = DumpPlayer(*p);
      d["landingRow"] = p->landingRow;
      d["clearing"] = p->clearing;
      d["lockWait"] = p->lockTimerAt - now;
      d["lockResets"] = p->lockResets;
      d["shiftState"] = p->shiftState;
      if (p->shiftState == 1) d["repeatIn"] = p->repeatAt - static_cast<double>(now);
      j.push_back(d);
    }
    j.push_back({GameState, LastFall1 - now, LastFall2 - now, FallInterval1, FallInterval2,
                 TheMatch.frame});
    return j;
  };
  // Player 1 drops, turns and slides, player 2 slides and drops, frame by frame.
  auto play = [this](int frames) {
    for (int f = 0; f < frames; ++f) {
      plat.keyboard.ReleaseAll();
      if (f % 40 == 5) plat.keyboard.Press(kP1UpKey);
      if (f % 40 == 15) plat.keyboard.Press(kP1RotateCWKey);
      if (f % 40 >= 20 && f % 40 < 30) plat.keyboard.Press(kP1LeftKey);
      if (f % 50 == 7) plat.keyboard.Press(kP2UpKey);
      if (f % 50 >= 30) plat.keyboard.Press(kP2DownKey);
      Next();
    }
    plat.keyboard.ReleaseAll();
  };
  for (int handling : {0, 1}) {
    SCOPED_TRACE(::testing::Message() << "handling " << handling);
    nlohmann::json after[2];
    Match matches[2];
    const int pauses[2] = {1000, 10000};
    for (int i = 0; i < 2; ++i) {
      plat.keyboard.ReleaseAll();
      ASSERT_TRUE(RestoreRandomState(start));
      Prefs.handling = handling;
      StartPlaying(kModeVersus);
      play(100);
      Tap(kP1UpKey);  // sparks running into the pause
      plat.keyboard.Press(kEscapeKey);
      Next();
      ASSERT_EQ(GameState, kStatePaused);
      plat.keyboard.ReleaseAll();
      const nlohmann::json paused = ruleFields();
      plat.keyboard.Press(kP1LeftKey);
      plat.keyboard.Press(kP1DownKey);
      plat.keyboard.Press(kP2DownKey);
      const std::int64_t until = now + pauses[i];
      while (now < until) Next();
      plat.keyboard.ReleaseAll();
      Next();
      const nlohmann::json held = ruleFields();
      for (int p = 0; p < 2; ++p) {
        EXPECT_EQ(held[p]["pieceX"], paused[p]["pieceX"]) << "player " << p + 1;
        EXPECT_EQ(held[p]["pieceY"], paused[p]["pieceY"]) << "player " << p + 1;
        EXPECT_EQ(held[p]["rows"], paused[p]["rows"]) << "player " << p + 1;
      }
      Tap(kEscapeKey);
      ASSERT_EQ(GameState, kStatePlaying);
      play(150);
      after[i] = ruleFields();
      matches[i] = TheMatch;
    }
    EXPECT_EQ(after[0][2][0], kStatePlaying);
    EXPECT_EQ(after[0], after[1]);
    EXPECT_TRUE(matches[0] == matches[1]) << "the whole match";
  }
  Prefs.handling = 0;
}

// The match draws its bags and garbage holes from its own random state,
// taken at the new game: the platform's source reseeded in the middle of a
// game changes nothing, and after each frame the source holds what the
// match drew, so a rematch goes on with the sequence one shared source gave.
TEST_F(GameScreenTest, TheMatchKeepsItsOwnRandomState) {
  RandomSnapshot start{};
  ASSERT_TRUE(SaveRandomState(&start));
  Match ended[2];
  for (int reseed = 0; reseed < 2; ++reseed) {
    plat.keyboard.ReleaseAll();
    ASSERT_TRUE(RestoreRandomState(start));
    StartPlaying(kModeVersus);
    // Pieces slid to one side or the other, then dropped.
    for (int f = 0; f < 1500; ++f) {
      plat.keyboard.ReleaseAll();
      const int phase = f % 40, side = (f / 40) % 5;
      if (phase < 3 * side) plat.keyboard.Press(side % 2 ? kP1LeftKey : kP1RightKey);
      if (phase < 3 * side) plat.keyboard.Press(side % 2 ? kP2RightKey : kP2LeftKey);
      if (phase == 30) plat.keyboard.Press(kP1UpKey);
      if (phase == 35) plat.keyboard.Press(kP2UpKey);
      Next();
      if (reseed) {
        ASSERT_TRUE(RestoreRandomState({1, 2, 3, 4}));
      }
    }
    ended[reseed] = TheMatch;
    RandomSnapshot handedBack{};
    ASSERT_TRUE(SaveRandomState(&handedBack));
    if (!reseed) {
      EXPECT_EQ(handedBack, TheMatch.random.state);
    }
  }
  EXPECT_NE(ended[0].random.state, start);
  EXPECT_GT(ended[0].player1.piecesLocked + ended[0].player2.piecesLocked, 20);
  EXPECT_EQ(ended[0].player1.queue, ended[1].player1.queue);
  EXPECT_EQ(ended[0].player2.board, ended[1].player2.board);
  EXPECT_EQ(ended[0].random, ended[1].random);
  plat.keyboard.ReleaseAll();
}

// Drawing writes nothing of the match: the squash under a hard drop and the
// jolt of risen garbage move the cells' pictures only.
TEST_F(GameScreenTest, DrawingLeavesTheMatchAsItWas) {
  StartPlaying(kModeVersus);
  for (PlayerState* p : {&Player1, &Player2}) {
    for (int c = 0; c < kWellColumns; ++c) {
      if (c != 3) p->board[c][22].code = PieceCell(kPieceJ);
    }
    PlaceI(*p, 4);
  }
  StartHardDropEffect(&Player1);
  StartGarbageJoltEffect(&Player2);
  bool moved = false;
  for (int f = 0; f < 10; ++f) {
    const Match before = TheMatch;
    SetTime(now += 16);
    DrawGame();
    EXPECT_EQ(TheMatch, before) << "frame " << f;
    moved |= CellOffsetY(Player1, 4, 22) != 0 || CellOffsetY(Player2, 0, 22) != 0;
  }
  EXPECT_TRUE(moved) << "the effects moved some cell";
}

// The music loops once at most: "Restart" and "Rematch" stop it, and "GO !"
// starts it afresh.
TEST_F(GameScreenTest, MusicPlaysOnceAfterRestartAndRematch) {
  struct Case {
    int mode;
    bool gameOver;  // "Rematch" after the well fell, else "Restart" from the pause menu
  };
  for (const Case& c : {Case{kModeSolo, false}, Case{kModeSolo, true}, Case{kModeVersus, false},
                        Case{kModeVersus, true}}) {
    SCOPED_TRACE(::testing::Message()
                 << "mode " << c.mode << (c.gameOver ? ", Rematch" : ", Restart"));
    plat.keyboard.ReleaseAll();
    StartPlaying(c.mode);
    EXPECT_EQ(plat.audio.LoopingCopies(SoundKvadex), 1);
    if (c.gameOver) {
      ShowGameOver(Player1, RuleFrame{TheMatch, GameClockMs()});
      Frame(now + 1600);
      ASSERT_EQ(GameState, kStateGameOver);
    } else {
      Tap(kEscapeKey);
      Tap(kP1DownKey);
      ASSERT_EQ(PauseMenuIndex, 1);
    }
    Tap(kP1RotateCWKey);
    ASSERT_EQ(GameState, kStateFrozen);
    EXPECT_EQ(plat.audio.LoopingCopies(SoundKvadex), 0) << "silent during the countdown";
    Frame(now + 1001);
    ASSERT_EQ(GameState, kStatePlaying);
    EXPECT_EQ(plat.audio.LoopingCopies(SoundKvadex), 1);
  }
}

TEST_F(GameScreenTest, MenuEntriesLeaveForTheMainMenuOrExit) {
  struct Case {
    bool gameOver;
    int downs;
    bool exits;
  };
  for (const Case& c :
       {Case{false, 2, false}, Case{true, 1, false}, Case{false, 3, true}, Case{true, 2, true}}) {
    StartPlaying(kModeSolo);
    if (c.gameOver) {
      GameState = kStateGameOver;
      GameOverMenuIndex = 0;
    } else {
      Tap(kEscapeKey);
    }
    for (int i = 0; i < c.downs; ++i) Tap(kP1DownKey);
    ConfirmLatch = 0;
    exits = 0;
    plat.audio.events.clear();
    plat.keyboard.Press(kP1HoldKey);
    const int result = Next();
    plat.keyboard.Release(kP1HoldKey);
    if (c.exits) {
      EXPECT_EQ(exits, 1);
      EXPECT_EQ(result, 0);
      EXPECT_TRUE(plat.render.frame.empty());  // the frame ended at once
      continue;
    }
    EXPECT_EQ(result, 1);
    EXPECT_EQ(ConfirmLatch, 1);
    EXPECT_EQ(GameState, kStatePlaying);
    EXPECT_EQ(MainMenuIndex, 0);
    EXPECT_EQ(MenuSelection, 0);
    ASSERT_FALSE(plat.audio.events.empty());
    EXPECT_EQ(plat.audio.events.back().kind, RecordingAudio::Event::kStop);
    EXPECT_EQ(plat.audio.events.back().sound, SoundKvadex);
  }
}

// Return chooses in the pause and game-over menus as the turn keys do, only
// when pressed while the menu is shown; it does nothing in play, and bound to
// one of the game's actions it does only that action's part.
TEST_F(GameScreenTest, ReturnChoosesInThePauseAndGameOverMenus) {
  StartPlaying(kModeSolo);
  PlaceI(Player1, 4);
  const auto cells = Player1.cells;
  Tap(kKeyReturn);
  EXPECT_EQ(Player1.cells, cells) << "no turn in play";

  plat.keyboard.Press(kKeyReturn);  // held from play into the pause menu
  Tap(kEscapeKey);
  ASSERT_EQ(GameState, kStatePaused);
  plat.keyboard.Release(kKeyReturn);
  Next();
  EXPECT_EQ(GameState, kStatePaused);
  Tap(kKeyReturn);  // "Resume"
  EXPECT_EQ(GameState, kStatePlaying);

  GameState = kStateGameOver;
  GameOverMenuIndex = 0;
  Tap(kP1DownKey);
  plat.keyboard.Press(kKeyReturn);  // "Main menu"
  EXPECT_EQ(Next(), 1);
  plat.keyboard.Release(kKeyReturn);

  KeyBindings[kP1Up] = kKeyReturn;  // Return as player 1's hard drop
  StartPlaying(kModeSolo);
  Tap(kEscapeKey);
  Tap(kP1DownKey);
  Tap(kKeyReturn);  // the cursor goes up, as the hard-drop key moves it
  EXPECT_EQ(GameState, kStatePaused);
  EXPECT_EQ(PauseMenuIndex, 0);
}

// The restart notice of a size change stays off the game's menus, where it
// lay over the well.
TEST_F(GameScreenTest, RestartNoticeIsNotDrawnOverTheGame) {
  RestartNeeded = 1;
  auto redVertices = [this] {
    int n = 0;
    for (const auto& call : plat.render.frame) {
      for (const Vertex& v : call.vertices) n += v.r == 255 && v.g == 0 && v.b == 0;
    }
    return n;
  };
  StartPlaying(kModeSolo);
  Tap(kEscapeKey);
  ASSERT_EQ(GameState, kStatePaused);
  Next();
  EXPECT_EQ(redVertices(), 0);
  GameState = kStateGameOver;
  Next();
  EXPECT_EQ(redVertices(), 0);
  // Where it is shown, the same count sees it.
  plat.render.frame.clear();
  DrawRestartNotice();
  RenderScene();
  EXPECT_GT(redVertices(), 0);
}

TEST_F(GameScreenTest, BothTopOutsInOneFramePutLoserOnTheLaterWell) {
  StartPlaying(kModeVersus);
  for (PlayerState* p : {&Player1, &Player2}) {
    PlaceI(*p, 4);
    p->board[4][4].code = PieceCell(3);  // the I rests on it with a cell in row 2
  }
  Frame(now + 1000);  // both gravity timers run out in this frame
  EXPECT_EQ(GameState, kStateFrozen);
  EXPECT_EQ(LoserText->x, 800);
  EXPECT_EQ(WinnerText->x, 150);
  Frame(now + 1501);
  EXPECT_EQ(GameState, kStateGameOver);
  // LOSER bobs from frame to frame.
  const std::uint8_t bob = BobCounter;
  const float y = LoserText->y;
  Next();
  EXPECT_EQ(BobCounter, static_cast<std::uint8_t>(bob + 1));
  EXPECT_EQ(LoserText->y, y + std::nearbyint(2 * std::sin(bob * 2 * M_PI / 51)));
}

TEST_F(GameScreenTest, GarbageMeterShowsSquaresForFivesThenDiamonds) {
  GameMode = kModeVersus;
  GameState = kStatePaused;  // no falling piece
  WellX(Player1) = 150;
  WellY(Player1) = 100;
  Player1.holdId = Player2.holdId = -1;
  const float d = 13.0f * std::sqrt(2.0f);
  struct Case {
    int waiting;
    std::vector<int> squares, diamonds;  // x offsets from boardX
  };
  const Case cases[] = {
      {5, {}, {0, 30, 60, 90, 120}},
      {6, {0}, {40}},
      {11, {0, 40}, {80}},
      {12, {0, 40}, {80, 110}},
  };
  for (const Case& c : cases) {
    Player1.garbageIn = c.waiting;
    plat.render.frame.clear();
    DrawGame();
    const auto* call = Call(cellTex);
    ASSERT_NE(call, nullptr);
    ASSERT_EQ(call->vertices.size(), 4 * (c.squares.size() + c.diamonds.size())) << c.waiting;
    std::size_t v = 0;
    auto expect = [&](float x, float y) {
      EXPECT_NEAR(call->vertices[v].x, x, 1e-3) << c.waiting << " vertex " << v;
      EXPECT_NEAR(call->vertices[v].y, y, 1e-3) << c.waiting << " vertex " << v;
      ++v;
    };
    for (int sx : c.squares) {
      const float x = 150.0f + sx;
      expect(x, 55), expect(x + 35, 55), expect(x, 90), expect(x + 35, 90);
    }
    for (int dx : c.diamonds) {  // corners turned by 45 degrees about (13, 13)
      const float cx = 150.0f + dx + 13, cy = 55 + 13;
      expect(cx, cy - d), expect(cx + d, cy), expect(cx - d, cy), expect(cx, cy + d);
    }
  }
}

// In versus a well the computer plays is labelled with its level (online,
// the well this machine plays says "You"), small, at the screen's outer top
// corner on its side, clear of everything the game screen draws there by
// design; nothing else changes.
TEST_F(GameScreenTest, ComputerWellsAreLabelledOutsideTheHud) {
  struct Case {
    int mode;
    PlayerKind p1, p2;
    bool left, right;  // labels expected
  };
  const Case cases[] = {
      {kModeVersus, PlayerKind::kHuman, PlayerKind::kHard, false, true},
      {kModeVersus, PlayerKind::kEasy, PlayerKind::kNormal, true, true},
      {kModeVersus, PlayerKind::kHuman, PlayerKind::kOnline, true, false},
      {kModeVersus, PlayerKind::kOnline, PlayerKind::kHard, false, true},
      {kModeSolo, PlayerKind::kHard, PlayerKind::kHuman, false, false},
  };
  WellX(Player1) = kVersusBoardX1;
  WellX(Player2) = kVersusBoardX2;
  WellY(Player1) = WellY(Player2) = kBoardY;
  Player1.holdId = Player2.holdId = -1;
  Player1.garbageIn = Player2.garbageIn = 40;  // meters reaching far right
  MoveTextObject(WinnerText, kVersusBoardX1, kBoardY, 0);
  MoveTextObject(LoserText, kVersusBoardX2, kBoardY, 0);
  auto mainFontQuads = [this] {
    plat.render.frame.clear();
    DrawGame();
    return Quads(Call(mainFont->atlasTexture));
  };
  for (const Case& c : cases) {
    for (int state : {kStatePaused, kStateGameOver}) {
      SCOPED_TRACE(::testing::Message() << "mode " << c.mode << ", kinds " << PlayerKindName(c.p1)
                                        << "/" << PlayerKindName(c.p2) << ", state " << state);
      GameMode = c.mode;
      GameState = state;
      PlayerKinds = {PlayerKind::kHuman, PlayerKind::kHuman};
      const std::vector<QuadBox> designed = mainFontQuads();
      PlayerKinds = {c.p1, c.p2};
      const std::vector<QuadBox> all = mainFontQuads();
      ASSERT_GE(all.size(), designed.size());
      // The labels come first: the designed texts of this font follow them.
      const std::vector<QuadBox> labels(all.begin(), all.end() - designed.size());
      int leftmost = 1280, rightmost = 0, left = 0, right = 0;
      for (const QuadBox& q : labels) {
        (q.x < 640 ? left : right)++;
        leftmost = std::min(leftmost, q.x);
        rightmost = std::max(rightmost, q.x + q.w);
        // Above the garbage meters (their diamonds reach up to y 49) and the
        // well frames (from y 75), and on none of the designed texts.
        EXPECT_GE(q.y, 0);
        EXPECT_LE(q.y + q.h, 49);
        for (const QuadBox& d : designed) {
          const bool apart =
              q.x + q.w <= d.x || d.x + d.w <= q.x || q.y + q.h <= d.y || d.y + d.h <= q.y;
          EXPECT_TRUE(apart) << ::testing::PrintToString(q) << " on "
                             << ::testing::PrintToString(d);
        }
      }
      EXPECT_EQ(left > 0, c.left);
      EXPECT_EQ(right > 0, c.right);
      if (c.left) {
        EXPECT_EQ(leftmost, 12);
      }
      if (c.right) {
        EXPECT_EQ(rightmost, 1268);
      }
    }
  }
  PlayerKinds = {PlayerKind::kHuman, PlayerKind::kHuman};
}

TEST_F(GameScreenTest, WellFallingPieceGhostHoldAndPreviewPositions) {
  GameMode = kModeSolo;
  GameState = kStatePlaying;
  WellX(Player1) = 500;
  WellY(Player1) = 100;
  PlaceI(Player1, 4);  // pivot in row 2: only its lowest cell shows
  Player1.holdId = kPieceO;
  Player1.queue = {kPieceT};
  Player1.board[0][22].code = PieceCell(kPieceJ);
  CellOffsetY(Player1, 0, 22) = 6;  // pushed down: cut at the floor
  Player1.board[9][3].code = PieceCell(kPieceJ);
  CellOffsetY(Player1, 9, 3) = -4;
  DrawGame();
  const std::vector<QuadBox> expected = {
      {734, 96, 26, 26, 255},                 // settled (9, 3)
      {500, 100 + 19 * 26 + 6, 26, 20, 255},  // settled (0, 22), cut at the floor
      {604, 568, 26, 26, 120},                // cell 0 (pivot, row 2): ghost only, row 21
      {604, 516, 26, 26, 120},                // cell 1: ghost row 19
      {604, 542, 26, 26, 120},                // cell 2: ghost row 20
      {604, 100, 26, 26, 255},                // cell 3 falls in row 3
      {604, 594, 26, 26, 120},                //   and its ghost in row 22
      {395, 195, 26, 26, 255},                // hold O, 105 px left of boardX
      {500 + 330, 170 + 15, 15, 15, 255},     // preview T, slot 0
      {500 + 330 - 15, 170 + 15, 15, 15, 255},
      {500 + 330 + 15, 170 + 15, 15, 15, 255},
      {500 + 330, 170, 15, 15, 255},
      {421, 221, 26, 26, 255},  // the rest of the hold box
      {421, 195, 26, 26, 255},
      {395, 221, 26, 26, 255},
  };
  EXPECT_EQ(Quads(Call(cellTex)), expected);
  // The frame sits at (boardX - 148, boardY - 25).
  EXPECT_EQ(Quads(Call(gridTex)), (std::vector<QuadBox>{{352, 75, 555, 641, 255}}));

  // Paused: no falling piece or ghost, the pause title and menu instead.
  GameState = kStatePaused;
  plat.render.frame.clear();
  DrawGame();
  EXPECT_EQ(Quads(Call(cellTex)).size(), expected.size() - 5);
  EXPECT_EQ(Queued(MainFont->atlasSheet).size(), 0u);  // rendered
  const auto* title = Call(mainFont->atlasTexture);
  ASSERT_NE(title, nullptr);
  const auto texts = Quads(title);
  EXPECT_EQ(std::count_if(texts.begin(), texts.end(),
                          [](const QuadBox& b) { return b.x == 381 && b.y == 10; }),
            1);  // "Game pause" starts at (381, 10)
}

TEST_F(GameScreenTest, WholeSoloGameFromNewGameToGameOverAndRematch) {
  AddGameDumpSection();
  GameMode = kModeSolo;
  NewGame();
  EXPECT_EQ(DumpState()["Effects"], nlohmann::json::array({"ready"}));
  // Drop every piece where it spawns until the stack reaches the top.
  DropUntilGameOver(5000);
  ASSERT_EQ(GameState, kStateGameOver);
  EXPECT_GT(Player1.score, 0);
  EXPECT_EQ(WellY(Player1), 900);  // the well fell away
  EXPECT_EQ(ShadowFont->atlasSheet->quads.size(), 1u);
  const nlohmann::json dump = DumpState();
  EXPECT_EQ(dump["GameOverMenuIndex"], 0);
  EXPECT_EQ(dump["Player1"]["clearing"], 0);
  // "Rematch" starts the same mode again.
  plat.keyboard.ReleaseAll();
  Tap(kP1RotateCWKey);
  EXPECT_EQ(GameState, kStateFrozen);
  EXPECT_EQ(WellY(Player1), 100);
  EXPECT_EQ(Player1.score, 0);
}

TEST_F(GameScreenTest, WholeVersusGameEndsWithOneWinner) {
  GameMode = kModeVersus;
  NewGame();
  // Player 1 drops pieces at once, player 2 only lets them fall.
  DropUntilGameOver(20000);
  ASSERT_EQ(GameState, kStateGameOver);
  EXPECT_EQ(WellY(Player1), 900);
  EXPECT_EQ(WellY(Player2), 100);
  EXPECT_EQ(LoserText->x, 150);
  EXPECT_EQ(WinnerText->x, 800);
  EXPECT_TRUE(EffectList.empty() || EffectList.front().kind != kEffectDeath);
  // Either player moves the cursor; both at once move it two steps.
  plat.keyboard.Press(kP1DownKey);
  plat.keyboard.Press(kP2DownKey);
  Next();
  EXPECT_EQ(GameOverMenuIndex, 2);
  plat.keyboard.ReleaseAll();
  Next();
  Tap(kP2UpKey);
  EXPECT_EQ(GameOverMenuIndex, 1);
}

}  // namespace
}  // namespace plodix
