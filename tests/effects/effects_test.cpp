// The effect list and the game's effects, driven by the fake clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "effects/game_fixture.h"
#include "effects/hud.h"
#include "game/lock.h"
#include "game/match_events.h"
#include "game/player.h"

namespace plodix {
namespace {

class EffectsTest : public GameFixture {
 protected:
  EffectsTest() {
    GameMode = kModeSolo;
    WellX(Player1) = 500;
    WellY(Player1) = 100;
  }
  // One frame of effects: draw everything, then reap.
  void Frame() {
    ClearQueues();
    DrawEffects();
    ReapFinishedEffects();
  }
  std::vector<int> Kinds() const {
    std::vector<int> kinds;
    for (const Effect& e : EffectList) kinds.push_back(e.kind);
    return kinds;
  }
  static void Fill(PlayerState& p, int row) {
    for (int c = 0; c < kWellColumns; ++c) p.board[c][row].code = PieceCell(1);
  }
};

TEST_F(EffectsTest, LineClearBarsOneItemPerRunOfRows) {
  struct Case {
    RowList rows;                           // bottom first, as ClearLines leaves them
    std::vector<std::pair<int, int>> bars;  // (y, rows in the run)
  };
  const Case cases[] = {
      {{21, 20}, {{100 + 17 * 26, 2}}},
      {{22, 20}, {{100 + 19 * 26, 1}, {100 + 17 * 26, 1}}},
      {{22, 21, 19, 18}, {{100 + 18 * 26, 2}, {100 + 15 * 26, 2}}},
      {{22, 21, 20, 19}, {{100 + 16 * 26, 4}}},
  };
  for (const Case& c : cases) {
    ClearEffects();
    Player1.clearedRows = c.rows;
    StartLineClearEffect(&Player1);
    ASSERT_EQ(EffectList.size(), 1u);
    std::vector<std::pair<int, int>> bars;
    for (const EffectItem& item : EffectList.front().items) {
      EXPECT_EQ(item.x, 500);
      bars.emplace_back(static_cast<int>(item.y), static_cast<int>(item.value));
    }
    EXPECT_EQ(bars, c.bars);
  }
}

// The bars end with their time; the rows wait for the rules' own timer, so
// the picture never moves a cell.
TEST_F(EffectsTest, LineClearBarsShrinkAndSweepThenEnd) {
  // Row 20 was cleared; a cell sits in row 19.
  Player1.board[3][19].code = PieceCell(2);
  Player1.clearedRows = {21, 20};
  Player1.clearing = 1;
  TakePlayed();
  StartLineClearEffect(&Player1);
  EXPECT_EQ(TakePlayed(), std::vector<SoundId>{SoundBreak});

  const int y = 100 + 17 * 26;
  Frame();
  EXPECT_EQ(Queued(CellSheet), (std::vector<QuadBox>{{500, y, 260, 52, 255}}));
  EXPECT_EQ(Queued(EffectSheet), (std::vector<QuadBox>{{500, y, 52, 52, 255}}));

  SetTime(600);  // the end values: no height, the square a well's width right
  Frame();
  EXPECT_EQ(Queued(CellSheet), (std::vector<QuadBox>{{500, y + 26, 260, 0, 255}}));
  EXPECT_EQ(Queued(EffectSheet), (std::vector<QuadBox>{{760, y, 52, 52, 255}}));
  EXPECT_EQ(EffectList.size(), 1u);
  EXPECT_EQ(Player1.clearing, 1);

  SetTime(601);  // drawn once more, then finished
  Frame();
  EXPECT_EQ(Queued(CellSheet).size(), 1u);
  EXPECT_TRUE(EffectList.empty());
  EXPECT_EQ(Player1.clearing, 1);
  EXPECT_EQ(Player1.board[3][19].code, PieceCell(2));
  EXPECT_TRUE(Tweens().size() == 1u);  // only the menu tween is left
}

TEST_F(EffectsTest, PauseHoldsAnEffectAndResumeContinuesIt) {
  Player1.clearedRows = {22};
  StartLineClearEffect(&Player1);
  SetTime(300);
  Frame();
  const QuadBox atPause = Queued(CellSheet)[0];
  PauseEffects();
  SetTime(10300);
  Frame();
  EXPECT_EQ(Queued(CellSheet)[0], atPause);
  ResumeEffects();
  Frame();
  EXPECT_EQ(Queued(CellSheet)[0], atPause);
  SetTime(10600);
  Frame();
  EXPECT_EQ(EffectList.size(), 1u);
  SetTime(10601);
  Frame();
  EXPECT_TRUE(EffectList.empty());
}

TEST_F(EffectsTest, ClearEffectsRunsNoFinish) {
  Player1.clearedRows = {22};
  Player1.clearing = 1;
  StartLineClearEffect(&Player1);
  GameState = kStateFrozen;
  StartCountdownEffect();
  Player1.pieceY = 10;
  StartKvadexBannerEffect(&Player1);
  const std::size_t textsWithBanner = TextObjects().size();
  SetTime(5000);
  DrawEffects();  // both queued as finished
  ClearEffects();
  ReapFinishedEffects();
  EXPECT_TRUE(EffectList.empty());
  EXPECT_TRUE(FinishedOwners().empty());
  EXPECT_EQ(Player1.clearing, 1);
  EXPECT_EQ(GameState, kStateFrozen);
  // The banner's text does not outlive its effect.
  EXPECT_EQ(TextObjects().size(), textsWithBanner - 1);
  EXPECT_EQ(Tweens().size(), 1u);
}

TEST_F(EffectsTest, ReapSkipsHoldOwnerAndEntriesOfGoneEffects) {
  StartAttackShotEffect(&Player1, 150, 650);
  Effect* shot = &EffectList.front();
  FinishedOwners().push_back(HoldOwner);
  ReapFinishedEffects();
  EXPECT_EQ(EffectList.size(), 1u);
  FinishedOwners().push_back(shot);
  FinishedOwners().push_back(shot);
  ReapFinishedEffects();
  EXPECT_TRUE(EffectList.empty());
  EXPECT_TRUE(FinishedOwners().empty());
}

// "READY ?" stretches for its time; the rules' countdown event then shows
// "GO !" and starts the music (the game state is the rules' own).
TEST_F(EffectsTest, CountdownReadyThenGoStartsTheMusic) {
  GameState = kStateFrozen;
  StartCountdownEffect();
  const auto readyWidth = [&](float scale) {
    return static_cast<int>(std::nearbyint(kTestGlyphWidth * scale)) * 7;
  };
  struct Step {
    std::int64_t ms;
    float scale;
  };
  for (const Step& s : {Step{0, 1.0f}, Step{500, 1.0625f}, Step{1000, 2.0f}}) {
    SetTime(s.ms);
    Frame();
    const auto glyphs = Queued(ShadowFont->atlasSheet);
    ASSERT_EQ(glyphs.size(), 7u) << s.ms;
    EXPECT_EQ(glyphs[0].x, 640 - readyWidth(s.scale) / 2) << s.ms;
    EXPECT_EQ(glyphs[0].y, 200);
    EXPECT_EQ(GameState, kStateFrozen);
  }
  TakePlayed();
  SetTime(1001);
  Frame();  // READY's last frame
  EXPECT_TRUE(Kinds().empty());
  EXPECT_EQ(GameState, kStateFrozen);
  MatchEvents go;
  go.Add(MatchEventKind::CountdownGo, 0);
  PresentMatchEvents(go);
  EXPECT_EQ(Kinds(), std::vector<int>{kEffectGo});
  ASSERT_EQ(plat.audio.events.size(), 1u);
  EXPECT_EQ(plat.audio.events[0].kind, RecordingAudio::Event::kLoop);
  EXPECT_EQ(plat.audio.events[0].sound, SoundKvadex);

  // GO's alpha: high at first, 1 at the end, invisible in its last frame.
  struct Fade {
    std::int64_t ms;
    int alpha;
  };
  for (const Fade& f : {Fade{1001, 255}, Fade{1501, 247}, Fade{1901, 128}, Fade{2001, 1}}) {
    SetTime(f.ms);
    Frame();
    const auto glyphs = Queued(ShadowFont->atlasSheet);
    ASSERT_EQ(glyphs.size(), 4u) << f.ms;
    EXPECT_EQ(glyphs[0].alpha, f.alpha) << f.ms;
  }
  SetTime(2002);
  Frame();
  EXPECT_EQ(Queued(ShadowFont->atlasSheet)[0].alpha, 0);
  EXPECT_TRUE(EffectList.empty());
}

TEST_F(EffectsTest, AttackShotRisesAndSwingsAcross) {
  TakePlayed();
  StartAttackShotEffect(&Player1, 150, 650);
  const auto played = TakePlayed();
  ASSERT_EQ(played.size(), 1u);
  EXPECT_TRUE(played[0] == SoundAtk1 || played[0] == SoundAtk2);
  Frame();
  EXPECT_EQ(Queued(EffectSheet), (std::vector<QuadBox>{{150, 580, 53, 53, 255}}));
  SetTime(800);
  Frame();
  EXPECT_EQ(Queued(EffectSheet), (std::vector<QuadBox>{{800, 55, 53, 53, 255}}));
  SetTime(801);
  Frame();
  EXPECT_EQ(Queued(EffectSheet)[0].x, 262144);  // the ended second tween's marker
  EXPECT_TRUE(EffectList.empty());
}

TEST_F(EffectsTest, HardDropSparksAndTrailFollowThePieceWidth) {
  struct Case {
    PieceShape cells;
    std::size_t sparks;
    int trailWidth;
  };
  const Case cases[] = {
      {{{0, 0, 0, 0}, {0, -2, -1, 1}}, 4, 26},   // upright I
      {{{0, 2, 1, -1}, {0, 0, 0, 0}}, 13, 104},  // lying I
      {{{0, -1, 1, 0}, {0, 0, 0, -1}}, 10, 78},  // T
  };
  for (const Case& c : cases) {
    ClearEffects();
    Player1.cells = c.cells;
    Player1.pieceX = 4;
    Player1.landingRow = 22;
    StartHardDropEffect(&Player1);
    ASSERT_EQ(Kinds(), (std::vector<int>{kEffectHardDrop, kEffectSquash}));
    const Effect& drop = EffectList.front();
    ASSERT_EQ(drop.items.size(), c.sparks + 1);
    int minX = 0;
    for (int x : c.cells.x) minX = std::min(minX, x);
    const int left = 500 + (4 + minX) * 26;
    for (std::size_t i = 0; i < c.sparks; ++i) {
      EXPECT_GE(drop.items[i].x, left);
      EXPECT_LE(drop.items[i].x, left + (c.trailWidth / 26 - 1) * 25);
      EXPECT_LE(drop.items[i].y, 568);
      EXPECT_GE(drop.items[i].y, 468);
      EXPECT_EQ(drop.items[i].handle, i % 2 ? EffectSprites[2] : EffectSprites[1]);
    }
    Frame();
    std::vector<QuadBox> trail;
    for (const SpriteQuad& q : EffectSheet->displayQueue) {
      if (q.u[0] == EffectSprites[3]->u[0]) trail.push_back(BoxOf(q));
    }
    EXPECT_EQ(trail, (std::vector<QuadBox>{{left, 568, c.trailWidth, 26, 255},
                                           {left, 542, c.trailWidth, 26, 255},
                                           {left, 516, c.trailWidth, 26, 255},
                                           {left, 490, c.trailWidth, 26, 255}}));
  }
}

TEST_F(EffectsTest, SquashThenReboundMoveOnlyOccupiedCellsOfTheColumns) {
  Player1.cells = {{0, 1, 1, 0}, {0, -1, 0, -1}};  // O over columns 4 and 5
  Player1.pieceX = 4;
  Player1.landingRow = 22;
  Player1.board[4][22].code = PieceCell(0);
  Player1.board[6][22].code = PieceCell(0);  // outside the columns
  StartHardDropEffect(&Player1);
  EffectList.pop_front();  // keep the squash alone
  struct Step {
    std::int64_t ms;
    int offset;
  };
  // Squash 0 -> 20 in 100 ms, rebound 20 -> 0 in 200 ms with its bounce.
  for (const Step& s : {Step{0, 0}, Step{50, 18}, Step{100, 20}, Step{101, 20}, Step{101, 20},
                        Step{174, 0}, Step{210, 5}, Step{301, 0}}) {
    SetTime(s.ms);
    Frame();
    EXPECT_EQ(CellOffsetY(Player1, 4, 22), s.offset) << s.ms;
    EXPECT_EQ(CellOffsetY(Player1, 5, 22), 0) << "empty cell";
    EXPECT_EQ(CellOffsetY(Player1, 6, 22), 0) << "other column";
  }
  SetTime(302);
  Frame();
  EXPECT_TRUE(EffectList.empty());
  EXPECT_EQ(CellOffsetY(Player1, 4, 22), 0);
}

// A row cleared under sunk columns, collapsed during the squash, during the
// rebound or after it: once the columns are back at rest every cell is drawn
// at its place, including the cells the collapse filled.
TEST_F(EffectsTest, CollapseUnderSquashedColumnsLeavesEveryCellAtRest) {
  struct Case {
    std::int64_t clearAt;     // the row empties (a clearing lock)
    std::int64_t collapseAt;  // the cleared row closes
  };
  for (const Case& c : {Case{0, 50}, Case{30, 80}, Case{0, 150}, Case{150, 250}, Case{50, 650},
                        Case{150, 750}, Case{250, 850}}) {
    ResetEffects();
    ResetTweens();
    for (auto& column : Player1.board) {
      for (Cell& cell : column) cell = Cell{};
    }
    Player1.cells = kSpawnShapes[kPieceT];
    Player1.pieceX = 1;  // a T over columns 0 to 2
    Player1.pieceY = 21;
    Player1.landingRow = 21;
    Fill(Player1, 22);
    Player1.board[0][21].code = PieceCell(2);  // falls into row 22 at the collapse
    Player1.board[0][20].code = PieceCell(3);
    SetTime(0);
    StartHardDropEffect(&Player1);
    for (std::int64_t t = 0; t <= 1000; t += 10) {
      SetTime(t);
      if (t == c.clearAt) {
        for (int col = 0; col < kWellColumns; ++col) Player1.board[col][22].code = kCellEmpty;
        Player1.clearedRows = {22};
        Player1.clearing = 1;
      }
      Frame();
      if (t == c.collapseAt) CollapseClearedRows(Player1, RuleFrame{TheMatch});
    }
    SCOPED_TRACE(::testing::Message()
                 << "cleared at " << c.clearAt << " ms, collapsed at " << c.collapseAt << " ms");
    ASSERT_TRUE(EffectList.empty());
    EXPECT_EQ(Player1.board[0][22].code, PieceCell(2));
    EXPECT_EQ(Player1.board[0][21].code, PieceCell(3));
    for (int col = 0; col < kWellColumns; ++col) {
      for (int row = 0; row < kGridRows; ++row) {
        EXPECT_EQ(CellOffsetY(Player1, col, row), 0) << "column " << col << ", row " << row;
      }
    }
  }
}

TEST_F(EffectsTest, GarbageJoltShakesTheWholeWell) {
  TakePlayed();
  StartGarbageJoltEffect(&Player1);
  const auto played = TakePlayed();
  ASSERT_EQ(played.size(), 2u);
  EXPECT_EQ(played[0], SoundDamage);
  EXPECT_TRUE(played[1] == SoundDmg1 || played[1] == SoundDmg2);
  CellOffsetY(Player1, 2, 10) = 99;  // held by another effect: does not follow
  struct Step {
    std::int64_t ms;
    int offset;
  };
  for (const Step& s : {Step{0, 20}, Step{15, 7}, Step{30, -5}, Step{40, -7}, Step{75, 2},
                        Step{150, 0}, Step{300, 0}}) {
    SetTime(s.ms);
    Frame();
    EXPECT_EQ(CellOffsetY(Player1, 0, 3), s.offset) << s.ms;
    EXPECT_EQ(CellOffsetY(Player1, 9, 23), s.offset) << s.ms;
    EXPECT_EQ(CellOffsetY(Player1, 2, 10), 99);
  }
  SetTime(301);
  Frame();
  EXPECT_TRUE(EffectList.empty());
  EXPECT_EQ(CellOffsetY(Player1, 2, 10), 0);  // the reset sets every cell
}

// The lost well falls for its time; the game-over menu opens by the rules'
// own timer, not by the picture.
TEST_F(EffectsTest, DeathFallMovesTheWell) {
  GameMode = kModeVersus;
  GameState = kStateFrozen;
  TakePlayed();
  StartDeathEffect(&Player1);
  ASSERT_EQ(plat.audio.events.size(), 2u);
  EXPECT_EQ(plat.audio.events[0].kind, RecordingAudio::Event::kStop);
  EXPECT_EQ(plat.audio.events[0].sound, SoundKvadex);
  EXPECT_EQ(plat.audio.events[1].sound, SoundDeath);
  SetTime(630);
  Frame();
  EXPECT_NEAR(WellY(Player1), 20, 1);
  SetTime(1500);
  Frame();
  EXPECT_EQ(WellY(Player1), 900);
  EXPECT_EQ(GameState, kStateFrozen);
  SetTime(1501);
  Frame();
  EXPECT_EQ(WellY(Player1), 900);
  EXPECT_EQ(GameState, kStateFrozen);
  EXPECT_TRUE(EffectList.empty());
}

TEST_F(EffectsTest, BannerShowsForItsTimeThenFreesItsText) {
  const std::size_t before = TextObjects().size();
  Player1.pieceY = 20;
  StartKvadexBannerEffect(&Player1);
  ASSERT_EQ(TextObjects().size(), before + 1);
  const TextObject& banner = TextObjects().back();
  EXPECT_EQ(banner.x, 630);
  EXPECT_EQ(banner.y, 100 + 17 * 26);
  SetTime(1200);
  Frame();
  EXPECT_FALSE(MainFont->atlasSheet->displayQueue.empty());
  SetTime(1201);
  Frame();
  EXPECT_TRUE(EffectList.empty());
  EXPECT_EQ(TextObjects().size(), before);
}

}  // namespace
}  // namespace plodix
